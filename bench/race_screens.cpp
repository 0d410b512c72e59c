// The race set-up screens: a frame of the single-player select screen (the
// three previews, the floor and the post-processing, then the widgets) on
// the headless device at 640 x 480, the event list of 128 events, and the
// time from the accepted race entry to the race's first frame.
#include "bench/support/BenchDevice.h"
#include "bench/support/ChainedChampionship.h"
#include "bench/support/ContentDiscVolume.h"
#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "core/maths/FcTransform.h"
#include "core/time/FcFrameClock.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "screens/progress/qcProgress.h"
#include "screens/race/qcEventSelectScreen.h"
#include "screens/race/qcSingleplayerSelectScreen.h"
#include "server/race/qiServerConnection.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

// Times three stages of getting into a race: a drawn frame of the select screen, a rebuild of the
// event list, and the step from an accepted entry to racing. The first two build a GUI by hand and
// drive one screen directly, while the last runs the whole application and pumps its frames until
// the client reaches the state it waits for. Application-wide pointers and the shared progress
// tables are set up before use and put back afterwards, so that the benchmarks do not affect one
// another.
void BM_SingleplayerSelectFrame(benchmark::State& state)
{
    ContentDiscVolume disc;
    BenchDevice device("headless", true);
    if (device.Get() == nullptr) {
        state.SkipWithError(device.Error());
        return;
    }
    SetApplicationGraphicsDevice(device.Get());
    auto* media = new qcGUIMediaManager;
    // The front-end resources are switched in before the manager is published and before any
    // screen is created.
    media->SwitchResources(nullptr, qcGUIMediaManager::kFrontEnd);
    SetGUIMediaManager(media);
    qcGUI* gui = qcGUI::Create();
    qcSingleplayerSelectScreen* screen = qcSingleplayerSelectScreen::Create();
    // The screen gets its GUI before it is installed and entered, so both of those steps can reach
    // it.
    screen->p_gui = gui;
    gui->SetScreen(qcGUI::kScreenSingleplayerSelect, screen);
    screen->OnEnter(gui->video_queue);
    FsViewport whole;
    whole.width = static_cast<s32>(device.Get()->GetWidth());
    whole.height = static_cast<s32>(device.Get()->GetHeight());
    for (auto _ : state) {
        screen->Update(1.0f / 60.0f, 1, 1.0f);
        device.Get()->BeginFrame();
        // PreRender runs inside the device frame but before the primitive batch opens; only Render
        // draws between the batch's Begin and End.
        screen->PreRender(1.0f / 60.0f, 1, 1.0f);
        FcPrimitiveBatch::Get().Begin(whole, FcTransform());
        screen->Render(1.0f / 60.0f, 1, 1.0f);
        FcPrimitiveBatch::Get().End();
        device.Get()->EndFrame();
    }
    // The GUI goes first, while the media manager is still in place. The shared pointer is then
    // cleared before the manager is switched off the front-end set and deleted, so nothing can
    // fetch a dead manager through it.
    gui->Destroy();
    SetGUIMediaManager(nullptr);
    media->SwitchResources(nullptr, qcGUIMediaManager::kRace);
    delete media;
    SetApplicationGraphicsDevice(nullptr);
}
BENCHMARK(BM_SingleplayerSelectFrame)->Unit(benchmark::kMillisecond);

void BM_EventListOf128Events(benchmark::State& state)
{
    const char* tracks[2] = {"dud-azu", "raridaza"};
    ReadChainedChampionship(128, "circuitrace", tracks, "bronze");
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    qcProgress::ResetProgressDatabase(record);
    // Marks the first half of the events as attempted, with medal values cycling through 1, 2 and
    // 3 (event 0 gets 1, event 2 gets 3, event 63 gets 1), so the list mixes played and unplayed
    // entries.
    for (u32 e = 0; e < 64; ++e) {
        record.event_attempted[e] = true;
        record.cup_medals[e][0] = record.cup_medals[e][1] = 1 + e % 3;
    }
    qcGUI* gui = qcGUI::Create();
    qcEventSelectScreen* screen = qcEventSelectScreen::Create();
    screen->p_gui = gui;
    gui->SetScreen(qcGUI::kScreenEventSelect, screen);
    for (auto _ : state) {
        screen->BuildEventList();
        benchmark::DoNotOptimize(screen->Tape()->GetCount());
    }
    state.counters["events"] = screen->Tape()->GetCount();
    gui->Destroy();
    // Both the definitions and the record are shared across the program, so they are reset for
    // whatever runs next.
    qcProgress::ClearDefinitions();
    qcProgress::ResetProgressDatabase(record);
}
BENCHMARK(BM_EventListOf128Events)->Unit(benchmark::kMicrosecond);

// From the accepted race entry of the event list to the first racing frame
// of the running application (recording graphics, AI on the player's
// blade).
void BM_MenuToFirstRaceFrame(benchmark::State& state)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const std::string scratch = (std::filesystem::temp_directory_path() / "qv-bench-race-screens").string();
    // All settings are made before the application is created and initialised, so that its startup
    // sees them.
    settings.Set("graphics", "recording");
    settings.Set("audio", "recording");
    settings.Set("pads", "none");
    settings.Set("content-dir", std::string(QV_BINARY_DIR) + "/content");
    settings.Set("cache-dir", scratch + "/z");
    settings.Set("save-dir", scratch + "/u");
    FcArray<FcString> args;
    qcClientApp* app = qcClientApp::Create();
    // The application only points at this local array, so the pointer is cleared again before the
    // object is destroyed.
    app->arguments = &args;
    if (!app->Init() || app->GetGUI() == nullptr || app->GetClient() == nullptr) {
        state.SkipWithError("the application did not start");
        app->Destroy();
        return;
    }
    qcClient* client = app->GetClient();
    client->video_capture_enabled = true;
    FcFrameClock::Global().StartApplicationClock();
    // Runs a frame only when PumpFrame agrees, so the limits in the loops below count attempts
    // rather than frames run.
    auto frame = [&] {
        if (app->PumpFrame()) {
            app->RunFrame();
        }
    };
    // Waits for the lobby before a player is added; the limit of 50 keeps a stalled connection
    // from hanging the benchmark.
    for (u32 f = 0; f < 50 && client->state != qiClientConnection::kStateLobby; ++f) {
        frame();
    }
    const u8 noId[qsPlayerInfo::kOnlineIdBytes] = {};
    client->AddLocalPlayer(true, 0, 0, FcString("Racer"), noId, 0);
    // Joining also takes frames to complete, and the player must have joined before being handed
    // to OnAccept.
    for (u32 f = 0; f < 50 && client->local_players[0].kind != qsLocalPlayer::kJoined; ++f) {
        frame();
    }
    qcGUI* gui = app->GetGUI();
    gui->game_type = 24;
    gui->PushScreen(qcGUI::kScreenEventSelect, true);
    if (!app->IsFrontEndActive()) {
        app->EnterFrontEnd();
    }
    auto* events = CastObject<qcEventSelectScreen>(gui->GetScreen(qcGUI::kScreenEventSelect));
    if (events == nullptr || qcProgress::GetChampionshipTable().event_count == 0) {
        state.SkipWithError("no event list");
    } else {
        for (auto _ : state) {
            // Each pass puts the screen back on the race list of event 0. This happens before the
            // clock starts, so it is not in the figure.
            events->menu_level = qcEventSelectScreen::kRaceList;
            events->BuildRaceList(0);
            const auto start = std::chrono::steady_clock::now();
            events->OnAccept(0, &client->local_players[0]);
            for (u32 f = 0; f < 5000 && client->state != qiClientConnection::kStateRacing; ++f) {
                frame();
            }
            const auto took = std::chrono::steady_clock::now() - start;
            // Only the span from OnAccept to the racing state is reported, in seconds; the rebuild
            // before it and the way back to the menu are left out.
            state.SetIterationTime(std::chrono::duration<double>(took).count());
            // Leaves the race and runs frames until the front end is active again, so that the
            // next pass also starts from the menu.
            client->server->LeaveRace(client->own_connection);
            for (u32 f = 0; f < 5000 && !app->IsFrontEndActive(); ++f) {
                frame();
            }
        }
    }
    app->Shutdown();
    app->arguments = nullptr;
    app->Destroy();
    // The scratch folder goes last, after the application that was using it for its cache and
    // saves has been destroyed.
    std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_MenuToFirstRaceFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
