// The network game screens drawn headless from the generated content and
// compared with the kept pictures (tests/screens/reference, within one step
// per channel; QV_UPDATE_GOLDEN=1 rewrites them): the session browser with
// twelve sessions, the online menu registering a game, the optimatch
// summary and its track page, and the online error screen's question.
#include "client/app/qcClientApp.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcOnlineMatchScreen.h"
#include "screens/multiplayer/qcOnlineMenuScreen.h"
#include "screens/multiplayer/qcRebootScreen.h"
#include "screens/multiplayer/qcSessionBrowserScreen.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "tests/screens/NetworkScreensTestSupport.h"
#include "tests/widgets/WidgetPictureSupport.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

namespace {

constexpr float kStep = 0.04f;

class NetworkScreenPictures : public GuiPicturesTest {
protected:
    void SetUp() override
    {
        GuiPicturesTest::SetUp();
        m_clock.Set(0);
        m_texts = GetLocalisedStringRegistry().map;
        GetLocalisedStringRegistry().Load(FcString("text/english.csv"));
        qsScreenHandOver::Reset();
        SetClientOnlineManager(&online);
        gui = qcGUI::Create();
        app = qcClientApp::Create();
        app->display_mode.width = 640;
        app->display_mode.height = 480;
        app->display_mode.safe_left = 32;
        qcScreenBase::SetClientApp(app);
        // The online menu's hosting wires the in-process network: the UDP
        // data port may be held by a program another test runs meanwhile,
        // and the picture would show the notice that says so.
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        m_hadNetwork = settings.Has("network");
        m_network = settings.Get("network", "");
        settings.Set("network", "memory");
    }
    void TearDown() override
    {
        qcScreenBase::SetClientApp(nullptr);
        // The online menu's hosting made a client wiring.
        app->DestroyClient();
        app->Destroy();
        gui->Destroy();
        SetClientOnlineManager(nullptr);
        qsScreenHandOver::Reset();
        GetLocalisedStringRegistry().map = m_texts;
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        if (m_hadNetwork) {
            settings.Set("network", m_network);
        } else {
            settings.Unset("network");
        }
        GuiPicturesTest::TearDown();
    }
    template <typename Screen>
    Screen* Install(u32 slot)
    {
        Screen* screen = Screen::Create();
        screen->p_gui = gui;
        gui->SetScreen(slot, screen);
        gui->history.count = 0;
        gui->history.Add(slot);
        gui->current_screen = screen;
        for (qiWidget* widget : screen->widgets) {
            HideStatus(widget);
        }
        return screen;
    }
    // The sign-in status is the whole program's: it stays out of the
    // pictures.
    static void HideStatus(qiWidget* widget)
    {
        if (auto* title = CastObject<qcTitleWidget>(widget)) {
            title->show_status = false;
        }
    }
    // Frames of the screen's own update, then one drawn: the screen, then
    // the open box.
    platform::PngImage Draw(qiScreen& screen, u32 frames)
    {
        for (u32 i = 0; i < frames; ++i) {
            screen.Update(kStep, 1, 1.0f);
            if (gui->message_box != nullptr) {
                gui->message_box->Update(kStep, 1, 1.0f);
            }
        }
        return Frame([&] {
            screen.Render(kStep, 1, 1.0f);
            if (gui->message_box != nullptr) {
                FlushGameFonts(GetGameFonts());
                gui->message_box->Render(kStep, 1, 1.0f);
            }
            FlushGameFonts(GetGameFonts());
        });
    }
    static void Compare(const platform::PngImage& drawn, const char* name)
    {
        ASSERT_EQ(drawn.argb.size(), 640u * 480u);
        EXPECT_EQ(CompareWithReference(drawn, std::string(QV_SOURCE_DIR) + "/tests/screens/reference/" + name), "");
    }

    tsNetworkOnline online;
    qcGUI* gui = nullptr;
    qcClientApp* app = nullptr;

private:
    FcMap<u32, FcString> m_texts;
    bool m_hadNetwork = false;
    std::string m_network;
    tcClockScope m_clock;
};

TEST_F(NetworkScreenPictures, SessionBrowserWithTwelveSessions)
{
    if (!OpenWithMedia()) {
        return;
    }
    const char* const names[12] = {"VELOCITY", "NIGHT RIDER", "A_NAME_MUCH_TOO_LONG_FOR_THE_LIST", "KESTREL",
                                   "ORBIT", "DUNE", "MARLOWE", "SKYE", "TALON", "QUARTZ", "ZEPHYR", "BRIGHT"};
    for (u32 i = 0; i < 12; ++i) {
        const std::string players = std::to_string(1 + i % 7);
        const char* skills[5] = {"1", "2", "3", "0", "4"};
        std::vector<std::pair<const char*, const char*>> attributes = {{"8", "max_players"},
                                                                        {skills[i % 5], "skill level"}};
        // One host advertises no player count, one a value that overflows.
        if (i == 4) {
            attributes.push_back({"99999999999", "players"});
        } else if (i != 3) {
            attributes.push_back({i % 2 == 0 ? "2" : "5", "players"});
        }
        online.AddResult(names[i], attributes);
    }
    gui->system_link = true;
    gui->race_settings.online = 1;
    qsScreenHandOver::sSearchRequest.auto_join = 0;
    auto* screen = Install<qcSessionBrowserScreen>(qcGUI::kScreenSessionBrowser);
    screen->OnEnter(gui->video_queue);
    online.search_active = false;
    screen->Update(kStep, 1, 1.0f);
    for (u32 i = 0; i < 11; ++i) {
        screen->OnDirection(qcGUI::kDown, 0, nullptr);
    }
    Compare(Draw(*screen, 60), "session_browser.png");
}

TEST_F(NetworkScreenPictures, OnlineMenuRegistering)
{
    if (!OpenWithMedia()) {
        return;
    }
    online.AddPlayer("DRIVER ONE", 0, 5);
    auto* screen = Install<qcOnlineMenuScreen>(qcGUI::kScreenOnlineMenu);
    HideStatus(screen->title_widget);
    screen->OnEnter(gui->video_queue);
    EXPECT_TRUE(screen->HostGame());
    Compare(Draw(*screen, 30), "online_menu_registering.png");
}

TEST_F(NetworkScreenPictures, OptimatchSummaryAndTrackPage)
{
    if (!OpenWithMedia()) {
        return;
    }
    auto* screen = Install<qcOnlineMatchScreen>(qcGUI::kScreenOnlineMatch);
    HideStatus(screen->title_widget);
    screen->OnEnter(gui->video_queue);
    screen->ShowOptiMatchSettings();
    screen->skill = 2;
    screen->players = 3;
    screen->track_choice = 2;
    Compare(Draw(*screen, 30), "optimatch_summary.png");
    screen->EditTrack();
    Compare(Draw(*screen, 1), "optimatch_track.png");
}

TEST_F(NetworkScreenPictures, RebootQuestion)
{
    if (!OpenWithMedia()) {
        return;
    }
    online.error = GetLocalisedStringRegistry().Lookup(FcString("live_err_servers_too_busy"));
    // No wiring to reset: the picture needs no network.
    qcScreenBase::SetClientApp(nullptr);
    auto* screen = Install<qcRebootScreen>(qcGUI::kScreenReboot);
    screen->OnEnter(gui->video_queue);
    ASSERT_TRUE(screen->servers_busy);
    Compare(Draw(*screen, 30), "reboot_question.png");
    gui->SetMessageBox(nullptr);
}

}  // namespace
