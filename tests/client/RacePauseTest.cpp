// Pausing from START, and a controller pulled out during a race: the
// prompt with its number, the pause for its player, every yoke neutral,
// and the controller back in its slot when plugged in again.
#include "HudTestSupport.h"
#include "QuietServerConnection.h"
#include "ScriptedPadsSupport.h"

#include "blades/qcBladeProxy.h"
#include "client/input/qcInput.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "client/session/qsOverlayPlan.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "gui/qcGUI.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsGameFonts.h"
#include "platform/input/ScriptedPadCalls.h"
#include "server/race/qiPlayer.h"
#include "services/device/TcDeviceHolder.h"
#include "services/input/FiInputDevice.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/tsIdleProgressDatabase.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

FsInputControlState Pressed()
{
    FsInputControlState press;
    press.changed = 1;
    press.pressed = 1;
    press.value = 1.0f;
    return press;
}

// A started client whose local slots 0 and 1 hold players 4 and 6.
struct tPauseSession {
    qcClient* client = qcClient::Create();
    tQuietServerConnection server;
    tPauseSession()
    {
        client->server = &server;
        client->Start(nullptr);
        client->ConnectToServer(0);
    }
    ~tPauseSession()
    {
        client->server = nullptr;
        client->Stop();
        client->Destroy();
    }
    qcClient* operator->() const { return client; }
    void Join(u8 local, u8 player)
    {
        ASSERT_TRUE(client->AddLocalPlayer(true, local, local, "Pilot", nullptr, 1));
        qsPlayerInfo info;
        info.name = "Pilot";
        client->PlayerAdded(client->own_connection, local, player, local, info, 0, qiPlayer::kStateRacing);
        ASSERT_NE(client->local_players[local].player, nullptr);
    }
};

}  // namespace

// Each START press asks the server to toggle the pause for the player who
// pressed it; of two in one frame the later slot's is sent.
TEST(RacePause, StartAsksTheServerToTogglePauseForThePresser)
{
    tPauseSession session;
    session.Join(0, 4);
    session.Join(1, 6);
    struct sCase {
        u32 state;
        bool start0;
        bool start1;
        bool spectator1;
        u32 pauses;
        u8 player;
    };
    const sCase cases[] = {
        {qcClient::kStateRacing, true, false, false, 1, 4},
        {qcClient::kStateRacing, true, true, false, 1, 6},   // the later slot wins
        {qcClient::kStateFinished, false, true, false, 1, 6},
        {qcClient::kStateRacing, true, true, true, 1, 4},    // a spectator cannot pause
        {qcClient::kStateRacing, false, false, false, 0, 255},
        {qcClient::kStateIntro, true, false, false, 0, 255},
        {qcClient::kStateReady, true, false, false, 0, 255},
    };
    for (const sCase& c : cases) {
        session.server.pauses = 0;
        session.server.pause_player = 255;
        session->state = c.state;
        session->local_players[0].yoke.menu_start = c.start0 ? Pressed() : FsInputControlState{};
        session->local_players[1].yoke.menu_start = c.start1 ? Pressed() : FsInputControlState{};
        session->local_players[1].player->state = c.spectator1 ? qiPlayer::kStateSpectator : qiPlayer::kStateRacing;
        session->HandlePauseInput();
        EXPECT_EQ(session.server.pauses, c.pauses) << c.state << c.start0 << c.start1;
        EXPECT_EQ(session.server.pause_player, c.player) << c.state << c.start0 << c.start1;
    }
    // A held button is no new press.
    session.server.pauses = 0;
    session->state = qcClient::kStateRacing;
    session->local_players[0].yoke.menu_start.changed = 0;
    session->local_players[1].yoke.menu_start = {};
    session->HandlePauseInput();
    EXPECT_EQ(session.server.pauses, 0u);
}

// The server's answer pauses the session: the game's time stops and the
// picture is drawn with a frozen frame; the answer to the second START
// resumes both.
TEST(RacePause, ThePausedSessionStopsItsTimeUntilResumed)
{
    tPauseSession session;
    session.Join(0, 4);
    session->state = qcClient::kStateRacing;
    const FsFrameTime real{0.02f, 50.0f};
    EXPECT_FLOAT_EQ(session->GetFrameTime(real).dt, 0.02f);
    session->SetPaused(true, 4);
    EXPECT_TRUE(session->paused);
    EXPECT_EQ(session->pausing_player, 4u);
    const FsFrameTime frozen = session->GetFrameTime(real);
    EXPECT_FLOAT_EQ(frozen.dt, 0.0f);
    EXPECT_EQ(frozen.inverse_dt, FLT_MAX);
    // Nothing of the race over the frozen picture; the prompt still.
    int loadedTrack = 0;
    session->p_track = reinterpret_cast<qcClientTrack*>(&loadedTrack);
    EXPECT_EQ(qsOverlayPlan::Choose(*session.client, false).hud_slots, 0u);
    EXPECT_TRUE(qsOverlayPlan::Choose(*session.client, true).controller_prompt);
    session->p_track = nullptr;
    session->SetPaused(false, 4);
    EXPECT_FALSE(session->paused);
    EXPECT_FLOAT_EQ(session->GetFrameTime(real).dt, 0.02f);
}

namespace {

// Scripted pads on ports 0 and 1 behind the console's input device, and a
// session whose slots took them.
class ControllerChanges : public ::testing::Test, protected tcScriptedPadsBase {
protected:
    void SetUp() override
    {
        // The prompt is wrapped with the game's font.
        ASSERT_TRUE(PlugPads());
        Frame();
        ASSERT_NE(m_session->input, nullptr);
        ASSERT_NE(m_session->local_players[0].controller, nullptr);
        ASSERT_NE(m_session->local_players[1].controller, nullptr);
        m_session.Join(0, 4);
        m_session.Join(1, 6);
        m_session->state = qcClient::kStateRacing;
    }
    void TearDown() override { UnplugPads(); }
    // One frame of the pads and the session's controller handling.
    void Frame()
    {
        m_device->Update();
        m_session->HandleControllerChanges();
    }

    tPauseSession m_session;
};

}  // namespace

TEST_F(ControllerChanges, APulledPadPausesForItsPlayerAndPromptsWithItsNumber)
{
    qiInputController* const kept = m_session->local_players[0].controller;
    m_pads.Remove(1, 1);
    Frame();
    EXPECT_EQ(m_session->local_players[1].controller, nullptr);
    EXPECT_EQ(m_session->local_players[0].controller, kept);
    EXPECT_EQ(m_session->port_map.GetCount(), 1u);
    EXPECT_STREQ(m_session->prompt_title.GetChars(), "Controller 2 removed");
    EXPECT_STREQ(m_session->prompt_message.GetChars(),
                 "Please reconnect the controller to controller port 2 and press START to continue.");
    EXPECT_GE(m_session->prompt_lines.count, 2u);  // wrapped at 280 pixels
    EXPECT_EQ(m_session.server.pauses, 1u);
    EXPECT_EQ(m_session.server.pause_player, 6u);
    // Frames go by while the server's answer is awaited: asked once.
    Frame();
    Frame();
    EXPECT_EQ(m_session.server.pauses, 1u);

    // While it is missing every yoke is neutral, the other player's too.
    m_pads.SetState(4, 0, [] {
        platform::PadState s;
        s.packet = 1;
        s.analog[platform::kPadA] = 255;
        s.sticks[platform::kPadLeftX] = 32767;
        return s;
    }());
    Frame();
    Frame();
    m_session->Update({0.02f, 50.0f}, {0.02f, 50.0f});
    for (const qsLocalPlayer& slot : m_session->local_players) {
        EXPECT_EQ(slot.yoke, qcYoke{});
    }

    // Plugged in again: a new controller, back in the same slot.
    m_pads.Insert(7, 1);
    for (u32 i = 0; i < 3; ++i) {
        Frame();
    }
    EXPECT_NE(m_session->local_players[1].controller, nullptr);
    EXPECT_EQ(m_session->local_players[1].kind, qsLocalPlayer::kJoined);
    EXPECT_EQ(m_session->port_map.GetCount(), 0u);
    EXPECT_EQ(m_session->prompt_lines.count, 0u);
    EXPECT_EQ(m_session->local_players[0].controller, kept);
}

TEST_F(ControllerChanges, OutsideARaceThePromptStopsAfterThePortNumber)
{
    m_session->state = qcClient::kStateLobby;
    m_pads.Remove(1, 0);
    Frame();
    EXPECT_STREQ(m_session->prompt_title.GetChars(), "Controller 1 removed");
    EXPECT_STREQ(m_session->prompt_message.GetChars(), "Please reconnect the controller to controller port 1.");
    // No race: nothing to pause.
    EXPECT_EQ(m_session.server.pauses, 0u);
}

namespace {

// The pause menu's and the popup's answers from the first player's yoke.
class PauseMenu : public ControllerChanges {
protected:
    void SetUp() override
    {
        ControllerChanges::SetUp();
        m_session->menus = new (std::nothrow) qcInRaceMenus();
        ASSERT_NE(m_session->menus, nullptr);
        ASSERT_NE(m_session->menus->pause_menu, nullptr);
        ASSERT_NE(m_session->menus->confirm_menu, nullptr);
        m_session->SetPaused(true, 4);
    }
    // One frame in which the first player presses a button (and nothing
    // else is held).
    void Press(FsInputControlState qcYoke::*button)
    {
        for (qsLocalPlayer& slot : m_session->local_players) {
            slot.yoke.Reset();
        }
        m_session->local_players[0].yoke.*button = Pressed();
        if (m_session->menus->confirm_menu->value1 != 0) {
            m_session->HandleQuitConfirm();
        } else {
            m_session->HandlePauseInput();
        }
    }
    std::vector<std::string> Items(const qsPopupMenu& popup)
    {
        std::vector<std::string> labels;
        for (const qsOverlayMenuItem& item : popup.menu->items) {
            labels.emplace_back(item.label.GetChars());
        }
        return labels;
    }
};

}  // namespace

TEST_F(PauseMenu, ThePausingPlayersMenuOffersOptionsRestartAndQuit)
{
    ASSERT_NE(m_session->menus->pause_menu->menu, nullptr);
    EXPECT_EQ(m_session->menus->pause_menu->value1, 1u);
    EXPECT_EQ(m_session->menus->pause_menu->value2, 0u);  // local slot of player 4
    EXPECT_EQ(Items(*m_session->menus->pause_menu), (std::vector<std::string>{"Options", "Restart race", "Quit game"}));
    // Two local players: the title says whose menu it is.
    EXPECT_STREQ(m_session->menus->pause_menu->menu->title.GetChars(), "Paused ( Pilot )");
    // Drawn over the frozen race, unless a controller is missing.
    int loadedTrack = 0;
    m_session->p_track = reinterpret_cast<qcClientTrack*>(&loadedTrack);
    EXPECT_TRUE(qsOverlayPlan::Choose(*m_session.client, false).in_race_menus);
    EXPECT_FALSE(qsOverlayPlan::Choose(*m_session.client, true).in_race_menus);
    m_session->p_track = nullptr;
    // The race resumes: hidden.
    m_session->SetPaused(false, 4);
    EXPECT_EQ(m_session->menus->pause_menu->value1, 0u);
}

TEST_F(PauseMenu, BOrResumeAsksTheServerToResumeForThePausingPlayer)
{
    struct sCase {
        u32 selected;
        FsInputControlState qcYoke::*button;
        u32 pauses;
    };
    const sCase cases[] = {
        {0, &qcYoke::menu_b, 1},  // B resumes whatever is selected
        {2, &qcYoke::menu_b, 1},
        {0, &qcYoke::menu_a, 0},  // the options open instead
        {0, &qcYoke::menu_start, 1},  // START toggles the pause itself
        {0, &qcYoke::dpad_left, 0},
    };
    for (const sCase& c : cases) {
        m_session.server.pauses = 0;
        m_session.server.pause_player = 255;
        m_session->menus->pause_menu->menu->selected = c.selected;
        Press(c.button);
        EXPECT_EQ(m_session.server.pauses, c.pauses) << c.selected;
        if (c.pauses != 0) {
            EXPECT_EQ(m_session.server.pause_player, 4u);
        }
        EXPECT_EQ(m_session->menus->confirm_menu->value1, 0u);
        // The options close again with B.
        if (m_session->menus->menu_state->state == qsInGameMenuState::kOptions) {
            m_session->menus->menu_state->CloseMenus(true);
            m_session->menus->menu_state->Update(*m_session.client, 0.0f);
        }
    }
}

TEST_F(PauseMenu, RestartAndQuitAskFirstAndNoTakesThePlayerBack)
{
    // Restart, then no: nothing left, the pause menu is back.
    m_session->menus->pause_menu->menu->selected = 1;
    Press(&qcYoke::menu_a);
    ASSERT_EQ(m_session->menus->confirm_menu->value1, 1u);
    EXPECT_TRUE(m_session->menus->restart_asked);
    EXPECT_EQ(Items(*m_session->menus->confirm_menu),
              (std::vector<std::string>{"This race will be lost.", "No", "Yes"}));
    EXPECT_STREQ(m_session->menus->confirm_menu->menu->title.GetChars(), "Are you sure?");
    // The selection starts on "No".
    EXPECT_EQ(m_session->menus->confirm_menu->menu->selected, 1u);
    Press(&qcYoke::menu_a);
    EXPECT_EQ(m_session->menus->confirm_menu->value1, 0u);
    EXPECT_FALSE(m_session->menus->restart_asked);
    EXPECT_EQ(m_session.server.left, 0u);
    EXPECT_EQ(m_session->menus->pause_menu->value1, 1u);
    // B on the popup is no as well.
    Press(&qcYoke::menu_a);
    ASSERT_EQ(m_session->menus->confirm_menu->value1, 1u);
    Press(&qcYoke::menu_b);
    EXPECT_EQ(m_session->menus->confirm_menu->value1, 0u);
    EXPECT_EQ(m_session.server.left, 0u);

    // Restart, then yes: the race is left and the event asked for again.
    m_session->restart_event = false;
    m_session->menus->pause_menu->menu->selected = 1;
    Press(&qcYoke::menu_a);
    m_session->menus->confirm_menu->menu->selected = 2;
    Press(&qcYoke::menu_a);
    EXPECT_EQ(m_session.server.left, 1u);
    EXPECT_TRUE(m_session->restart_event);
    EXPECT_EQ(m_session->menus->confirm_menu->menu, nullptr);
    EXPECT_EQ(m_session->menus->pause_menu->value1, 0u);

    // Quit without an application to end: the race is left too.
    m_session->SetPaused(true, 4);
    m_session->restart_event = false;
    m_session->menus->pause_menu->menu->selected = 2;
    Press(&qcYoke::menu_a);
    EXPECT_FALSE(m_session->menus->restart_asked);
    m_session->menus->confirm_menu->menu->selected = 2;
    Press(&qcYoke::menu_a);
    EXPECT_EQ(m_session.server.left, 2u);
    EXPECT_FALSE(m_session->restart_event);
}

namespace {

// An application with a front end: it counts the quits asked of it.
class tcFrontEndApp final : public qiClientApplication {
public:
    tcFrontEndApp() : m_gui(qcGUI::Create()) {}
    ~tcFrontEndApp() override
    {
        if (m_gui != nullptr) {
            m_gui->Destroy();
        }
    }
    tcFrontEndApp(const tcFrontEndApp&) = delete;
    tcFrontEndApp& operator=(const tcFrontEndApp&) = delete;
    qcGUI* GetGUI() const override { return m_gui; }
    bool IsFrontEndActive() const override { return false; }
    void LeaveFrontEnd() override {}
    const qsDisplayMode& GetDisplayMode() const override { return m_mode; }
    bool HasRemoteConsoles() const override { return false; }
    bool HostsRaceServer() const override { return true; }
    void RequestQuit() override { ++quits; }
    void OnLastRaceReplay(qcClient&) override {}
    u32 quits = 0;

private:
    qcGUI* m_gui;
    qsDisplayMode m_mode;
};

}  // namespace

TEST_F(PauseMenu, QuitLeavesARaceOfTheMenusForTheFrontEnd)
{
    tcFrontEndApp app;
    m_session->app = &app;
    // A race the menus started: the race is left, the program goes on.
    m_session->restart_event = false;
    m_session->menus->pause_menu->menu->selected = 2;
    Press(&qcYoke::menu_a);
    m_session->menus->confirm_menu->menu->selected = 2;
    Press(&qcYoke::menu_a);
    EXPECT_EQ(m_session.server.left, 1u);
    EXPECT_EQ(app.quits, 0u);
    EXPECT_FALSE(m_session->restart_event);
    // A launch race (asked for again and again) has no front end: the
    // program ends.
    m_session->SetPaused(true, 4);
    m_session->restart_event = true;
    m_session->menus->pause_menu->menu->selected = 2;
    Press(&qcYoke::menu_a);
    m_session->menus->confirm_menu->menu->selected = 2;
    Press(&qcYoke::menu_a);
    EXPECT_EQ(app.quits, 1u);
    EXPECT_EQ(m_session.server.left, 1u);
    // The restart of a race the menus started asks for it once; a launch
    // race's restart keeps asking as before.
    for (const bool launch : {false, true}) {
        m_session->SetPaused(true, 4);
        m_session->restart_event = launch;
        m_session->restart_once = false;
        m_session->menus->pause_menu->menu->selected = 1;
        Press(&qcYoke::menu_a);
        m_session->menus->confirm_menu->menu->selected = 2;
        Press(&qcYoke::menu_a);
        EXPECT_TRUE(m_session->restart_event) << launch;
        EXPECT_EQ(m_session->restart_once, !launch);
    }
    m_session->restart_once = false;
    m_session->app = nullptr;
}

// Whoever quits a race from the pause menu retires before the race is
// left, in a time trial as in a quick race or a championship event: the
// first player's retirement ends the race with the results that carry the
// laps driven into the track's records. Another player's leaves the race
// running: the console asks for the results itself before leaving.
TEST_F(PauseMenu, QuittingAnyRaceRetiresItsPlayerBeforeLeaving)
{
    tcFrontEndApp app;
    m_session->app = &app;
    m_session->restart_event = false;
    struct sCase {
        u8 time_trial;
        bool restart;
        bool results_in;
        u32 ends;
    };
    const sCase cases[] = {
        {0, false, false, 1}, {1, false, false, 1}, {0, true, false, 1}, {0, false, true, 0},
    };
    for (const sCase& c : cases) {
        m_session.server.retires = 0;
        m_session.server.retire_player = 255;
        m_session.server.left = 0;
        m_session.server.ends = 0;
        m_session->settings.time_trial = c.time_trial;
        m_session->local_server = true;
        m_session->end_sent = false;
        m_session->race_over = c.results_in;
        m_session->SetPaused(true, 4);
        m_session->menus->pause_menu->menu->selected = c.restart ? 1 : 2;
        Press(&qcYoke::menu_a);
        m_session->menus->confirm_menu->menu->selected = 2;
        Press(&qcYoke::menu_a);
        const std::string what = "time trial " + std::to_string(c.time_trial) + " restart " +
                                 std::to_string(c.restart) + " results in " + std::to_string(c.results_in);
        EXPECT_EQ(m_session.server.left, 1u) << what;
        EXPECT_EQ(m_session.server.retires, 1u) << what;
        EXPECT_EQ(m_session.server.retires_at_leave, 1u) << what;
        EXPECT_EQ(m_session.server.retire_player, 4u) << what;
        EXPECT_EQ(m_session.server.ends, c.ends) << what;
        m_session->restart_event = false;
        m_session->restart_once = false;
    }
    m_session->local_server = false;
    m_session->race_over = false;
    m_session->settings.time_trial = 0;
    m_session->app = nullptr;
}

namespace {

// Settings whose vibration option can be switched off for every port.
class tVibrationSwitch final : public tsIdleProgressDatabase {
public:
    bool IsVibrationOn(u32) const override { return on; }
    bool on = true;
};

// The racing session of ControllerChanges whose first player drives a blade
// with its engine turning: enough for its pad to rumble.
class SessionRumble : public ControllerChanges {
protected:
    void SetUp() override
    {
        ControllerChanges::SetUp();
        m_proxy = qcBladeProxy::Create();
        ASSERT_NE(m_proxy, nullptr);
        m_proxy->display_state.rpm = 1.0f;
        m_session->local_players[0].player->proxy = m_proxy;
        SetProgressDatabase(&m_settings);
    }
    void TearDown() override
    {
        SetProgressDatabase(nullptr);
        // A player the session drops takes its blade with it.
        if (qcClientPlayer* player = m_session->local_players[0].player) {
            player->proxy = nullptr;
            m_proxy->Destroy();
        }
        ControllerChanges::TearDown();
    }
    // One session frame, then the device's poll that sends the motors'
    // speeds to the pads; the last speeds port 0 was sent.
    std::pair<u16, u16> FrameMotors()
    {
        m_session->Update({0.02f, 50.0f}, {0.02f, 50.0f});
        m_device->Update();
        std::pair<u16, u16> last{0, 0};
        for (const platform::ScriptedPadCalls::SentRumble& sent : m_pads.GetSentRumbles()) {
            if (sent.port == 0) {
                last = {sent.left, sent.right};
            }
        }
        return last;
    }
    bool Rumbles()
    {
        const std::pair<u16, u16> motors = FrameMotors();
        return motors.first != 0 || motors.second != 0;
    }

    qcBladeProxy* m_proxy = nullptr;
    tVibrationSwitch m_settings;
};

}  // namespace

// The pad repeats the last speeds it was sent: whatever stops the blade's
// rumble must send zero, or the pad goes on shaking through the pause, the
// replay, the front end and with vibration switched off.
TEST_F(SessionRumble, EveryWayOutOfTheRaceStopsThePadsMotors)
{
    ASSERT_TRUE(Rumbles());
    m_session->paused = true;
    EXPECT_FALSE(Rumbles()) << "paused";
    m_session->paused = false;
    ASSERT_TRUE(Rumbles());
    // The replay shows the race over: no blade of this player to feel.
    m_session->state = qcClient::kStateReplay;
    m_session->replay_left = true;
    m_session->local_players[0].player->state = qiPlayer::kStateRaceOver;
    EXPECT_FALSE(Rumbles()) << "replay";
    m_session->state = qcClient::kStateRacing;
    m_session->local_players[0].player->state = qiPlayer::kStateRacing;
    ASSERT_TRUE(Rumbles());
    m_settings.on = false;
    EXPECT_FALSE(Rumbles()) << "vibration off";
    m_settings.on = true;
    ASSERT_TRUE(Rumbles());
    // A slot the server has not given a player of its own feels nothing.
    m_session->local_players[0].kind = qsLocalPlayer::kControllerBound;
    EXPECT_FALSE(Rumbles()) << "slot not joined";
    m_session->local_players[0].kind = qsLocalPlayer::kJoined;
    ASSERT_TRUE(Rumbles());
    // The front end runs no session frames: the motors stop on the way.
    m_session->ResetToFrontEnd();
    m_device->Update();
    ASSERT_FALSE(m_pads.GetSentRumbles().empty());
    EXPECT_EQ(m_pads.GetSentRumbles().back().left, 0u);
    EXPECT_EQ(m_pads.GetSentRumbles().back().right, 0u);
}

// What a racing frame sends and shakes, by the pause and the popup: a
// paused race stands still; over a network the race goes on while this
// console's pause menu is open, but the yokes that move the menu neither
// steer its blades nor shake its pads; and while the are-you-sure popup is
// up its answer comes first and nothing of the race follows it.
TEST_F(SessionRumble, APausedConsoleOrAnOpenConfirmationSendsNoYokeAndNoRumble)
{
    m_session->menus = new (std::nothrow) qcInRaceMenus();
    ASSERT_NE(m_session->menus, nullptr);
    struct sCase {
        const char* what;
        u8 online;
        bool paused;
        bool confirm;
        bool driven;
    };
    const sCase cases[] = {
        {"racing", 0, false, false, true},
        {"paused", 0, true, false, false},
        {"network racing", 1, false, false, true},
        {"network paused", 1, true, false, false},
        {"confirmation", 0, false, true, false},
        {"network confirmation", 1, false, true, false},
    };
    for (const sCase& c : cases) {
        m_session->settings.online = c.online;
        m_session->paused = c.paused;
        if (c.confirm) {
            m_session->OpenQuitConfirm(0, "ingame_no_return");
            ASSERT_TRUE(m_session->menus->IsConfirmShown()) << c.what;
        }
        m_session.server.inputs = 0;
        EXPECT_EQ(Rumbles(), c.driven) << c.what;
        EXPECT_EQ(m_session.server.inputs, c.driven ? 1u : 0u) << c.what;
        if (c.confirm) {
            DestroyPopupMenu(*m_session->menus->confirm_menu);
            m_session->menus->confirm_menu->value1 = 0;
        }
    }
    m_session->settings.online = 0;
    m_session->paused = false;
}

// In a network race the player who quits asks the server to make it ready
// (an online server turns that into a spectator until the race is over;
// the lobby then has it ready for the next race). The console stays in the
// race while another of its players still races.
TEST_F(PauseMenu, QuittingANetworkRaceAsksForTheReadyStateAndWaitsForTheOtherLocalPlayer)
{
    m_session->settings.online = 1;
    m_session->menus->pause_menu->menu->selected = 2;
    Press(&qcYoke::menu_a);
    m_session->menus->confirm_menu->menu->selected = 2;
    Press(&qcYoke::menu_a);
    EXPECT_EQ(m_session.server.retire_player, 4u);
    EXPECT_EQ(m_session.server.player_states, (std::vector<std::pair<u8, s32>>{{4, qiPlayer::kStateReady}}));
    EXPECT_EQ(m_session->local_players[0].player->state, qiPlayer::kStateSpectator);
    EXPECT_EQ(m_session.server.left, 0u);
    m_session->settings.online = 0;
}

// What a pulled-out pad leaves behind, by the session's state: in the
// saved replay only the controller holding the menus is waited for (the
// replay paused on its full panel, play selected); in the replay of the race
// just run a player's controller is waited for the same way; during the race
// the pause that follows is the missing controller's to answer.
TEST_F(ControllerChanges, APulledPadIsWaitedForByState)
{
    struct sCase {
        const char* what;
        u32 state;
        bool locked;  // the menus' locked record is the pulled pad's slot
        u8 keep;      // the panel was to stay minimised
        bool waited;
    };
    const sCase cases[] = {
        {"saved replay, the menus' controller", qcClient::kStateSavedReplay, true, 0, true},
        {"saved replay, another controller", qcClient::kStateSavedReplay, false, 0, false},
        {"replay of the race", qcClient::kStateReplay, false, 0, true},
        {"replay of the race, kept minimised", qcClient::kStateReplay, false, 1, true},
        {"race", qcClient::kStateRacing, false, 0, true},
    };
    tcFrontEndApp app;
    m_session->app = &app;
    m_session->menus = new (std::nothrow) qcInRaceMenus();
    ASSERT_NE(m_session->menus, nullptr);
    qsLocalPlayer& pulled = m_session->local_players[1];
    u32 update = 1;
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_session->state = c.state;
        m_session->replay_panel.paused = 0;
        m_session->replay_panel.minimised = 1;
        m_session->replay_panel.keep_minimised = c.keep;
        m_session->replay_panel.selected = static_cast<s32>(qsReplayOverlay::kFastForward);
        m_session->menus->pause_menu->value2 = 0;
        m_session->menus->menu_state->owner_port = 0;
        app.GetGUI()->locked_record = c.locked ? &pulled : &m_session->local_players[0];
        m_pads.Remove(update, 1);
        Frame();
        EXPECT_EQ(pulled.controller, nullptr);
        EXPECT_EQ(m_session->port_map.GetCount(), c.waited ? 1u : 0u);
        EXPECT_EQ(pulled.kind, c.waited ? qsLocalPlayer::kJoined : qsLocalPlayer::kFree);
        if (c.state != qcClient::kStateRacing) {
            EXPECT_EQ(m_session->replay_panel.paused, c.waited ? 1u : 0u);
            EXPECT_EQ(m_session->replay_panel.minimised, c.waited && c.keep == 0 ? 0u : 1u);
            EXPECT_EQ(m_session->replay_panel.keep_minimised, c.waited ? 0u : c.keep);
            EXPECT_EQ(m_session->replay_panel.selected,
                      static_cast<s32>(c.waited ? qsReplayOverlay::kPlayPause : qsReplayOverlay::kFastForward));
        }
        if (c.waited) {
            EXPECT_EQ(m_session->menus->pause_menu->value2, 1u);
            EXPECT_EQ(m_session->menus->menu_state->owner_port, 1u);
        }
        // Back in its port: the waiting slot takes it again, a freed one
        // is bound to it as the first free slot.
        m_session->state = qcClient::kStateLobby;
        m_pads.Insert(update + 1, 1);
        for (u32 i = 0; i < 3; ++i) {
            Frame();
        }
        EXPECT_NE(pulled.controller, nullptr);
        EXPECT_EQ(m_session->port_map.GetCount(), 0u);
        EXPECT_EQ(pulled.kind, c.waited ? qsLocalPlayer::kJoined : qsLocalPlayer::kControllerBound);
        pulled.kind = qsLocalPlayer::kJoined;
        update += 4;
    }
    app.GetGUI()->locked_record = nullptr;
    m_session->app = nullptr;
}

// From the intro to the results the field is set: a pad plugged in then is
// bound to a free slot only once the session is back in the lobby.
TEST_F(ControllerChanges, ANewPadWaitsForTheLobbyToBeBound)
{
    qsLocalPlayer& free = m_session->local_players[2];
    ASSERT_EQ(free.kind, qsLocalPlayer::kFree);
    m_pads.Insert(1, 2);
    for (const u32 state : {qcClient::kStateIntro, qcClient::kStateReady, qcClient::kStateRacing,
                            qcClient::kStateFinished}) {
        m_session->state = state;
        Frame();
        EXPECT_EQ(free.controller, nullptr) << state;
        EXPECT_EQ(free.kind, qsLocalPlayer::kFree) << state;
    }
    m_session->state = qcClient::kStateLobby;
    Frame();
    EXPECT_NE(free.controller, nullptr);
    EXPECT_EQ(free.kind, qsLocalPlayer::kControllerBound);
}
