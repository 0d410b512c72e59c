// The sign-in screen and the online menu over the http backend when the
// service fails them: a service that is not there, a pass code it refuses,
// and a service lost in the middle of a session. Each failure ends in its
// message (the notice of a refused code, the error screen's text of a
// failure) and takes nothing from the player: the console's account list and
// its file, and the profile, stay as they were.
#include "gui/qcMessageWidget.h"
#include "screens/multiplayer/qcOnlineLogonScreen.h"
#include "screens/multiplayer/qcOnlineMenuScreen.h"
#include "screens/multiplayer/qcRebootScreen.h"
#include "screens/progress/qcProgress.h"
#include "tests/online/HttpTestSupport.h"
#include "tests/screens/NetworkScreensTestSupport.h"
#include "widgets/menus/qcLogonListMenuWidget.h"

#include <atomic>
#include <memory>

namespace {

// What the player would lose: the profile's name, an attempted event and a
// medal won.
struct tsProfileMarks {
    static tsProfileMarks Of(const qsProgressDatabase& record)
    {
        return {record.profile_name, record.event_attempted[3], record.cup_medals[3][0]};
    }
    bool operator==(const tsProfileMarks& other) const
    {
        return name == other.name && attempted == other.attempted && medal == other.medal;
    }
    FcUnicodeString name;
    bool attempted = false;
    u32 medal = 0;
};

// Answers of the service the test plays until it goes away: Ada signs in, no
// friends, nothing else to say; a pass code answered as the test sets.
class tsService {
public:
    tsService()
        : m_server([this](const tcTinyHttpServer::sRequest& r) -> std::pair<int, std::string> {
              if (r.target == "/v1/signin") {
                  return {200, Users("0")};
              }
              if (r.target.rfind("/v1/events", 0) == 0) {
                  return {200, R"({"poll_interval_ms":100,"ports":[]})"};
              }
              if (r.target.rfind("/v1/friends", 0) == 0) {
                  return {200, R"({"friends":[]})"};
              }
              if (r.target.rfind("/v1/mutes", 0) == 0) {
                  return {200, R"({"mutes":[]})"};
              }
              if (r.target == "/v1/passcode/check") {
                  return {200, pass_code_answer.load() == 0 ? R"({"result":"wrong"})"
                                                            : R"({"result":"locked","retry_after_s":60})"};
              }
              return {204, ""};
          })
    {
    }
    std::string Url() const { return m_server.Url(); }
    // 0 wrong, 1 locked.
    std::atomic<int> pass_code_answer{0};

private:
    tcTinyHttpServer m_server;
};

class ServiceFailures : public NetworkScreensTest {
protected:
    void SetUp() override
    {
        NetworkScreensTest::SetUp();
        Text("live_err_cannot_access_service", "Cannot reach the service");
        Text("live_err_connection_lost", "Lost the service");
        Text("online_logon_bad_passcode", "Wrong pass code");
        Text("online_logon_passcode_locked", "Locked for %u s");
        UsePads("0 insert 0\n");
        Step();
        qsProgressDatabase& record = qcProgress::GetProgressDatabase();
        record.SetProfileName(FcUnicodeString::FromString(FcString("Ada's profile")));
        record.event_attempted[3] = true;
        record.cup_medals[3][0] = 2;
        m_profile = tsProfileMarks::Of(record);
        m_accountsFile = ReadBytes(m_accounts.path);
        ASSERT_FALSE(m_accountsFile.empty());
    }
    void TearDown() override
    {
        gui->SetMessageBox(nullptr);
        SetClientOnlineManager(&online);
        m_console.reset();
        NetworkScreensTest::TearDown();
    }
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The sign-in screen, entered from the multiplayer menu, over a manager
    // that reaches the service at url.
    void EnterSignIn(const std::string& url)
    {
        m_console = std::make_unique<tcHttpManager>(url, m_accounts.path);
        ASSERT_TRUE(m_console->manager.Startup());
        SetClientOnlineManager(&m_console->manager);
        logon = Show<qcOnlineLogonScreen>({1, 10, 0});
        ASSERT_NE(logon, nullptr);
        gui->locked_port = 0;
        gui->locked_record = &records[0];
        logon->OnEnter(gui->video_queue);
        m_rows = Rows();
        ASSERT_EQ(m_rows, (std::vector<std::string>{"Ada", "Cy", "online_logon_new_account", "online_logon_guest"}));
    }
    qcClientOnlineManagerXbox& Manager() { return m_console->manager; }
    int A() { return logon->OnAccept(0, &records[0]); }
    void Choose(const char* label)
    {
        if (logon->port_states[0] == qcOnlineLogonScreen::kPortIdle) {
            ASSERT_EQ(A(), 0);
        }
        ASSERT_TRUE(logon->account_lists[0]->SelectRowByLabel(FcString(label))) << label;
        ASSERT_EQ(A(), 0);
    }
    // Cy's pass code entered and sent to the service.
    void EnterCysCode()
    {
        ASSERT_NO_FATAL_FAILURE(Choose("Cy"));
        ASSERT_EQ(logon->port_states[0], qcOnlineLogonScreen::kPortPassCode);
        EXPECT_TRUE(logon->OnButtonX(0, &records[0].yoke.menu_x));
        EXPECT_TRUE(logon->OnButtonY(0, &records[0].yoke.menu_y));
        EXPECT_TRUE(logon->OnDirection(qcGUI::kLeftTrigger, 0, &records[0]));
        ASSERT_EQ(A(), 0);
        ASSERT_TRUE(logon->passcode_checking[0]);
    }
    // Frames of the manager and the screen until the condition holds (at
    // most twenty seconds).
    template <typename Condition>
    bool FramesUntil(qiScreen& screen, Condition done)
    {
        return m_console->FramesUntil([&] {
            screen.Update(1.0f / 60.0f, qcGUI::kShown, 1.0f);
            return done();
        });
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (const qsListMenuRow& row : logon->account_lists[0]->rows) {
            rows.push_back(row.label.GetChars());
        }
        return rows;
    }
    std::string BoxText() const
    {
        std::string text;
        for (const FcString& line : gui->message_box->lines) {
            text += (text.empty() ? "" : " ") + std::string(line.GetChars());
        }
        return text;
    }
    // The error screen on top of the history: the box it shows first.
    void ExpectErrorScreen(const char* text, bool remedy)
    {
        std::vector<u32> history = History();
        ASSERT_EQ(history.back(), qcRebootScreen::kScreenIndex);
        gui->SetMessageBox(nullptr);
        auto* reboot = dynamic_cast<qcRebootScreen*>(gui->GetScreen(qcRebootScreen::kScreenIndex));
        ASSERT_NE(reboot, nullptr);
        gui->current_screen = reboot;
        reboot->OnEnter(gui->video_queue);
        reboot->Update(0.01f, qcGUI::kShown, 1.0f);
        ASSERT_NE(gui->message_box, nullptr);
        EXPECT_EQ(BoxText(), text);
        EXPECT_EQ(gui->message_box->kind, remedy ? qcMessageWidget::kQuestion : qcMessageWidget::kNotice);
        // Dismissed: the failed sign-in is dropped, and the player starts
        // again at the sign-in screen.
        EXPECT_TRUE(reboot->OnMessageBoxDismiss());
        EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcOnlineLogonScreen::kScreenIndex));
        EXPECT_TRUE(Manager().GetErrorText().IsEmpty());
        EXPECT_FALSE(Manager().IsLoggedOn());
    }
    // Nothing lost: the rows, the account list and its file, the profile.
    void ExpectNothingLost()
    {
        EXPECT_EQ(Rows(), m_rows);
        FcArray<qsOnlinePlayerInfo> accounts;
        Manager().EnumerateAccounts(accounts);
        EXPECT_EQ(accounts.count, 2u);
        EXPECT_EQ(ReadBytes(m_accounts.path), m_accountsFile);
        EXPECT_EQ(tsProfileMarks::Of(qcProgress::GetProgressDatabase()), m_profile);
    }

    qcOnlineLogonScreen* logon = nullptr;

private:
    tcAccountsFile m_accounts;
    std::string m_accountsFile;
    tsProfileMarks m_profile;
    std::unique_ptr<tcHttpManager> m_console;
    std::vector<std::string> m_rows;
};

TEST_F(ServiceFailures, AServiceThatIsNotThere)
{
    std::string url;
    {
        tsService gone;
        url = gone.Url();
    }
    ASSERT_NO_FATAL_FAILURE(EnterSignIn(url));
    // A pass code nobody could check: refused as a wrong one would be, and
    // the failure kept, which the front end's error screen then shows.
    ASSERT_NO_FATAL_FAILURE(EnterCysCode());
    ASSERT_TRUE(FramesUntil(*logon, [&] { return !logon->passcode_checking[0]; }));
    EXPECT_EQ(logon->port_states[0], qcOnlineLogonScreen::kPortChoosing);
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_STREQ(gui->message_box->title.GetChars(), "Wrong pass code");
    EXPECT_EQ(Manager().GetErrorText(), FcString("Cannot reach the service"));
    gui->PushScreen(qcRebootScreen::kScreenIndex, true);
    ASSERT_NO_FATAL_FAILURE(ExpectErrorScreen("Cannot reach the service", true));
    ExpectNothingLost();

    // The sign-in itself, from the sign-in screen again: the error screen.
    logon = Show<qcOnlineLogonScreen>({1, 10, 0});
    logon->OnEnter(gui->video_queue);
    ASSERT_NO_FATAL_FAILURE(Choose("Ada"));
    ASSERT_EQ(A(), 0);
    ASSERT_TRUE(FramesUntil(*logon, [&] { return gui->GetTopScreen() == qcRebootScreen::kScreenIndex; }));
    EXPECT_EQ(logon->logon_state, qcOnlineLogonScreen::kPhaseChoosing);
    EXPECT_EQ(Manager().GetErrorText(), FcString("Cannot reach the service"));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorScreen("Cannot reach the service", true));
    ExpectNothingLost();
}

TEST_F(ServiceFailures, APassCodeTheServiceRefuses)
{
    tsService service;
    ASSERT_NO_FATAL_FAILURE(EnterSignIn(service.Url()));
    const struct {
        int answer;
        const char* body;
    } cases[] = {{0, ""}, {1, "Locked for 60 s"}};
    for (const auto& c : cases) {
        service.pass_code_answer = c.answer;
        ASSERT_NO_FATAL_FAILURE(EnterCysCode());
        ASSERT_TRUE(FramesUntil(*logon, [&] { return !logon->passcode_checking[0]; }));
        EXPECT_EQ(logon->port_states[0], qcOnlineLogonScreen::kPortChoosing) << c.answer;
        ASSERT_NE(gui->message_box, nullptr);
        EXPECT_STREQ(gui->message_box->title.GetChars(), "Wrong pass code");
        EXPECT_EQ(BoxText(), c.body);
        // A refusal is the service's answer, not its failure.
        EXPECT_TRUE(Manager().GetErrorText().IsEmpty());
        EXPECT_TRUE(logon->OnMessageBoxDismiss());
    }
    ExpectNothingLost();
}

TEST_F(ServiceFailures, TheServiceLostInTheMiddleOfASession)
{
    auto service = std::make_unique<tsService>();
    ASSERT_NO_FATAL_FAILURE(EnterSignIn(service->Url()));
    ASSERT_NO_FATAL_FAILURE(Choose("Ada"));
    ASSERT_EQ(A(), 0);
    ASSERT_TRUE(FramesUntil(*logon, [&] { return gui->GetTopScreen() == qcOnlineMenuScreen::kScreenIndex; }));
    auto* menu = Show<qcOnlineMenuScreen>({1, 10, 0, qcOnlineMenuScreen::kScreenIndex});
    ASSERT_NE(menu, nullptr);
    menu->OnEnter(gui->video_queue);
    ASSERT_TRUE(Manager().IsLoggedOn());

    // The service goes; three failed polls later the session is lost, and
    // the front end's error screen tells it.
    service.reset();
    ASSERT_TRUE(FramesUntil(*menu, [&] { return !Manager().GetErrorText().IsEmpty(); }));
    EXPECT_EQ(Manager().GetErrorText(), FcString("Lost the service"));
    gui->PushScreen(qcRebootScreen::kScreenIndex, true);
    ASSERT_NO_FATAL_FAILURE(ExpectErrorScreen("Lost the service", true));
    ExpectNothingLost();
}

// The service lost while the console races online: the session's frame
// notices the failure, leaves the race for the front end and shows the
// error screen with the failure's text; the player loses nothing.
TEST_F(ServiceFailures, TheServiceLostDuringARaceEndsOnTheErrorScreen)
{
    auto service = std::make_unique<tsService>();
    ASSERT_NO_FATAL_FAILURE(EnterSignIn(service->Url()));
    ASSERT_NO_FATAL_FAILURE(Choose("Ada"));
    ASSERT_EQ(A(), 0);
    ASSERT_TRUE(FramesUntil(*logon, [&] { return gui->GetTopScreen() == qcOnlineMenuScreen::kScreenIndex; }));
    auto* menu = Show<qcOnlineMenuScreen>({1, 10, 0, qcOnlineMenuScreen::kScreenIndex});
    ASSERT_NE(menu, nullptr);
    menu->OnEnter(gui->video_queue);
    ASSERT_TRUE(Manager().IsLoggedOn());

    // Racing: the application out of the front end, the session in its
    // race state.
    qcClient* client = app->GetClient();
    ASSERT_NE(client, nullptr);
    app->gui = gui;
    gui->race_settings.online = 1;
    app->LeaveFrontEnd();
    client->state = qcClient::kStateRacing;
    const FsFrameTime frame{1.0f / 60.0f, 60.0f};
    client->Update(frame, frame);
    ASSERT_EQ(client->state, qcClient::kStateRacing);
    ASSERT_FALSE(app->IsFrontEndActive());

    service.reset();
    ASSERT_TRUE(FramesUntil(*menu, [&] { return !Manager().GetErrorText().IsEmpty(); }));
    client->Update(frame, frame);
    EXPECT_EQ(client->state, qcClient::kStateStarted);
    EXPECT_TRUE(app->IsFrontEndActive());
    EXPECT_EQ(gui->GetTopScreen(), static_cast<s32>(qcRebootScreen::kScreenIndex));
    EXPECT_EQ(gui->current_screen, gui->GetScreen(qcRebootScreen::kScreenIndex));
    // Once there, later frames push it no more.
    const u32 depth = gui->history.count;
    client->Update(frame, frame);
    EXPECT_EQ(gui->history.count, depth);
    app->gui = nullptr;
    // Dismissed: the online game's player signs in again.
    ASSERT_NO_FATAL_FAILURE(ExpectErrorScreen("Lost the service", true));
    gui->race_settings.online = 0;
    ExpectNothingLost();
}

}  // namespace
