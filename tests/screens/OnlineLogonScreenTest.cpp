// The online sign-in screen: each port's state against the presses and the
// online service's answers (the pass code checked by the service), the
// account rows that are taken or not yet open to guests, the entries handed
// to the sign-in, where success, failure and B lead, the sign-out question,
// accounts that vanish and the caption's blink.
#include "gui/qcMessageWidget.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsScreenMetrics.h"
#include "platform/online/OnlineCodes.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/frontend/qcMainMenuScreen.h"
#include "screens/multiplayer/qcMultiplayerMenuScreen.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "screens/multiplayer/qcOnlineLogonScreen.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/screens/FrontEndTestSupport.h"
#include "widgets/entry/qcPasscodeWidget.h"
#include "widgets/menus/qcLogonListMenuWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <array>
#include <functional>
#include <tuple>

namespace {

using States = std::array<s32, 4>;

// An online service with the answers the test sets; it keeps what the
// screen hands it.
class tsLogonOnline : public qiClientOnlineManager {
public:
    // One CheckPassCode call. The presses are held by value because the caller's array is wiped
    // before the call returns.
    struct tsCheck {
        u32 port;
        u64 user;
        std::array<u8, 4> presses;
    };

    FiObject* Clone() const override { return nullptr; }
    FiClass* GetClass() const override { return qiClientOnlineManager::GetStaticClass(); }
    void Update(float) override {}
    bool UpdateSession(u32, u32, u32, u32, u32, u32) override { return true; }
    bool IsLoggedOn() const override { return logged_on; }
    bool IsSilentlySignedIn() const override { return silently_signed_in; }
    const qsOnlinePlayerInfo* GetSilentSignInState() const override { return &silent; }
    const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const override { return &players; }
    // Replaces the caller's list with a copy in the order the test added the accounts. A change to
    // accounts therefore reaches the screen only when it enumerates again.
    void EnumerateAccounts(FcArray<qsOnlinePlayerInfo>& out) override { out = accounts; }
    FcString GetErrorText() const override { return error; }
    void ClearRecentPlayers() override { ++recent_clears; }
    void LaunchDashboardNewAccount() override { ++dashboards; }
    // Counts the start and changes no sign-in flag, so a test can tell that it was asked for
    // without the screen seeing somebody signed in.
    bool BeginSilentSignIn() override
    {
        ++silent_starts;
        return true;
    }
    // Clears both sign-in flags and the players. A test that runs several cases on one fixture has
    // to set logged_on again after each sign-out.
    bool Logoff() override
    {
        ++logoffs;
        logged_on = silently_signed_in = false;
        players.count = 0;
        return true;
    }
    // Keeps a copy of the entries and says whether the sign-in started, but signs nobody in. It
    // stays pending until the test sets logged_on, players or error.
    bool Logon(const FcArray<qsOnlinePlayerInfo>& entries) override
    {
        logons.push_back(entries);
        return logon_starts;
    }
    // Copies the four presses and then zeroes the caller's array through the reference; in the
    // other order the record would hold only zeros. With check_starts false the call is still
    // recorded.
    bool CheckPassCode(u8 port, u64 user, u8 (&presses)[4]) override
    {
        checks.push_back({port, user, {presses[0], presses[1], presses[2], presses[3]}});
        presses[0] = presses[1] = presses[2] = presses[3] = 0;
        return check_starts;
    }
    // Gives the same answer for whichever port asks, so two ports that wait at once get the same
    // result. The wait time is written with any answer, and a null pointer skips it.
    u32 GetPassCodeState(u8, u32* waitSeconds) override
    {
        if (waitSeconds != nullptr) {
            *waitSeconds = wait_seconds;
        }
        return answer;
    }

    void AddAccount(const char* name, u64 id, bool passCode = false)
    {
        qsOnlinePlayerInfo account;
        account.name = FcString(name);
        account.user_id = id;
        account.requires_pass_code = passCode ? 1 : 0;
        accounts.Add(account);
    }
    // The tests mark a record whose sign-in failed with flags 2. A guest other than 0 is a guest's
    // number under the account holder's name.
    void AddPlayer(const char* name, u32 port, u32 guest = 0, u32 flags = 0)
    {
        qsOnlinePlayerInfo player;
        player.name = FcString(name);
        player.port = port;
        player.guest = guest;
        player.flags = flags;
        players.Add(player);
    }
    // Builds a new list from the accounts with other names, keeping their order; a name that is
    // not listed leaves the accounts as they were.
    void RemoveAccount(const char* name)
    {
        FcArray<qsOnlinePlayerInfo> kept;
        for (const qsOnlinePlayerInfo& account : accounts) {
            if (!(account.name == FcString(name))) {
                kept.Add(account);
            }
        }
        accounts = kept;
    }

    FcArray<qsOnlinePlayerInfo> accounts;
    FcArray<qsOnlinePlayerInfo> players;
    bool logged_on = false;
    bool silently_signed_in = false;
    qsOnlinePlayerInfo silent;
    FcString error;
    bool logon_starts = true;
    bool check_starts = true;
    // Pending at first, so a code that has been sent stays unanswered until the test chooses an
    // answer.
    u32 answer = kPassCodePending;
    u32 wait_seconds = 0;
    std::vector<FcArray<qsOnlinePlayerInfo>> logons;
    std::vector<tsCheck> checks;
    u32 recent_clears = 0;
    u32 dashboards = 0;
    u32 silent_starts = 0;
    u32 logoffs = 0;
};

// Makes a std::string of the text, which gtest can compare by content and print when a check
// fails.
std::string Narrow(const FcString& text)
{
    return text.GetChars();
}

// The screen on slot 0 with four pads on ports 0-3, port 0 the locked
// (primary) controller, entered from the multiplayer menu.
class LogonScreen : public FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        // The text registry and the frame clock are global. Tests add texts and move the clock
        // forward, so both are copied here and put back in TearDown.
        m_texts = GetLocalisedStringRegistry().map;
        m_clock = FcFrameClock::Global();
        qsScreenHandOver::Reset();
        // Listed out of order: the screen sorts its own copy.
        online.AddAccount("Bob", 12);
        online.AddAccount("Cy", 13, true);
        online.AddAccount("Ada", 11);
        online.AddAccount("Dee", 14, true);
        SetClientOnlineManager(&online);
        // The pads are put in at update 0, so one Step is needed before the input records have
        // controllers. The loop then makes sure that record i belongs to port i, which A, B and
        // Move rely on when they use the port as an index.
        UsePads("0 insert 0\n0 insert 1\n0 insert 2\n0 insert 3\n");
        Step();
        for (u32 i = 0; i < 4; ++i) {
            ASSERT_EQ(qcNetworkWiring::RecordPort(&records[i]), static_cast<s32>(i));
        }
        screen = dynamic_cast<qcOnlineLogonScreen*>(gui->GetScreen(0));
        ASSERT_NE(screen, nullptr);
        Show({1, 10, 0});
        // Port 0 becomes the primary before the screen is entered. Which ports may open their
        // lists, and whose B leaves the screen, depends on it.
        gui->locked_port = 0;
        gui->locked_record = &records[0];
        screen->OnEnter(gui->video_queue);
    }
    void TearDown() override
    {
        FcFrameClock::Global() = m_clock;
        GetLocalisedStringRegistry().map = m_texts;
        qsScreenHandOver::Reset();
        FrontEndTest::TearDown();
    }
    // Puts the GUI straight into the shown state on the last screen of the history, which must not
    // be empty. It does not enter the screen; tests that need a fresh entry call OnEnter
    // afterwards.
    void Show(std::initializer_list<u32> history)
    {
        gui->history.count = 0;
        for (const u32 s : history) {
            gui->history.Add(s);
        }
        gui->current_screen = gui->GetScreen(*(history.end() - 1));
        gui->transition = qcGUI::kShown;
        gui->fade = 1.0f;
    }
    static void Text(const char* key, const char* text)
    {
        GetLocalisedStringRegistry().Set(FcString(key), FcString(text));
    }
    // The result is OnAccept's own: the tests expect 0 for a press that was taken and 1 for one
    // that was refused. B and Move work the other way round, with true for taken.
    int A(u32 port) { return screen->OnAccept(static_cast<int>(port), &records[port]); }
    bool B(u32 port) { return screen->OnBack(static_cast<int>(port), &records[port]); }
    bool Move(u32 port, int direction) { return screen->OnDirection(direction, static_cast<int>(port), &records[port]); }
    // Runs the screen's own update for 1/60 s and nothing else. The pads are not read, so what a
    // test writes into records stays there; Step is the call that reads them.
    void Frame() { screen->Update(1.0f / 60.0f, 1, 1.0f); }
    States PortStates() const
    {
        return {screen->port_states[0], screen->port_states[1], screen->port_states[2], screen->port_states[3]};
    }
    std::string Selected(u32 port) const { return Narrow(screen->SelectedLabel(static_cast<s32>(port))); }
    qcLogonListMenuWidget& List(u32 port) const { return *screen->account_lists[port]; }
    // The assertion leaves only this helper when the label is missing: the test is marked as
    // failed, but its next lines still run.
    void Select(u32 port, const char* label) { ASSERT_TRUE(List(port).SelectRowByLabel(FcString(label))) << label; }
    // A missing row is reported as a failure and then counted as not disabled, so an EXPECT_FALSE
    // around it cannot pass unnoticed.
    bool RowDisabled(u32 port, const char* label) const
    {
        for (const qsListMenuRow& row : List(port).rows) {
            if (row.label == FcString(label)) {
                return row.disabled;
            }
        }
        ADD_FAILURE() << "no row " << label << " on port " << port;
        return false;
    }
    std::vector<std::string> Rows(u32 port) const
    {
        std::vector<std::string> rows;
        for (const qsListMenuRow& row : List(port).rows) {
            rows.push_back(Narrow(row.label));
        }
        return rows;
    }
    // Port 0 ready on the account (a choice of a row without a pass code).
    void Ready(u32 port, const char* label)
    {
        // An idle port needs one A to open its list before a row can be selected, while a port
        // that is already choosing goes straight to the selection. The second A must leave it
        // ready, so a row that asks for a pass code does not fit here.
        if (screen->port_states[port] == qcOnlineLogonScreen::kPortIdle) {
            ASSERT_EQ(A(port), 0);
        }
        Select(port, label);
        ASSERT_EQ(A(port), 0);
        ASSERT_EQ(screen->port_states[port], qcOnlineLogonScreen::kPortReady) << label;
    }
    // Joins the lines with single spaces. The result is empty both without a box and for a box
    // without text, so tests check message_box separately where the difference matters.
    std::string BoxText() const
    {
        std::string text;
        if (gui->message_box != nullptr) {
            for (const FcString& line : gui->message_box->lines) {
                text += (text.empty() ? "" : " ") + Narrow(line);
            }
        }
        return text;
    }

    tsLogonOnline online;
    qcOnlineLogonScreen* screen = nullptr;

private:
    FcMap<u32, FcString> m_texts;
    FcFrameClock m_clock;
};

// Short names for the port states, so that the four states of a row in the tables below fit on one
// line.
constexpr s32 kNone = qcOnlineLogonScreen::kPortNoController;
constexpr s32 kIdle = qcOnlineLogonScreen::kPortIdle;
constexpr s32 kChoosing = qcOnlineLogonScreen::kPortChoosing;
constexpr s32 kReady = qcOnlineLogonScreen::kPortReady;
constexpr s32 kPassCode = qcOnlineLogonScreen::kPortPassCode;

TEST_F(LogonScreen, EntryBuildsEveryPortsListAndTheSortedAccounts)
{
    EXPECT_EQ(PortStates(), (States{kIdle, kIdle, kIdle, kIdle}));
    EXPECT_EQ(online.recent_clears, 1u);
    EXPECT_EQ(gui->race_settings.online, 1);
    EXPECT_FALSE(gui->system_link);
    EXPECT_EQ(screen->logon_state, qcOnlineLogonScreen::kPhaseChoosing);
    // The rows in the service's order, then the two fixed rows; the screen's
    // own copy sorted by name.
    for (u32 port = 0; port < 4; ++port) {
        EXPECT_EQ(Rows(port), (std::vector<std::string>{"Bob", "Cy", "Ada", "Dee", "online_logon_new_account",
                                                        "online_logon_guest"}));
        EXPECT_EQ(List(port).controller, port);
        EXPECT_EQ(screen->FindAccountList(static_cast<s32>(port)), &List(port));
    }
    std::vector<std::string> sorted;
    for (const qsOnlinePlayerInfo& account : screen->accounts) {
        sorted.push_back(Narrow(account.name));
    }
    EXPECT_EQ(sorted, (std::vector<std::string>{"Ada", "Bob", "Cy", "Dee"}));
    // Two panels per column, two rows: 140 in from the safe edges, 100 and
    // 210 below the safe top.
    const qsDisplayMode& mode = qsScreenMetrics::Get().display_mode;
    // Even ports are in the left column and odd ports in the right, with ports 0 and 1 above 2 and
    // 3. The places are worked out from the display's safe area instead of being fixed numbers.
    const float xs[4] = {mode.safe_left + 140.0f, mode.safe_right - 140.0f, mode.safe_left + 140.0f,
                         mode.safe_right - 140.0f};
    const float ys[4] = {mode.safe_top + 100.0f, mode.safe_top + 100.0f, mode.safe_top + 210.0f,
                         mode.safe_top + 210.0f};
    for (u32 port = 0; port < 4; ++port) {
        EXPECT_EQ(List(port).x, xs[port]);
        EXPECT_EQ(List(port).y, ys[port]);
        EXPECT_EQ(List(port).width, 220u);
        EXPECT_EQ(List(port).height, 50u);
    }
    // Entering again builds the same four lists, not four more.
    screen->OnEnter(gui->video_queue);
    // Had the second entry added its lists to the old ones, there would be ten widgets here.
    EXPECT_EQ(screen->widgets.count, 6u);
}

// One continuous run: each step starts from the states the step before it left, so steps cannot be
// reordered or removed singly. Two rules show in it: a second port is refused while the primary is
// idle or choosing, and B goes back one stage at a time, from ready or an empty pass code to the
// list and from there to idle.
TEST_F(LogonScreen, PortStatesAgainstTheirEvents)
{
    Text("online_logon_new_account", "New account");
    const struct {
        const char* what;
        // Does the action and returns the number compared with result. A's number is 0 when taken,
        // and B's true is turned into 1, so the two kinds of step expect different numbers for
        // success.
        std::function<int()> event;
        int result;  // -1: not checked
        States after;
    } steps[] = {
        {"the other port's A while the primary is idle", [&] { return A(1); }, 1, {kIdle, kIdle, kIdle, kIdle}},
        {"A opens the primary's list", [&] { return A(0); }, 0, {kChoosing, kIdle, kIdle, kIdle}},
        {"the other port's A while the primary chooses", [&] { return A(1); }, 1, {kChoosing, kIdle, kIdle, kIdle}},
        {"B closes the list", [&] { return B(0) ? 1 : 0; }, 1, {kIdle, kIdle, kIdle, kIdle}},
        {"A opens it again", [&] { return A(0); }, 0, {kChoosing, kIdle, kIdle, kIdle}},
        {"A on an account without pass code", [&] { return A(0); }, 0, {kReady, kIdle, kIdle, kIdle}},
        {"B leaves the choice", [&] { return B(0) ? 1 : 0; }, 1, {kChoosing, kIdle, kIdle, kIdle}},
        {"A chooses again", [&] { return A(0); }, 0, {kReady, kIdle, kIdle, kIdle}},
        {"the other port may now open its list", [&] { return A(1); }, 0, {kReady, kChoosing, kIdle, kIdle}},
        {"A on the new-account row",
         [&] {
             // The port's state does not change for this row. What changes is the phase of the
             // whole screen, which the next step checks before it answers the question.
             Select(1, "online_logon_new_account");
             return A(1);
         },
         0, {kReady, kChoosing, kIdle, kIdle}},
        {"the question declined",
         [&] {
             EXPECT_EQ(screen->logon_state, qcOnlineLogonScreen::kPhaseNewAccountQuestion);
             EXPECT_EQ(screen->dialog_state, qcOnlineLogonScreen::kNewAccountDialog);
             EXPECT_NE(gui->message_box, nullptr);
             // Turned round so that 0 means the dismissal was taken, as with A.
             return screen->OnMessageBoxDismiss() ? 0 : 1;
         },
         0, {kReady, kChoosing, kIdle, kIdle}},
        {"A on an account with a pass code",
         [&] {
             // Checks what the declined question left behind: the box is gone and the screen is
             // choosing again, so this port can go on to another row.
             EXPECT_EQ(screen->logon_state, qcOnlineLogonScreen::kPhaseChoosing);
             EXPECT_EQ(gui->message_box, nullptr);
             Select(1, "Cy");
             return A(1);
         },
         0, {kReady, kPassCode, kIdle, kIdle}},
        {"B with nothing entered", [&] { return B(1) ? 1 : 0; }, 1, {kReady, kChoosing, kIdle, kIdle}},
        {"the pass code again", [&] { return A(1); }, 0, {kReady, kPassCode, kIdle, kIdle}},
        {"B with a button entered clears the entry",
         [&] {
             // With a press entered, B empties the panel and the port stays at its pass code. Only
             // a B on an empty entry, as two steps earlier, goes back to the list.
             EXPECT_TRUE(Move(1, qcGUI::kUp));
             EXPECT_TRUE(B(1));
             return static_cast<int>(screen->passcode_widgets[1]->entered.count);
         },
         0, {kReady, kPassCode, kIdle, kIdle}},
        {"the controller leaves",
         [&] {
             // Taking the controller out of the record has the effect of a pulled pad, and it
             // lasts because Frame does not read the pads. The pass code panel must go with the
             // controller.
             records[1].controller = nullptr;
             Frame();
             return screen->passcode_widgets[1] == nullptr ? 0 : 1;
         },
         0, {kReady, kNone, kIdle, kIdle}},
        {"it comes back",
         [&] {
             // Step reads the pads and gives the record its controller again, then Frame lets the
             // screen notice. The port starts over at idle instead of returning to its pass code.
             Step();
             Frame();
             return 0;
         },
         0, {kReady, kIdle, kIdle, kIdle}},
    };
    for (const auto& step : steps) {
        const int result = step.event();
        if (step.result >= 0) {
            EXPECT_EQ(result, step.result) << step.what;
        }
        // The states are compared before and after an update, because the update also looks at
        // controllers and answers and must not move a port that had no event.
        EXPECT_EQ(PortStates(), step.after) << step.what;
        // Each panel draws its port's state.
        Frame();
        EXPECT_EQ(PortStates(), step.after) << step.what;
        for (u32 port = 0; port < 4; ++port) {
            EXPECT_EQ(List(port).render_state, static_cast<u32>(step.after[port])) << step.what;
        }
    }
}

TEST_F(LogonScreen, PassCodeGoesToTheServiceAndItsAnswerDecides)
{
    Text("online_logon_bad_passcode", "Wrong pass code");
    Text("online_logon_passcode_locked", "Locked: try again in %u seconds.");
    const struct {
        const char* what;
        u32 answer;
        u32 wait;
        // The port's state after the answer: ready for a match, back to its list for the other
        // two.
        s32 state;
        const char* heading;  // null: no box
        const char* body;
    } cases[] = {
        {"a match", qiClientOnlineManager::kPassCodeMatch, 0, kReady, nullptr, ""},
        {"a wrong code", qiClientOnlineManager::kPassCodeWrong, 0, kChoosing, "Wrong pass code", ""},
        {"a locked account", qiClientOnlineManager::kPassCodeLocked, 60, kChoosing, "Wrong pass code",
         "Locked: try again in 60 seconds."},
    };
    for (const auto& c : cases) {
        // Each case enters the screen afresh, so the ready port or the closed notice of the case
        // before has no effect on it.
        screen->OnEnter(gui->video_queue);
        online.checks.clear();
        // The answer must be pending before the code is sent; otherwise the first update would
        // take it and the waiting state could not be looked at.
        online.answer = qiClientOnlineManager::kPassCodePending;
        online.wait_seconds = c.wait;
        // The first A opens the list, and the second, on Cy's row, opens the pass code panel
        // instead of making the port ready.
        ASSERT_EQ(A(0), 0);
        Select(0, "Cy");
        ASSERT_EQ(A(0), 0);
        qcPasscodeWidget* panel = screen->passcode_widgets[0];
        ASSERT_NE(panel, nullptr) << c.what;
        // The panel's copy of the account carries no code.
        EXPECT_EQ(panel->account.user_id, 13u);
        EXPECT_EQ(std::vector<u8>(panel->account.pass_code, panel->account.pass_code + 4),
                  (std::vector<u8>{0, 0, 0, 0}));
        EXPECT_TRUE(screen->OnButtonX(0, &records[0].yoke.menu_x));
        EXPECT_TRUE(screen->OnButtonY(0, &records[0].yoke.menu_y));
        // X is entered as 5, Y as 6 and the left trigger as 9. With A sending the entry after
        // three presses, the fourth place stays 0, and the service gets 5, 6, 9, 0.
        EXPECT_TRUE(Move(0, qcGUI::kLeftTrigger));
        // A completes the entry (the fourth button is A's filler).
        EXPECT_EQ(A(0), 0) << c.what;
        ASSERT_EQ(online.checks.size(), 1u) << c.what;
        EXPECT_EQ(online.checks[0].port, 0u);
        EXPECT_EQ(online.checks[0].user, 13u);
        EXPECT_EQ(online.checks[0].presses, (std::array<u8, 4>{5, 6, 9, 0})) << c.what;
        // The presses are gone from the panel; the port waits in its state.
        EXPECT_EQ(panel->entered.count, 0u);
        EXPECT_EQ(screen->port_states[0], kPassCode);
        EXPECT_TRUE(screen->passcode_checking[0]);
        // While the service thinks, nothing more is entered or taken back.
        EXPECT_FALSE(screen->OnButtonX(0, &records[0].yoke.menu_x));
        EXPECT_FALSE(Move(0, qcGUI::kUp));
        EXPECT_EQ(A(0), 1);
        EXPECT_FALSE(B(0));
        // Two updates with the answer still pending: the port goes on waiting, and the code is not
        // sent a second time.
        Frame();
        Frame();
        EXPECT_EQ(screen->port_states[0], kPassCode) << c.what;
        EXPECT_EQ(online.checks.size(), 1u);

        // The next update reads the answer, closes the panel and ends the waiting, whichever way
        // the port then goes.
        online.answer = c.answer;
        Frame();
        EXPECT_EQ(screen->port_states[0], c.state) << c.what;
        EXPECT_EQ(screen->passcode_widgets[0], nullptr) << c.what;
        EXPECT_FALSE(screen->passcode_checking[0]);
        // A match opens no notice and keeps the selected row, so there is nothing to dismiss and
        // the rest of the loop is skipped.
        if (c.heading == nullptr) {
            EXPECT_EQ(gui->message_box, nullptr) << c.what;
            EXPECT_EQ(Selected(0), "Cy");
            continue;
        }
        ASSERT_NE(gui->message_box, nullptr) << c.what;
        EXPECT_EQ(Narrow(gui->message_box->title), c.heading);
        // Only the locked account has a body: its 60 seconds are put into the text in place of %u.
        // A wrong code shows the title alone.
        EXPECT_EQ(BoxText(), c.body) << c.what;
        EXPECT_EQ(screen->logon_state, qcOnlineLogonScreen::kPhaseBadPassCodeNotice);
        EXPECT_EQ(screen->dialog_state, qcOnlineLogonScreen::kBadPassCodeDialog);
        EXPECT_TRUE(screen->OnMessageBoxDismiss());
        EXPECT_EQ(screen->logon_state, qcOnlineLogonScreen::kPhaseChoosing);
        EXPECT_EQ(gui->message_box, nullptr);
    }
}

TEST_F(LogonScreen, PassCodeChecksWaitForAnOpenBoxAndAFailedSendIsAWrongCode)
{
    Text("online_logon_bad_passcode", "Wrong pass code");
    // Two players at their pass codes: ports 0 and 1 (Cy and Dee).
    ASSERT_EQ(A(0), 0);
    Select(0, "Cy");
    ASSERT_EQ(A(0), 0);
    ASSERT_EQ(screen->port_states[0], kPassCode);
    // The primary is entering a code: the second port may choose.
    ASSERT_EQ(A(1), 0);
    Select(1, "Dee");
    ASSERT_EQ(A(1), 0);
    ASSERT_EQ(screen->port_states[1], kPassCode);
    // X and Y reach only the pressing controller's panel.
    EXPECT_TRUE(screen->OnButtonX(1, &records[1].yoke.menu_x));
    EXPECT_EQ(screen->passcode_widgets[0]->entered.count, 0u);
    EXPECT_EQ(screen->passcode_widgets[1]->entered.count, 1u);
    EXPECT_FALSE(screen->OnButtonY(2, &records[2].yoke.menu_y));
    // Both codes sent; both wrong: one notice, the second answer read once
    // it is dismissed.
    ASSERT_EQ(A(0), 0);
    // Port 0 sends without a press and port 1 with one. The contents do not matter here, as the
    // fake answers from its field and not from the code.
    ASSERT_EQ(A(1), 0);
    online.answer = qiClientOnlineManager::kPassCodeWrong;
    Frame();
    // Port 0's wrong answer opens the notice, and that stops the update from reading port 1's.
    // Without this wait the second notice would meet a box that is still open.
    EXPECT_EQ(PortStates(), (States{kChoosing, kPassCode, kIdle, kIdle}));
    ASSERT_NE(gui->message_box, nullptr);
    Frame();
    EXPECT_EQ(screen->port_states[1], kPassCode);
    // Dismissing the first notice changes nothing for port 1 yet; the update after it reads the
    // waiting answer and opens the second notice.
    EXPECT_TRUE(screen->OnMessageBoxDismiss());
    Frame();
    EXPECT_EQ(PortStates(), (States{kChoosing, kChoosing, kIdle, kIdle}));
    EXPECT_NE(gui->message_box, nullptr);
    EXPECT_TRUE(screen->OnMessageBoxDismiss());

    // A check the service cannot start is a wrong code at once.
    online.check_starts = false;
    // Port 0 is still choosing, so the first A opens the panel and the second sends the code. That
    // A is taken (0) although the check cannot start, and the port is back at its list without an
    // update in between.
    Select(0, "Cy");
    ASSERT_EQ(A(0), 0);
    ASSERT_EQ(A(0), 0);
    EXPECT_EQ(screen->port_states[0], kChoosing);
    EXPECT_FALSE(screen->passcode_checking[0]);
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(Narrow(gui->message_box->title), "Wrong pass code");
}

TEST_F(LogonScreen, AnAccountIsTakenOnceAndGuestsNeedAHolder)
{
    // Guests cannot choose before an account holder is ready.
    ASSERT_EQ(A(0), 0);
    // Nobody is ready yet, so the guest row is disabled even for the primary. Selecting it by
    // label still works, and it is the A that refuses it.
    EXPECT_TRUE(RowDisabled(0, "online_logon_guest"));
    Select(0, "online_logon_guest");
    EXPECT_EQ(A(0), 1);
    EXPECT_EQ(screen->port_states[0], kChoosing);
    Select(0, "Bob");
    ASSERT_EQ(A(0), 0);
    // The update carries port 0's choice into the other ports' lists: Bob's row closes and the
    // guest row opens.
    Frame();
    for (u32 port = 1; port < 4; ++port) {
        EXPECT_TRUE(RowDisabled(port, "Bob")) << port;
        EXPECT_FALSE(RowDisabled(port, "Ada")) << port;
        EXPECT_FALSE(RowDisabled(port, "online_logon_guest")) << port;
    }
    // Bob chosen elsewhere: the error sound and no change.
    ASSERT_EQ(A(1), 0);
    // Set by index, because moving up or down would not stop on a disabled row. Index 0 is Bob,
    // the first account in the service's order.
    List(1).selected = 0;
    ASSERT_EQ(Selected(1), "Bob");
    EXPECT_EQ(A(1), 1);
    EXPECT_EQ(screen->port_states[1], kChoosing);
    // Up and down pass over the taken row.
    Select(1, "Dee");
    // Five of the six rows are open to this port. Six moves are more than that, so a list that
    // wraps round comes past Bob's place at least once.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(Move(1, qcGUI::kDown));
        EXPECT_NE(Selected(1), "Bob");
    }
    // The guest row is open to several ports.
    for (u32 port = 1; port < 4; ++port) {
        // Port 1 was left choosing above, while ports 2 and 3 are still idle and need an A to open
        // their lists.
        if (screen->port_states[port] == kIdle) {
            ASSERT_EQ(A(port), 0);
        }
        Select(port, "online_logon_guest");
        EXPECT_EQ(A(port), 0) << port;
        Frame();
    }
    EXPECT_EQ(PortStates(), (States{kReady, kReady, kReady, kReady}));
    // The holder backs out: the ready guests choose again.
    ASSERT_TRUE(B(0));
    // B moves only the holder's own port. It is the update that finds no holder left, sends the
    // guests back to their lists and closes the guest row again, while Bob becomes free for
    // everybody.
    Frame();
    EXPECT_EQ(PortStates(), (States{kChoosing, kChoosing, kChoosing, kChoosing}));
    for (u32 port = 0; port < 4; ++port) {
        EXPECT_TRUE(RowDisabled(port, "online_logon_guest")) << port;
        EXPECT_FALSE(RowDisabled(port, "Bob")) << port;
    }
}

TEST_F(LogonScreen, SignInEntriesHolderFirstThenGuestsUnderTheLastHoldersName)
{
    // Holders come first in port order, then the guests in port order, numbered from 1 under the
    // last holder's name. With Bob on port 0, a guest on port 1 and Ada on port 3 the entries are
    // Bob 0, Ada 0 and Ada 1, and the host port is 3. Guests alone give no entries and a host port
    // of -1.
    const struct {
        const char* what;
        std::vector<const char*> rows;  // by port; null: not taking part
        std::vector<std::tuple<std::string, u32, u32>> entries;  // name, guest number, port
        s32 host_port;
    } cases[] = {
        {"one holder and three guests",
         {"online_logon_guest", "online_logon_guest", "Ada", "online_logon_guest"},
         {{"Ada", 0, 2}, {"Ada", 1, 0}, {"Ada", 2, 1}, {"Ada", 3, 3}},
         2},
        {"two holders and a guest",
         {"Bob", "online_logon_guest", nullptr, "Ada"},
         {{"Bob", 0, 0}, {"Ada", 0, 3}, {"Ada", 1, 1}},
         3},
        {"one holder alone", {nullptr, "Bob", nullptr, nullptr}, {{"Bob", 0, 1}}, 1},
        {"guests alone", {"online_logon_guest", "online_logon_guest", nullptr, nullptr}, {}, -1},
    };
    for (const auto& c : cases) {
        screen->OnEnter(gui->video_queue);
        for (u32 port = 0; port < 4; ++port) {
            if (c.rows[port] != nullptr) {
                Select(port, c.rows[port]);
                // The state is written directly instead of pressing A, since A would refuse a
                // guest while no holder is ready; that is how the case of guests alone can be
                // reached.
                screen->port_states[port] = kReady;
            }
        }
        online.logons.clear();
        EXPECT_TRUE(screen->StartLogon()) << c.what;
        // The service is asked once in each case, even with an empty list of entries.
        ASSERT_EQ(online.logons.size(), 1u);
        std::vector<std::tuple<std::string, u32, u32>> entries;
        for (const qsOnlinePlayerInfo& entry : online.logons[0]) {
            entries.emplace_back(Narrow(entry.name), entry.guest, entry.port);
            // The screen hands over names and leaves the id at 0, although Ada's account, for
            // example, has the id 11.
            EXPECT_EQ(entry.user_id, 0u);
        }
        EXPECT_EQ(entries, c.entries) << c.what;
        EXPECT_EQ(qsScreenHandOver::sHostPort, c.host_port) << c.what;
        EXPECT_EQ(screen->logon_entries.count, c.entries.size());
    }
}

TEST_F(LogonScreen, TheReadyPrimaryStartsTheSignInOnTheNextUpdate)
{
    Ready(0, "Bob");
    ASSERT_EQ(A(1), 0);
    // A port still choosing holds the sign-in back.
    EXPECT_FALSE(screen->IsReadyToLogon());
    EXPECT_EQ(A(0), 1);
    // B closes port 1's list. An idle port does not hold the sign-in back, but one that is
    // choosing does.
    ASSERT_TRUE(B(1));
    EXPECT_TRUE(screen->IsReadyToLogon());
    EXPECT_EQ(A(0), 0);
    EXPECT_EQ(screen->logon_state, qcOnlineLogonScreen::kPhaseLogonRequested);
    // A has only noted the request. The service is called by the next update, and until then
    // neither a choice nor B is taken.
    EXPECT_TRUE(online.logons.empty());
    // Nothing is chosen or taken back meanwhile.
    EXPECT_EQ(A(1), 1);
    EXPECT_FALSE(B(0));
    Frame();
    EXPECT_EQ(screen->logon_state, qcOnlineLogonScreen::kPhaseSigningIn);
    ASSERT_EQ(online.logons.size(), 1u);
    EXPECT_FALSE(B(0));
    // A sign-in the service refuses at once: choosing again, not waiting.
    screen->OnEnter(gui->video_queue);
    // With the start refused, the update that makes the call also returns to choosing; otherwise
    // the screen would wait for a sign-in that is not running. The count is 2 because the first
    // part's call is still in the list.
    online.logon_starts = false;
    Ready(0, "Bob");
    EXPECT_EQ(A(0), 0);
    Frame();
    EXPECT_EQ(screen->logon_state, qcOnlineLogonScreen::kPhaseChoosing);
    EXPECT_EQ(online.logons.size(), 2u);
}

TEST_F(LogonScreen, WhereTheSignInLeads)
{
    const struct {
        const char* what;
        const char* error;
        bool logged_on;
        // Compared with the two entries, Bob and his guest: one player signed in is not enough to
        // go on, even with logged_on true.
        u32 players;  // signed in (of 2 entries)
        // Given to the second player only, so the case has one good record and one failed, and the
        // failed one alone decides where it leads.
        u32 failed_flags;
        u8 invitation;
        // The screen on top afterwards. 0 is the sign-in screen itself, still waiting; 12 follows
        // a complete sign-in, 15 one with an accepted invitation, and 14 a failure. An error text
        // wins over players who are signed in.
        s32 top;
        s32 phase;
    } cases[] = {
        {"still signing in", "", false, 0, 0, 0, 0, qcOnlineLogonScreen::kPhaseSigningIn},
        {"one of two signed in", "", true, 1, 0, 0, 0, qcOnlineLogonScreen::kPhaseSigningIn},
        {"signed in", "", true, 2, 0, 0, 12, qcOnlineLogonScreen::kPhaseSigningIn},
        {"signed in with an accepted invitation", "", true, 2, 0, 1, 15, qcOnlineLogonScreen::kPhaseSigningIn},
        {"an entry failed", "", true, 2, 2, 0, 14, qcOnlineLogonScreen::kPhaseSigningIn},
        {"an error text", "Cannot reach the service", false, 0, 0, 0, 14, qcOnlineLogonScreen::kPhaseChoosing},
        {"an error text though signed in", "Cannot reach the service", true, 2, 0, 0, 14,
         qcOnlineLogonScreen::kPhaseChoosing},
    };
    for (const auto& c : cases) {
        Show({1, 10, 0});
        // The case before left players and perhaps an error. They have to go before OnEnter, which
        // would otherwise make the ports of earlier sign-ins ready again.
        online.players.count = 0;
        online.logged_on = false;
        online.error = FcString();
        screen->OnEnter(gui->video_queue);
        qsScreenHandOver::sSearchRequest.join_invitation = c.invitation;
        Ready(0, "Bob");
        Ready(1, "online_logon_guest");
        ASSERT_EQ(A(0), 0);
        Frame();
        // Makes sure the sign-in really has two entries, the number that the count of players in
        // each case is measured against.
        ASSERT_EQ(screen->logon_entries.count, 2u);
        online.error = FcString(c.error);
        online.logged_on = c.logged_on;
        for (u32 i = 0; i < c.players; ++i) {
            online.AddPlayer("Bob", i, i, i == 1 ? c.failed_flags : 0);
        }
        Frame();
        EXPECT_EQ(gui->GetTopScreen(), c.top) << c.what;
        EXPECT_EQ(screen->logon_state, c.phase) << c.what;
        if (c.top == 15) {
            // Both ports that took part are handed on to the join, in port order.
            EXPECT_EQ(std::vector<u32>(qsScreenHandOver::sJoinPorts.begin(), qsScreenHandOver::sJoinPorts.end()),
                      (std::vector<u32>{0, 1}));
        }
    }
}

TEST_F(LogonScreen, BWithNobodyActive)
{
    const struct {
        const char* what;
        bool logged_on;
        bool silent;
        bool allows_automatic;
        bool multiplayer_menu_in_history;
        // The silent sign-in is offered first, but only where the account allows it; signing
        // everybody out is there either way.
        std::vector<std::string> items;  // the sign-out question's; empty: none
        // Without a sign-in B goes back one screen in the history, to 10 or to 1. With one, plain
        // or silent, the question opens and this screen, 0, stays on top.
        s32 top;
    } cases[] = {
        {"nobody signed in, from the multiplayer menu", false, false, true, true, {}, 10},
        {"nobody signed in, from the main menu", false, false, true, false, {}, 1},
        {"signed in, automatic sign-in allowed", true, false, true, true, {"sign_out_silent_in", "sign_out_all"}, 0},
        {"signed in, automatic sign-in off", true, false, false, true, {"sign_out_all"}, 0},
        {"silently signed in", false, true, true, true, {"sign_out_silent_in", "sign_out_all"}, 0},
    };
    for (const auto& c : cases) {
        if (c.multiplayer_menu_in_history) {
            Show({1, 10, 0});
        } else {
            Show({1, 0});
        }
        online.logged_on = c.logged_on;
        online.silently_signed_in = c.silent;
        online.silent.sign_in_allowed = c.allows_automatic ? 1 : 0;
        screen->OnEnter(gui->video_queue);
        // Another controller's B does nothing.
        EXPECT_FALSE(B(1)) << c.what;
        EXPECT_TRUE(B(0)) << c.what;
        EXPECT_EQ(gui->GetTopScreen(), c.top) << c.what;
        // A value2 other than 0 means that the question is open; it is 0 again once B or an answer
        // has closed it.
        EXPECT_EQ(screen->sign_out_menu.value2 != 0, !c.items.empty()) << c.what;
        if (c.items.empty()) {
            continue;
        }
        ASSERT_NE(screen->sign_out_menu.menu, nullptr);
        std::vector<std::string> items;
        for (const qsOverlayMenuItem& item : screen->sign_out_menu.menu->items) {
            items.push_back(Narrow(item.label));
        }
        EXPECT_EQ(items, c.items) << c.what;
        EXPECT_EQ(Narrow(screen->sign_out_menu.menu->title), "are_you_sure");
        EXPECT_EQ(screen->sign_out_menu.value1, 0);
        // While it is open nothing else is taken; B closes it.
        EXPECT_EQ(A(0), 1);
        // The first B opened the question and this one only closes it, so leaving while signed in
        // takes an answer.
        EXPECT_TRUE(B(0));
        EXPECT_EQ(screen->sign_out_menu.value2, 0);
    }
}

TEST_F(LogonScreen, TheSignOutQuestionsTwoAnswers)
{
    const struct {
        const char* what;
        // Item 0 signs out and starts a silent sign-in, item 1 only signs out; so each case has
        // one sign-out, and the silent starts tell them apart.
        u32 item;  // selected before A
        u32 silent_starts;
    } cases[] = {
        {"sign out, then in automatically", 0, 1},
        {"sign everybody out", 1, 0},
    };
    for (const auto& c : cases) {
        Show({1, 10, 0});
        // Logoff cleared this in the case before, and without it B would leave the screen at once
        // instead of asking.
        online.logged_on = true;
        online.silent.sign_in_allowed = 1;
        online.silent_starts = online.logoffs = 0;
        screen->OnEnter(gui->video_queue);
        ASSERT_TRUE(B(0));
        ASSERT_NE(screen->sign_out_menu.menu, nullptr);
        // The test draws no text: the menu is given a size, or its update
        // would lay it out again and select its first item.
        screen->sign_out_menu.menu->width = screen->sign_out_menu.menu->height = 100.0f;
        screen->sign_out_menu.menu->selected = c.item;
        // Nothing pressed: nothing happens.
        Frame();
        EXPECT_EQ(online.logoffs, 0u);
        // The open question reads the button from the pad's record during the update; OnAccept
        // refuses A while it is open, so the helper A would not reach it.
        records[0].yoke.menu_a.pressed = 1;
        records[0].yoke.menu_a.changed = 1;
        Frame();
        records[0].yoke.menu_a = FsInputControlState();
        EXPECT_EQ(online.logoffs, 1u) << c.what;
        EXPECT_EQ(online.silent_starts, c.silent_starts) << c.what;
        EXPECT_EQ(screen->sign_out_menu.value2, 0);
        EXPECT_EQ(screen->sign_out_menu.menu, nullptr);
        // An answer also leaves the screen: 0 is off the history and 10 is on top again.
        EXPECT_EQ(History(), (std::vector<u32>{1, 10})) << c.what;
    }
}

// A silent sign-in has one player, who is placed on the start port whatever port the record names:
// Cy's record says 0, but port 2 becomes ready. After a full sign-in each record goes to its own
// port instead, a guest onto the guest row. Failed records, accounts no longer listed and ports
// outside 0 to 3 make nobody ready.
TEST_F(LogonScreen, EarlierSignInsAreReadyAgainOnEntry)
{
    const struct {
        const char* what;
        bool silent;
        s32 start_port;
        std::vector<std::tuple<const char*, u32, u32, u32>> players;  // name, port, guest, flags
        States states;
        std::vector<std::string> selected;  // ports 0-3, ready ones only
    } cases[] = {
        {"silently signed in: the start port, no pass code asked",
         true,
         2,
         {{"Cy", 0, 0, 0}},
         {kIdle, kIdle, kReady, kIdle},
         {"", "", "Cy", ""}},
        {"silently signed in, the record that failed skipped",
         true,
         1,
         {{"Bob", 0, 0, 2}, {"Dee", 0, 0, 0}},
         {kIdle, kReady, kIdle, kIdle},
         {"", "Dee", "", ""}},
        {"silently signed in, no controller on the start port", true, 99, {{"Cy", 0, 0, 0}},
         {kIdle, kIdle, kIdle, kIdle}, {"", "", "", ""}},
        {"a holder and a guest of an earlier visit",
         false,
         99,
         {{"Ada", 3, 0, 0}, {"Ada", 1, 1, 0}},
         {kIdle, kReady, kIdle, kReady},
         {"", "online_logon_guest", "", "Ada"}},
        {"a failed record and an account no longer listed stay out",
         false,
         99,
         {{"Bob", 0, 0, 2}, {"Zed", 2, 0, 0}, {"Ada", 7, 0, 0}},
         {kIdle, kIdle, kIdle, kIdle},
         {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        online.players.count = 0;
        for (const auto& [name, port, guest, flags] : c.players) {
            online.AddPlayer(name, port, guest, flags);
        }
        online.silently_signed_in = c.silent;
        // Exactly one of the two flags is set, so each case takes one of the two ways.
        online.logged_on = !c.silent;
        // Set before the screen is entered, because OnEnter uses it to place the silently
        // signed-in player. The 99 is a port that no controller has.
        qsScreenHandOver::sStartPort = c.start_port;
        screen->OnEnter(gui->video_queue);
        EXPECT_EQ(PortStates(), c.states) << c.what;
        for (u32 port = 0; port < 4; ++port) {
            // Only ready ports have a row to compare. None of them may have a pass code panel,
            // although Cy and Dee have codes: their sign-in was already accepted.
            if (screen->port_states[port] == kReady) {
                EXPECT_EQ(Selected(port), c.selected[port]) << c.what;
                EXPECT_EQ(screen->passcode_widgets[port], nullptr);
            }
        }
    }
}

TEST_F(LogonScreen, AutoAcceptPressesAOnTheStartPortOnce)
{
    // The primary is moved to port 2 first, because an idle primary on port 0 would keep port 2
    // from opening its list.
    gui->locked_port = 2;
    gui->locked_record = &records[2];
    qsScreenHandOver::sStartPort = 2;
    qsScreenHandOver::sAutoAccept = true;
    Frame();
    EXPECT_FALSE(qsScreenHandOver::sAutoAccept);
    EXPECT_EQ(PortStates(), (States{kIdle, kIdle, kChoosing, kIdle}));
    // A second A would choose Bob's row, which has no pass code, and make the port ready; that it
    // is still choosing shows the press came once.
    Frame();
    EXPECT_EQ(PortStates(), (States{kIdle, kIdle, kChoosing, kIdle}));
    // A start port with no controller: cleared, nothing pressed.
    qsScreenHandOver::sStartPort = 99;
    qsScreenHandOver::sAutoAccept = true;
    Frame();
    EXPECT_FALSE(qsScreenHandOver::sAutoAccept);
    EXPECT_EQ(PortStates(), (States{kIdle, kIdle, kChoosing, kIdle}));
}

TEST_F(LogonScreen, AccountsThatComeAndGoWithinTheRefreshTime)
{
    Ready(0, "Bob");
    Ready(1, "Ada");
    ASSERT_EQ(A(2), 0);
    Select(2, "Dee");
    // Ada's memory unit is taken out and Eve's put in.
    online.RemoveAccount("Ada");
    online.AddAccount("Eve", 15);
    Frame();
    EXPECT_EQ(PortStates(), (States{kReady, kReady, kChoosing, kIdle})) << "not before the refresh time";
    // One millisecond past the refresh time, so that the next update enumerates the accounts
    // again; the clock is put back in TearDown.
    FcFrameClock::Global().application_total += qcOnlineLogonScreen::kAccountRefreshMs + 1;
    Frame();
    // Ada's row is gone; her port chooses again from its first enabled row.
    EXPECT_EQ(PortStates(), (States{kReady, kChoosing, kChoosing, kIdle}));
    // Bob's row comes first but is taken by port 0 and therefore disabled, so the selection falls
    // on Cy. The other ports keep the rows they had.
    EXPECT_EQ(Selected(1), "Cy");
    EXPECT_EQ(Selected(2), "Dee");
    EXPECT_EQ(Selected(0), "Bob");
    for (u32 port = 0; port < 4; ++port) {
        // The row for a new account is added at the end, behind the two fixed rows, so the rows
        // that were there keep their order.
        EXPECT_EQ(Rows(port), (std::vector<std::string>{"Bob", "Cy", "Dee", "online_logon_new_account",
                                                        "online_logon_guest", "Eve"}))
            << port;
    }
    EXPECT_FALSE(RowDisabled(2, "Eve"));
    EXPECT_TRUE(RowDisabled(2, "Bob"));
}

TEST_F(LogonScreen, TheNewAccountQuestionLeavesForTheDashboard)
{
    ASSERT_EQ(A(0), 0);
    Select(0, "online_logon_new_account");
    ASSERT_EQ(A(0), 0);
    ASSERT_NE(gui->message_box, nullptr);
    EXPECT_EQ(gui->message_box->kind, qcMessageWidget::kQuestion);
    EXPECT_TRUE(screen->OnMessageBoxConfirm());
    // Confirming asks the service for the dashboard once, closes the box and returns to choosing,
    // so the screen is usable if the player stays.
    EXPECT_EQ(online.dashboards, 1u);
    EXPECT_EQ(screen->logon_state, qcOnlineLogonScreen::kPhaseChoosing);
    EXPECT_EQ(gui->message_box, nullptr);
    // Dismissing with no box open takes nothing.
    EXPECT_FALSE(screen->OnMessageBoxDismiss());
}

TEST_F(LogonScreen, TheCaptionBlinksWhileSigningIn)
{
    Text("online_session_signin", "Signing in...");
    qcTapeMenuWidget& tape = *screen->tape_widget;
    // No time passes in this call, so it sets the caption and the hints without moving the blink
    // on.
    screen->Render(0.0f, 1, 1.0f);
    EXPECT_EQ(NarrowName(tape.sub_text), "online_logon_selecting");
    EXPECT_EQ(Narrow(tape.hint_accept), "online_press_select");
    EXPECT_EQ(Narrow(tape.hint_back), "gui_back");
    // Once the primary is ready, its next A starts the sign-in, and the hint for A changes from
    // selecting to logging in.
    Ready(0, "Bob");
    screen->Render(0.0f, 1, 1.0f);
    EXPECT_EQ(Narrow(tape.hint_accept), "online_logon_login");
    ASSERT_EQ(A(0), 0);
    Frame();
    // The timer is static and may hold time from an earlier screen; the steps below are counted
    // from zero.
    qcOnlineLogonScreen::s_blinkTime = 0.0f;
    // Steps of 1/8 s: the caption stays as it was up to 0.3 s, is empty
    // above it up to 0.6 s, shows the text above 0.6 s, and the timer starts
    // again above 0.9 s (at 1.0 s here), so that from then on the text shows
    // 6 steps of every 8.
    const char* const kSelecting = "online_logon_selecting";
    const char* const kText = "Signing in...";
    // Steps 1 and 2 (0.125, 0.25) keep the old caption, 3 and 4 (0.375, 0.5) are empty, 5 to 7
    // show the text, and 8 reaches 1.0 and restarts the timer. Steps 9 and 10 again keep what was
    // there, which is now the text.
    const char* const shown[] = {kSelecting, kSelecting, "", "", kText, kText, kText, kText,
                                 kText,      kText,      "", "", kText, kText, kText, kText};
    for (u32 i = 0; i < std::size(shown); ++i) {
        // An eighth of a second is exact in binary, so the sums carry no rounding error. No hints
        // are shown, as neither A nor B is taken during the sign-in.
        screen->Render(0.125f, 1, 1.0f);
        EXPECT_EQ(NarrowName(tape.sub_text), shown[i]) << "after " << (i + 1) << " steps";
        EXPECT_TRUE(tape.hint_accept.IsEmpty());
        EXPECT_TRUE(tape.hint_back.IsEmpty());
    }
}

// The online manager over the scripted service library: the entered code
// reaches the service as button values and nowhere else, and its answer
// picks the branch.
TEST_F(LogonScreen, ThroughTheOnlineManagerAndTheScriptedService)
{
    tcScriptedManager service;
    service.Start();
    SetClientOnlineManager(&service.manager);
    Text("online_logon_bad_passcode", "Wrong pass code");
    Text("online_logon_passcode_locked", "Locked for %u s");
    screen->OnEnter(gui->video_queue);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"Ada", "Bob", "Cy", "online_logon_new_account",
                                                 "online_logon_guest"}));
    const struct {
        platform::online::ePassCodeAnswer answer;
        s32 state;
        std::string body;
    } cases[] = {
        {platform::online::ePassCodeAnswer::kWrong, kChoosing, ""},
        {platform::online::ePassCodeAnswer::kLocked, kChoosing, "Locked for 120 s"},
        {platform::online::ePassCodeAnswer::kMatch, kReady, ""},
    };
    // Opens the list once for all three cases. A wrong code and a locked account both return to
    // choosing, so the match, which leaves the port ready, has to come last.
    ASSERT_EQ(A(0), 0);
    for (const auto& c : cases) {
        service.lib->pass_code_answer = c.answer;
        service.lib->pass_code_wait = 120;
        // Each case sends one code, so each queues one result for the pass code task before the
        // send.
        service.lib->QueueTask("passcode", {0, platform::online::kDone});
        Select(0, "Cy");
        ASSERT_EQ(A(0), 0);
        // Up, down, left and right reach the service as 1, 2, 3 and 4. Four presses fill the code,
        // so A only sends it and adds no filler.
        EXPECT_TRUE(Move(0, qcGUI::kUp));
        EXPECT_TRUE(Move(0, qcGUI::kDown));
        EXPECT_TRUE(Move(0, qcGUI::kLeft));
        EXPECT_TRUE(Move(0, qcGUI::kRight));
        EXPECT_EQ(A(0), 0);
        EXPECT_EQ(std::vector<u8>(service.lib->last_presses, service.lib->last_presses + 4),
                  (std::vector<u8>{1, 2, 3, 4}));
        // The answer now comes through the manager's own task and may need more than one update.
        // The loop gives it up to three and stops as soon as the port has moved.
        for (int i = 0; i < 3 && screen->port_states[0] == kPassCode; ++i) {
            Frame();
        }
        EXPECT_EQ(screen->port_states[0], c.state);
        if (c.state == kReady) {
            EXPECT_EQ(gui->message_box, nullptr);
        } else {
            EXPECT_EQ(BoxText(), c.body);
            EXPECT_TRUE(screen->OnMessageBoxDismiss());
        }
    }
    // The sign-in carries the account the code unlocked.
    service.lib->QueueTask("signin", {0, platform::online::kConnected});
    // Port 0 is ready after the match, so this A asks for the sign-in and the update after it
    // sends the request. It carries the id 13, which the screen itself does not hand over with its
    // entries.
    ASSERT_EQ(A(0), 0);
    Frame();
    EXPECT_EQ(screen->logon_state, qcOnlineLogonScreen::kPhaseSigningIn);
    EXPECT_EQ(service.lib->last_request[0].user_id, 13u);
    // The scripted manager lives only in this test, so the fixture's own is put back before it
    // goes and the teardown does not meet a pointer to it.
    SetClientOnlineManager(&online);
}


// The online road from the main menu as the GUI runs it, frame by frame with
// a scripted pad: multiplayer, then online, then the sign-in screen, whose
// first A opens the player's account list.
class OnlineRoad : public FrontEndTest {
protected:
    void TearDown() override
    {
        qsScreenHandOver::Reset();
        FrontEndTest::TearDown();
    }
    // Steps up to the update, the screen having to be shown before it.
    void StepTo(u32 update, u32 screen)
    {
        // The update asked for must not lie before the current frame, as the difference is the
        // number of steps allowed for the screen to appear.
        ASSERT_TRUE(StepUntilShown(screen, update - frame)) << "screen " << screen << " by update " << update;
        // Goes on to exactly that update, so that the pad event scripted for it is handled by the
        // next Step.
        while (frame < update) {
            Step();
        }
    }
    tsLogonOnline online;
};

TEST_F(OnlineRoad, MainMenuMultiplayerOnlineThenTheSignInScreen)
{
    qsScreenHandOver::Reset();
    online.AddAccount("Bob", 12);
    SetClientOnlineManager(&online);
    // A on the pad at updates 20, 200 and 380.
    UsePads("0 insert 0\n"
            "20 state 0 a=255\n21 state 0 a=0\n"
            "200 state 0 a=255\n201 state 0 a=0\n"
            "380 state 0 a=255\n381 state 0 a=0\n");
    auto* menu = Enter<qcMainMenuScreen>(qcGUI::kScreenMainMenu);
    ASSERT_NE(menu, nullptr);
    // The start screen chose this pad as the menu controller.
    gui->locked_port = 0;
    gui->locked_record = &records[0];
    // Puts the main menu on its multiplayer entry, so the press at update 20 leads to that screen.
    menu->tape->ScrollTo(3);
    StepTo(20, qcGUI::kScreenMainMenu);
    Step();
    auto* multiplayer = dynamic_cast<qcMultiplayerMenuScreen*>(gui->GetScreen(qcGUI::kScreenMultiplayer));
    ASSERT_NE(multiplayer, nullptr);
    StepTo(150, qcGUI::kScreenMultiplayer);
    // Done while the menu is already shown and well ahead of the press at 200, which then takes
    // the online entry.
    multiplayer->menu->ScrollTo(2);
    StepTo(200, qcGUI::kScreenMultiplayer);
    Step();
    // The pad that chose online play is handed over as the start port for the sign-in screen.
    EXPECT_EQ(qsScreenHandOver::sStartPort, 0);
    auto* logon = dynamic_cast<qcOnlineLogonScreen*>(gui->GetScreen(qcGUI::kScreenOnlineLogon));
    ASSERT_NE(logon, nullptr);
    StepTo(380, qcGUI::kScreenOnlineLogon);
    EXPECT_EQ(History(), (std::vector<u32>{1, 10, 0}));
    EXPECT_EQ(gui->race_settings.online, 1);
    EXPECT_EQ(logon->port_states[0], qcOnlineLogonScreen::kPortIdle);
    // The script puts in one pad only, so port 1 has no controller, while port 0 waits for its A.
    EXPECT_EQ(logon->port_states[1], qcOnlineLogonScreen::kPortNoController);
    // Runs the update of the press at 380, whose A opens the list on its first row.
    Step();
    EXPECT_EQ(logon->port_states[0], qcOnlineLogonScreen::kPortChoosing);
    EXPECT_EQ(logon->SelectedLabel(0), FcString("Bob"));
    EXPECT_EQ(gui->last_sound, qcGUI::kSoundSelect);
}

}  // namespace
