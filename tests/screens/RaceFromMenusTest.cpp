// A championship race started from the event list of the running
// application: the AI drives the player's blade (--autopilot), the race
// ends in the front end on the screen that started it, and the result is
// there as a medal.
#include "client/app/qcClientApp.h"
#include "client/app/qsClientLaunchOptions.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "core/time/FcFrameClock.h"
#include "gui/qcGUI.h"
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "screens/progress/qcProgress.h"
#include "screens/race/qcEventSelectScreen.h"
#include "services/sound/FcMusicPlayer.h"
#include "tests/client/ClientAppTestSupport.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixed-step frames a one-lap hot lap, its results and its replay take at
// most.
constexpr u32 kMostFrames = 12000;

class tMenuApp {
public:
    tMenuApp() : m_scratch("race-from-menus"), m_settings(m_scratch.Path()), m_saved(FcFrameClock::Global())
    {
        qsClientLaunchOptions::Get().autopilot = true;
        app = qcClientApp::Create();
        app->arguments = &m_args;
        started = app->Init() && app->GetGUI() != nullptr && app->GetClient() != nullptr;
        if (started) {
            app->GetClient()->video_capture_enabled = true;
            FcFrameClock::Global().StartApplicationClock();
        }
    }
    ~tMenuApp()
    {
        if (app != nullptr) {
            if (started) {
                app->Shutdown();
            }
            app->arguments = nullptr;
            app->Destroy();
        }
        qsClientLaunchOptions::Get().autopilot = false;
        FcMusicPlayer::Get().StopAll();
        FcFrameClock::Global() = m_saved;
    }
    bool Frame()
    {
        if (!app->PumpFrame()) {
            return false;
        }
        app->RunFrame();
        return app->GetClient() != nullptr;
    }

    qcClientApp* app = nullptr;
    bool started = false;

private:
    ScratchFolder m_scratch;
    ScopedAppSettings m_settings;
    FcFrameClock m_saved;
    FcArray<FcString> m_args;
};

TEST(RaceFromMenus, AChampionshipRaceEndsBackOnTheEventListWithItsMedal)
{
    tMenuApp run;
    ASSERT_TRUE(run.started) << run.app->GetFailure().GetChars();
    qcClient* client = run.app->GetClient();
    qcGUI* gui = run.app->GetGUI();
    // The player who joined at the start screen, once the session is in
    // the lobby.
    for (u32 frame = 0; frame < 50 && client->state != qiClientConnection::kStateLobby; ++frame) {
        run.Frame();
    }
    const u8 noId[qsPlayerInfo::kOnlineIdBytes] = {};
    ASSERT_TRUE(client->AddLocalPlayer(true, 0, 0, FcString("Racer"), noId, 0));
    for (u32 frame = 0; frame < 50 && client->local_players[0].kind != qsLocalPlayer::kJoined; ++frame) {
        run.Frame();
    }
    ASSERT_EQ(client->local_players[0].kind, qsLocalPlayer::kJoined);
    // The front end on the championship's event list.
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    ASSERT_NE(qcProgress::GetChampionshipTable().event_count, 0u);
    gui->game_type = 24;
    gui->history = FcArray<u32>();
    gui->history.Add(1);
    gui->PushScreen(20, true);
    if (!run.app->IsFrontEndActive()) {
        run.app->EnterFrontEnd();
    }
    auto* events = CastObject<qcEventSelectScreen>(gui->GetScreen(20));
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(gui->current_screen, events);
    run.Frame();
    // The first event (a hot lap), then its race.
    events->Tape()->ScrollTo(0);
    ASSERT_EQ(events->OnAccept(0, &client->local_players[0]), 0);
    ASSERT_EQ(events->OnAccept(0, &client->local_players[0]), 0);
    EXPECT_TRUE(record.event_in_progress);
    EXPECT_FALSE(run.app->IsFrontEndActive());
    bool raced = false;
    bool aiDrove = false;
    u32 frame = 0;
    for (; frame < kMostFrames && run.Frame(); ++frame) {
        raced = raced || client->state == qiClientConnection::kStateRacing;
        if (const qcClientPlayer* player = client->local_players[0].player) {
            const qcServerPlayer* own = run.app->GetRaceServer()->GetPlayer(player->pid);
            aiDrove = aiDrove || (own != nullptr && own->control_method == qiPlayer::kControlAI);
        }
        if (raced && run.app->IsFrontEndActive()) {
            break;
        }
        // START ends the replay early.
        if (client->state == qiClientConnection::kStateReplay) {
            client->local_players[0].yoke.menu_start.changed = 1;
            client->local_players[0].yoke.menu_start.pressed = 1;
        }
    }
    ASSERT_TRUE(raced);
    ASSERT_TRUE(run.app->IsFrontEndActive()) << "after " << frame << " frames in state " << client->state;
    EXPECT_TRUE(aiDrove);
    EXPECT_EQ(client->state, qiClientConnection::kStateLobby);
    // Back on the screen that started the race, the result entered.
    EXPECT_EQ(gui->GetTopScreen(), 20);
    EXPECT_FALSE(record.event_in_progress);
    EXPECT_TRUE(record.event_attempted[0]);
    EXPECT_GT(record.cup_medals[0][0], 0u);
}

}  // namespace
