// The client application: its frame record, fixed step, the start-up stage
// table and runner, the launch arguments and the race wiring.
#include "ClientAppTestSupport.h"

#include "client/app/qcClientApp.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/session/qcClient.h"
#include "core/time/FcFrameClock.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "gui/qcGUI.h"
#include "server/race/qcServer.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "platform/graphics/RecordingDevice.h"
#include "services/window/FiWindowDevice.h"
#include "services/window/fcWindowDeviceXbox.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace {

FcArray<FcString> Args(std::initializer_list<const char*> texts)
{
    FcArray<FcString> args;
    for (const char* text : texts) {
        args.Add(FcString(text));
    }
    return args;
}

// An application object made and destroyed as the runner would.
struct tApp {
    // Starting the application loads the console's language into the
    // process's text table: put back as it was, so that a later test does
    // not read texts where it expects keys.
    FcMap<u32, FcString> texts = GetLocalisedStringRegistry().map;
    qcClientApp* app = qcClientApp::Create();
    ~tApp()
    {
        if (app != nullptr) {
            app->Destroy();
        }
        GetLocalisedStringRegistry().map = texts;
    }
    qcClientApp* operator->() const { return app; }
};

// The clock is global: each test that ticks it puts it back.
class ScopedClock {
public:
    ScopedClock() : m_saved(FcFrameClock::Global()) {}
    ~ScopedClock() { FcFrameClock::Global() = m_saved; }

private:
    FcFrameClock m_saved;
};

using Event = qcClientApp::sStageEvent;

std::vector<Event> Starts(u32 first, u32 last, int failed = -1)
{
    std::vector<Event> events;
    for (u32 i = first; i <= last; ++i) {
        events.push_back({i, true, static_cast<int>(i) != failed});
    }
    return events;
}

std::vector<Event> Stops(u32 from, u32 downTo, int skipped = -1)
{
    std::vector<Event> events;
    for (u32 i = from + 1; i-- > downTo;) {
        if (static_cast<int>(i) != skipped) {
            events.push_back({i, false, true});
        }
    }
    return events;
}

std::vector<Event> Join(std::vector<Event> a, const std::vector<Event>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(ClientAppFrame, FrameRecordInverse)
{
    struct Case {
        float dt;
        float inverse;
    };
    const Case cases[] = {{0.0f, 3.40282347e38f}, {0.04f, 25.0f}, {0.1f, 10.0f}, {0.02f, 50.0f}};
    for (const Case& c : cases) {
        const FsFrameTime frame = qcClientApp::MakeFrameTime(c.dt);
        EXPECT_EQ(frame.dt, c.dt);
        EXPECT_FLOAT_EQ(frame.inverse_dt, c.inverse) << c.dt;
    }
    EXPECT_EQ(qcClientApp::MakeFrameTime(0.0f).inverse_dt, FLT_MAX);
}

TEST(ClientAppFrame, VideoCaptureMakesEveryFrameAfterTheFirst40Ms)
{
    ScopedClock clock;
    tApp app;
    ASSERT_NE(app.app, nullptr);
    qcClient* client = qcClient::Create();
    ASSERT_NE(client, nullptr);
    client->video_capture_enabled = true;
    app->client = client;
    FcFrameClock& global = FcFrameClock::Global();
    global.fixed_step = 0;
    global.StartApplicationClock();
    std::vector<u32> steps;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(app->PumpFrame());
        steps.push_back(global.application_frame_ms);
    }
    // The first tick measures (and, just started, counts nothing); every
    // later one is the fixed step.
    EXPECT_EQ(steps[0], 0u);
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i], 40u) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(global.application_frame_seconds, 0.04f);
    client->video_capture_enabled = false;
    ASSERT_TRUE(app->PumpFrame());
    EXPECT_EQ(global.fixed_step, 0u);
    app->client = nullptr;
    client->Destroy();
}

TEST(ClientAppStages, TableInRunOrderWithRequiredFlags)
{
    struct Row {
        const char* name;
        bool required;
        bool stops;
    };
    const Row rows[qcClientApp::kStageCount] = {
        {"file system", true, true},       {"storage device", false, true}, {"window device", true, true},
        {"graphics device", false, true},  {"input device", false, true},   {"sound device", false, true},
        {"client", true, true},            {"fonts", true, true},           {"preamble", true, true},
        {"pre caching game data", false, true}, {"resources", true, true},  {"network mode", true, false},
        {"online manager", false, true},
    };
    const qsStartupStage* table = qcClientApp::GetStartupStages();
    for (u32 i = 0; i < qcClientApp::kStageCount; ++i) {
        EXPECT_STREQ(table[i].name, rows[i].name) << i;
        EXPECT_EQ(table[i].required, rows[i].required) << rows[i].name;
        EXPECT_EQ(table[i].stop != nullptr, rows[i].stops) << rows[i].name;
    }
    EXPECT_TRUE(table[6].start == &qcClientApp::CreateClient);
    EXPECT_TRUE(table[6].stop == &qcClientApp::DestroyClient);
}

TEST(ClientAppStages, StartUpRunsEveryStageAndShutdownStopsThemInReverse)
{
    ScratchFolder scratch("client-app-stages");
    ScopedAppSettings settings(scratch.Path());
    tApp app;
    ASSERT_NE(app.app, nullptr);
    const FcArray<FcString> args = Args({});
    app->arguments = &args;
    ASSERT_TRUE(app->Init()) << app->GetFailure().GetChars();
    EXPECT_NE(app->GetClient(), nullptr);
    EXPECT_NE(app->GetRaceServer(), nullptr);
    EXPECT_NE(app->GetGUI(), nullptr);
    // The GUI reads the session's local controller records, handed over
    // with the session.
    EXPECT_EQ(app->GetGUI()->GetInputRecord(0), &app->GetClient()->local_players[0]);
    EXPECT_EQ(app->GetGUI()->GetJoinedLocalPlayers(), app->GetClient()->local_player_count);
    // It reads the session's in-race menu state too: the screens under an
    // open menu (the network cable prompt among them) take no input.
    qcInRaceMenus* menus = app->GetClient()->menus;
    ASSERT_NE(menus, nullptr);
    ASSERT_NE(menus->menu_state, nullptr);
    menus->menu_state->state = qsInGameMenuState::kCablePrompt;
    EXPECT_EQ(app->GetGUI()->GetMenuStateWord(), qsInGameMenuState::kCablePrompt);
    menus->menu_state->state = qsInGameMenuState::kIdle;
    EXPECT_EQ(app->GetGUI()->GetMenuStateWord(), qsInGameMenuState::kIdle);
    EXPECT_TRUE(app->active);
    // The console's window is never windowed, so the chosen mode is set and
    // kept.
    EXPECT_EQ(app->display_mode.width, 640u);
    EXPECT_EQ(app->display_mode.bits_per_pixel, 32u);
    // A long program run draws through the recording backend: a log of every
    // call and vertex would grow without end and stall frames as it grows.
    ASSERT_NE(fcGraphicsDeviceXbox::Instance, nullptr);
    auto* recording = dynamic_cast<platform::RecordingDevice*>(fcGraphicsDeviceXbox::Instance->GetPlatformDevice());
    ASSERT_NE(recording, nullptr);
    const u64 writesBefore = recording->Counters().writes;
    for (int frame = 0; frame < 20 && app->PumpFrame(); ++frame) {
        app->RunFrame();
    }
    EXPECT_GT(recording->Counters().writes, writesBefore);
    EXPECT_TRUE(recording->GetCalls().empty());
    EXPECT_TRUE(recording->GetDrawnVertices().empty());
    app->Shutdown();
    app->arguments = nullptr;
    // No online service here: the online manager starts all the same (system
    // link needs it), and every stop action runs at shutdown.
    const std::vector<Event> expected =
        Join(Starts(0, qcClientApp::kStageCount - 1), Stops(qcClientApp::kStageCount - 1, 0, 11));
    EXPECT_EQ(app->GetStageTrace(), expected);
    EXPECT_EQ(app->GetClient(), nullptr);
    EXPECT_EQ(app->GetRaceServer(), nullptr);
    EXPECT_EQ(GetWindowDevice(), nullptr);
}

TEST(ClientAppStages, FailingClientStageStopsTheStagesBeforeItAndRunFails)
{
    ScratchFolder scratch("client-app-client-fails");
    ScopedAppSettings settings(scratch.Path());
    ScopedClock clock;
    tApp app;
    ASSERT_NE(app.app, nullptr);
    // A network mode above 3 builds no wiring.
    app->network_mode = 4;
    EXPECT_EQ(app->Run(Args({})), -1);
    const std::vector<Event> expected = Join(Starts(0, 6, 6), Stops(5, 0));
    EXPECT_EQ(app->GetStageTrace(), expected);
    EXPECT_NE(std::string(app->GetFailure().GetChars()).find("network mode"), std::string::npos)
        << app->GetFailure().GetChars();
    // No partial wiring is left behind, and the loop never ran.
    EXPECT_EQ(app->GetClient(), nullptr);
    EXPECT_EQ(app->GetRaceServer(), nullptr);
    EXPECT_EQ(app->server_connection, nullptr);
    EXPECT_EQ(app->GetGUI(), nullptr);
    EXPECT_EQ(GetWindowDevice(), nullptr);
}

TEST(ClientAppStages, OnlyAnExactFullscreenArgumentGoesFullScreen)
{
    struct Case {
        std::vector<const char*> args;
        bool windowed;
    };
    const Case cases[] = {
        {{}, true},
        {{"fullscreen"}, false},
        {{"demo", "fullscreen"}, false},
        {{"Fullscreen"}, true},
        {{"FULLSCREEN"}, true},
        {{"fullscreen2"}, true},
        {{"fullscreen "}, true},
        {{"fullscree"}, true},
    };
    for (const Case& c : cases) {
        tApp app;
        ASSERT_NE(app.app, nullptr);
        FcArray<FcString> args;
        for (const char* text : c.args) {
            args.Add(FcString(text));
        }
        app->arguments = &args;
        ASSERT_TRUE(app->StartWindowDevice());
        auto* window = CastObject<fcWindowDeviceXbox>(GetWindowDevice());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowed, c.windowed) << (c.args.empty() ? "(none)" : c.args.back());
        EXPECT_EQ(platform::IsFullScreenRequested(), !c.windowed);
        EXPECT_TRUE(window->IsOpen());
        app->StopWindowDevice();
        EXPECT_EQ(GetWindowDevice(), nullptr);
        app->arguments = nullptr;
    }
    platform::RequestFullScreen(false);
}

TEST(ClientAppWiring, NetworkModeFromTheLaunchArguments)
{
    struct Case {
        std::vector<const char*> args;
        u32 mode;
        const char16_t* session;
    };
    const Case cases[] = {
        {{}, 0, u"Quintavale"},
        {{"server"}, 2, u"Quintavale"},
        {{"server", "Friday night"}, 2, u"Friday night"},
        {{"connect", "server", "X"}, 1, u"Quintavale"},
        {{"server", "X", "connect"}, 2, u"X"},
        {{"demo"}, 3, u"Quintavale"},
        {{"fullscreen", "demo", "connect"}, 3, u"Quintavale"},
        {{"Connect", "SERVER", "demo "}, 0, u"Quintavale"},
    };
    for (const Case& c : cases) {
        tApp app;
        ASSERT_NE(app.app, nullptr);
        FcArray<FcString> args;
        for (const char* text : c.args) {
            args.Add(FcString(text));
        }
        app->arguments = &args;
        EXPECT_TRUE(app->ParseNetworkMode());
        EXPECT_EQ(app->network_mode, c.mode) << (c.args.empty() ? "(none)" : c.args.front());
        EXPECT_TRUE(app->session_name == FcUnicodeString(c.session)) << (c.args.empty() ? "(none)" : c.args.front());
        app->arguments = nullptr;
    }
}

TEST(ClientAppWiring, LocalWiringLinksServerAndClientAndComesDownWhole)
{
    ScopedClock clock;
    tApp app;
    ASSERT_NE(app.app, nullptr);
    ASSERT_TRUE(app->CreateClient());
    qcClient* client = app->GetClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->app, app.app);
    EXPECT_EQ(client->server, app->GetRaceServer());
    EXPECT_EQ(app->server_connection, app->GetRaceServer());
    EXPECT_EQ(client->state, qiClientConnection::kStateStarted);
    EXPECT_EQ(app->GetRaceServer()->GetState(), qcServer::kStateLobby);
    // The first pump connects the session to the local server.
    EXPECT_TRUE(app->PumpFrame());
    EXPECT_EQ(client->state, qiClientConnection::kStateLobby);
    EXPECT_TRUE(client->local_server);
    EXPECT_EQ(app->GetRaceServer()->GetConnection(0), client);

    // Already local: a restart changes nothing.
    EXPECT_TRUE(app->RestartClient());
    EXPECT_EQ(app->GetClient(), client);

    app->DestroyClient();
    EXPECT_EQ(app->GetClient(), nullptr);
    EXPECT_EQ(app->GetRaceServer(), nullptr);
    EXPECT_EQ(app->server_connection, nullptr);
}

TEST(ClientAppWiring, AnEventAskedForAtStartRunsRaceAfterRace)
{
    ScratchFolder scratch("client-app-races");
    ScopedAppSettings settings(scratch.Path());
    ScopedContentVolume content(GeneratedContentFolder());
    ScopedClock clock;
    tApp app;
    ASSERT_NE(app.app, nullptr);
    ASSERT_TRUE(app->CreateClient());
    app->gui = qcGUI::Create();
    ASSERT_NE(app->gui, nullptr);
    qcClient* client = app->GetClient();
    client->video_capture_enabled = true;
    app->gui->race_settings.name = "oval";
    app->gui->race_settings.wanted_players = 2;
    app->gui->race_settings.lap_count = 1;
    client->restart_event = true;
    FcFrameClock::Global().StartApplicationClock();

    // The states the session passes through, each change once.
    std::vector<u32> states;
    u32 races = 0;
    for (u32 frame = 0; frame < 6000 && races < 2 && app->PumpFrame(); ++frame) {
        app->RunFrame();
        if (states.empty() || states.back() != client->state) {
            states.push_back(client->state);
            races += client->state == qiClientConnection::kStateRacing ? 1 : 0;
        }
    }
    ASSERT_EQ(races, 2u) << "the second race never started";
    // Event requested (the lobby is left within the frame that asks),
    // loaded and reported, ready (both written by the local server), racing,
    // finished, the replay of the last race (its intro ends in the frame
    // that starts it; without a front end the replay ends at once), and
    // again from the lobby.
    const std::vector<u32> expected = {3, 5, 7, 8, 9, 10, 3, 5, 7, 8};
    EXPECT_EQ(states, expected);
    // The session's own trace has every change, also those within a frame.
    const std::vector<u32> trace(client->state_trace, client->state_trace + client->state_trace_count);
    const std::vector<u32> firstRace = {3, 4, 5, 6, 7, 8, 9, 6, 10, 2};
    ASSERT_GE(trace.size(), firstRace.size() + 1);
    EXPECT_EQ(std::vector<u32>(trace.begin() + 1, trace.begin() + 1 + firstRace.size()), firstRace);
    EXPECT_EQ(app->GetRaceServer()->GetPlayerCount(), 2u);
    app->gui->Destroy();
    app->gui = nullptr;
    app->DestroyClient();
}

// The launch arguments a console's launcher passes, and nothing else: any
// other word, two network modes or an unusable session name is refused
// with the word named.
TEST(ClientAppWiring, LaunchArgumentsOutsideTheirGrammarAreRefused)
{
    struct Case {
        std::vector<std::string> args;
        const char* refused;  // null: accepted
    };
    const Case cases[] = {
        {{}, nullptr},
        {{"server"}, nullptr},
        {{"server", "Friday night"}, nullptr},
        {{"fullscreen", "server", "X", "fullscreen"}, nullptr},
        {{"server", "fullscreen"}, nullptr},
        {{"connect"}, nullptr},
        {{"demo"}, nullptr},
        {{"bogus-operand"}, "'bogus-operand'"},
        {{"server", "a", "b", "c"}, "'b'"},
        {{"connect", "server", "X"}, "'server'"},
        {{"Connect"}, "'Connect'"},
        {{"server", ""}, "server ''"},
        {{"server", "a session name far too long"}, "server 'a session name far too long'"},
    };
    for (const Case& c : cases) {
        std::string why;
        const bool ok = qcClientApp::CheckLaunchArguments(c.args, why);
        const std::string shown = c.args.empty() ? "(none)" : c.args.front() + "...";
        EXPECT_EQ(ok, c.refused == nullptr) << shown << ": " << why;
        if (c.refused != nullptr) {
            EXPECT_NE(why.find(c.refused), std::string::npos) << why;
        }
    }
}

// Without a graphics device nothing draws, yet every frame counts: a run
// asked for N frames ends after N.
TEST(ClientAppFrame, FramesCountWithoutAGraphicsDevice)
{
    ScopedClock clock;
    qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    const qsClientLaunchOptions saved = options;
    options.frames = 5;
    options.fixed_step = true;
    tApp app;
    ASSERT_NE(app.app, nullptr);
    app->active = true;
    FcFrameClock::Global().StartApplicationClock();
    u32 pumped = 0;
    while (pumped < 100 && app->PumpFrame()) {
        ++pumped;
        if (app->BeginFrame()) {
            app->EndFrame();
        }
    }
    EXPECT_EQ(pumped, 5u);
    options = saved;
}

// An event asked for at start whose track will not load ends the run with
// status 1, the reason said, rather than idle in the lobby.
TEST(ClientAppWiring, ALaunchEventThatCannotStartEndsTheRunWithStatusOne)
{
    ScratchFolder scratch("client-app-no-event");
    ScopedAppSettings settings(scratch.Path());
    ScopedContentVolume content(GeneratedContentFolder());
    ScopedClock clock;
    qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    const qsClientLaunchOptions saved = options;
    options.race_track = "nosuchtrack";
    tApp app;
    ASSERT_NE(app.app, nullptr);
    ASSERT_TRUE(app->CreateClient());
    app->gui = qcGUI::Create();
    ASSERT_NE(app->gui, nullptr);
    qcClient* client = app->GetClient();
    client->video_capture_enabled = true;
    app->gui->race_settings.name = "nosuchtrack";
    client->restart_event = true;
    FcFrameClock::Global().StartApplicationClock();
    testing::internal::CaptureStderr();
    u32 frames = 0;
    for (; frames < 200 && !app->quit_requested && app->PumpFrame(); ++frames) {
        app->RunFrame();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app->quit_requested);
    EXPECT_EQ(app->exit_status, 1);
    EXPECT_LT(frames, 200u);
    EXPECT_NE(said.find("the event cannot start"), std::string::npos) << said;
    EXPECT_NE(said.find("--race nosuchtrack"), std::string::npos) << said;
    app->gui->Destroy();
    app->gui = nullptr;
    app->DestroyClient();
    options = saved;
}

// In the front end an open options menu or online list holds the screens
// back (only the films go on); idle or with a notice they run.
TEST(ClientAppFrame, OpenMenusHoldTheScreensBack)
{
    ScopedClock clock;
    qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    const qsClientLaunchOptions saved = options;
    options.fixed_step = true;
    tApp app;
    ASSERT_NE(app.app, nullptr);
    ASSERT_TRUE(app->CreateClient());
    app->gui = qcGUI::Create();
    ASSERT_NE(app->gui, nullptr);
    app->front_end = true;
    qcClient* client = app->GetClient();
    FcFrameClock::Global().StartApplicationClock();
    ASSERT_TRUE(app->PumpFrame());
    if (client->menus == nullptr) {
        client->menus = new qcInRaceMenus();
    }
    ASSERT_NE(client->menus->menu_state, nullptr);
    qsInGameMenuState& state = *client->menus->menu_state;
    const struct {
        const char* what;
        void (*open)(qsInGameMenuState& state, qcClient& client);
        bool runs;
    } cases[] = {
        {"idle", [](qsInGameMenuState&, qcClient&) {}, true},
        {"a notice", [](qsInGameMenuState& s, qcClient&) {
             s.state = qsInGameMenuState::kNotice;
             s.notice_kind = qsInGameMenuState::kNoticeGameInvite;
             s.notice_timer = qsInGameMenuState::kNoticeSeconds;
         }, true},
        {"the options", [](qsInGameMenuState& s, qcClient& c) { BuildOptionsMenu(s, c, true, true); }, false},
        {"the friends", [](qsInGameMenuState& s, qcClient& c) {
             BuildOptionsMenu(s, c, true, true);
             s.OpenFriendsList(c);
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.open(state, *client);
        const float before = app->gui->update_time;
        ASSERT_TRUE(app->PumpFrame());
        app->RunFrame();
        EXPECT_EQ(app->gui->update_time > before, c.runs);
        state.CloseMenus(true);
        state.Update(*client, 0.0f);
    }
    // The client and the GUI (with the screens it made) go with the test.
    app->DestroyClient();
    app->gui->Destroy();
    app->gui = nullptr;
    options = saved;
}
