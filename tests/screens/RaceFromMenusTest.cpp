// A championship race started from the event list of the running
// application: the AI drives the player's blade (--autopilot), the race
// ends in the front end on the screen that started it, and the result is
// there as a medal.
#include "client/app/qcClientApp.h"
#include "client/app/qsClientLaunchOptions.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "core/memory/FcChunkRegistry.h"
#include "core/memory/FcHeap.h"
#include "core/object/FcClassIterator.h"
#include "core/object/FiClass.h"
#include "core/time/FcFrameClock.h"
#include "gui/qcGUI.h"
#include "server/race/qcServer.h"
#include "screens/base/qcScreenBase.h"
#include "server/race/qcServerPlayer.h"
#include "sim/blade/qcBladeSim.h"
#include "screens/progress/qcProgress.h"
#include "screens/race/qcEventSelectScreen.h"
#include "screens/race/qcRaceSelectScreen.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FcMusicPlayer.h"
#include "tests/client/ClientAppTestSupport.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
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
        m_texts = GetLocalisedStringRegistry().map;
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
        // The screens' shared application pointer would outlive the app:
        // a later test's screens would use it.
        qcScreenBase::SetClientApp(nullptr);
        qsClientLaunchOptions::Get().autopilot = false;
        FcMusicPlayer::Get().StopAll();
        // The start-up loaded the game's texts: later tests see keys.
        GetLocalisedStringRegistry().map = m_texts;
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

    // The player who joined at the start screen, and the front end on the
    // championship's event list; null when either cannot be had.
    qcEventSelectScreen* OnTheEventList();

    std::string Scratch() const { return m_scratch.Path(); }

    qcClientApp* app = nullptr;
    bool started = false;

private:
    ScratchFolder m_scratch;
    ScopedAppSettings m_settings;
    FcFrameClock m_saved;
    decltype(GetLocalisedStringRegistry().map) m_texts;
    FcArray<FcString> m_args;
};

qcEventSelectScreen* tMenuApp::OnTheEventList()
{
    qcClient* client = app->GetClient();
    qcGUI* gui = app->GetGUI();
    for (u32 frame = 0; frame < 50 && client->state != qiClientConnection::kStateLobby; ++frame) {
        Frame();
    }
    const u8 noId[qsPlayerInfo::kOnlineIdBytes] = {};
    if (!client->AddLocalPlayer(true, 0, 0, FcString("Racer"), noId, 0)) {
        return nullptr;
    }
    for (u32 frame = 0; frame < 50 && client->local_players[0].kind != qsLocalPlayer::kJoined; ++frame) {
        Frame();
    }
    if (client->local_players[0].kind != qsLocalPlayer::kJoined || qcProgress::GetChampionshipTable().event_count == 0) {
        return nullptr;
    }
    gui->game_type = 24;
    gui->history = FcArray<u32>();
    gui->history.Add(qcGUI::kScreenMainMenu);
    gui->PushScreen(qcGUI::kScreenEventSelect, true);
    if (!app->IsFrontEndActive()) {
        app->EnterFrontEnd();
    }
    auto* events = CastObject<qcEventSelectScreen>(gui->GetScreen(qcGUI::kScreenEventSelect));
    if (events == nullptr || gui->current_screen != events) {
        return nullptr;
    }
    Frame();
    return events;
}

// Every class's live instances, by name.
std::map<std::string, u32> LiveInstances()
{
    std::map<std::string, u32> live;
    FcClassIterator it;
    for (FiClass* c = it.First(); c != nullptr; c = it.Next()) {
        if (c->GetLiveInstances() != 0) {
            live[c->GetName().GetChars()] = c->GetLiveInstances();
        }
    }
    return live;
}

// Heap blocks but the pools' chunks (pools keep the chunks of their
// highest use).
s64 LiveBlocksOutsidePools()
{
    return FcHeap::Instance().GetLiveBlocks() - FcChunkRegistry::Instance().GetHeldChunks();
}

// The championship's road through the running application, in one run:
// a race from the event list, driven by the AI (--autopilot), ends back on
// the event list with its medal; a quick race on a track folder that holds
// no track leaves the set-up with a notice and runs nothing; races started
// from the event list and left at once for the front end (as the pause
// menu's quit leaves them) leave no objects or heap behind (four races, the
// count starting after the second; QV_MENU_RACES=20 runs the long check).
TEST(RaceFromMenus, TheChampionshipRoad)
{
    tMenuApp run;
    ASSERT_TRUE(run.started) << run.app->GetFailure().GetChars();
    qcClient* client = run.app->GetClient();
    qcGUI* gui = run.app->GetGUI();
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    auto* events = run.OnTheEventList();
    ASSERT_NE(events, nullptr);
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
            aiDrove = aiDrove || (own != nullptr && own->autopilot && own->blade != nullptr &&
                                  (own->blade->ai_flags & qcBladeSim::kAIDrives) != 0);
        }
        if (raced && run.app->IsFrontEndActive()) {
            break;
        }
        // The replay is left early, as the yes of its menu's exit leaves it.
        if (client->state == qiClientConnection::kStateReplay) {
            client->LeavePlayback();
        }
    }
    ASSERT_TRUE(raced);
    ASSERT_TRUE(run.app->IsFrontEndActive()) << "after " << frame << " frames in state " << client->state;
    EXPECT_TRUE(aiDrove);
    EXPECT_EQ(client->state, qiClientConnection::kStateLobby);
    // Back on the screen that started the race, the result entered.
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenEventSelect);
    EXPECT_FALSE(record.event_in_progress);
    EXPECT_TRUE(record.event_attempted[0]);
    EXPECT_GT(record.cup_medals[0][0], 0u);
    // Each unlock announced in turn, dismissed as the pad would.
    u32 notices = 0;
    for (frame = 0; frame < 200 && (events->notice_queue.count != 0 || events->dialog_state != 0); ++frame) {
        if (events->dialog_state == qcEventSelectScreen::kDialogNotice) {
            events->OnMessageBoxDismiss();
            ++notices;
        }
        run.Frame();
    }
    EXPECT_GT(notices, 0u);
    EXPECT_EQ(events->dialog_state, 0);

    // A track that cannot load.
    std::filesystem::create_directories(run.Scratch() + "/z/tracks/broken");
    FiFileVolume* volume = CreateFileVolume("FDiskDeviceXbox");
    ASSERT_NE(volume, nullptr);
    volume->Initialise(FiFileVolume::kLocationCache);
    volume->SetBasePath("");
    ASSERT_NE(FcFileVolumeList::Instance().PushFront(volume), nullptr);
    gui->game_type = 23;
    gui->PushScreen(qcGUI::kScreenRaceSelect, true);
    auto* quick = CastObject<qcRaceSelectScreen>(gui->GetScreen(qcGUI::kScreenRaceSelect));
    ASSERT_NE(quick, nullptr);
    ASSERT_EQ(gui->current_screen, quick);
    qcTapeMenuWidget& tape = *quick->Tape();
    bool found = false;
    for (u32 i = 0; i < tape.GetCount() && !found; ++i) {
        tape.ScrollTo(i);
        found = qcScreenBase::TapeEntryKeyText(*tape.RingEntryFromNewest(tape.selected)) == FcString("broken");
    }
    EXPECT_TRUE(found);
    for (int stage = 0; stage < 3 && found; ++stage) {
        ASSERT_EQ(quick->OnAccept(0, &client->local_players[0]), 0) << stage;
    }
    EXPECT_EQ(quick->dialog_state, 4);
    EXPECT_NE(gui->message_box, nullptr);
    EXPECT_TRUE(run.app->IsFrontEndActive());
    EXPECT_FALSE(quick->event_started);
    EXPECT_EQ(quick->stage, 0u);
    for (frame = 0; frame < 10; ++frame) {
        run.Frame();
    }
    EXPECT_EQ(client->state, qiClientConnection::kStateLobby);
    EXPECT_EQ(gui->GetTopScreen(), qcGUI::kScreenRaceSelect);
    EXPECT_EQ(FcFileVolumeList::Instance().PopFront(), volume);
    volume->Destroy();
    quick->CloseMessageBox();
    gui->PopScreen(true);
    run.Frame();
    ASSERT_EQ(gui->current_screen, events);

    // Races left at once.
    const char* asked = std::getenv("QV_MENU_RACES");
    const u32 total = asked != nullptr && std::atoi(asked) > 4 ? static_cast<u32>(std::atoi(asked)) : 4;
    const u32 counted = total > 8 ? 4 : 2;
    std::map<std::string, u32> before;
    s64 heapBefore = 0;
    for (u32 races = 0; races < total; ++races) {
        // The counts start once a few races have made what stays for good.
        if (races == counted) {
            before = LiveInstances();
            heapBefore = LiveBlocksOutsidePools();
        }
        events->menu_level = qcEventSelectScreen::kRaceList;
        events->BuildRaceList(0);
        ASSERT_EQ(events->OnAccept(0, &client->local_players[0]), 0) << races;
        for (frame = 0; frame < 2000 && client->state != qiClientConnection::kStateRacing; ++frame) {
            ASSERT_TRUE(run.Frame());
        }
        ASSERT_EQ(client->state, qiClientConnection::kStateRacing) << races;
        client->server->LeaveRace(client->own_connection);
        for (frame = 0; frame < 2000 && !run.app->IsFrontEndActive(); ++frame) {
            ASSERT_TRUE(run.Frame());
        }
        ASSERT_TRUE(run.app->IsFrontEndActive()) << races;
        run.Frame();
        ASSERT_EQ(gui->current_screen, events);
    }
    const std::map<std::string, u32> after = LiveInstances();
    for (const auto& [name, count] : after) {
        const auto kept = before.find(name);
        EXPECT_LE(count, kept != before.end() ? kept->second : 0u) << name;
    }
    EXPECT_LE(LiveBlocksOutsidePools(), heapBefore);
}

}  // namespace
