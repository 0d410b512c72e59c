// A client frame during a race of eight blades on the generated oval,
// headless on the software renderer at 640 x 480: the whole frame (the race
// server's step, the session's update and its drawing) and the session's
// update alone. The race is brought to its racing state first, then a fixed
// number of frames is measured (wall-clock: the software renderer works on
// threads of its own).
#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "core/time/FcFrameClock.h"
#include "gui/qcGUI.h"
#include "platform/settings/PlatformSettings.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

struct tRaceApp {
    qcClientApp* app = nullptr;
    FcArray<FcString> args;
    std::string scratch;

    bool Start(benchmark::State& state)
    {
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        scratch = (std::filesystem::temp_directory_path() / "qv-bench-client-race").string();
        settings.Set("graphics", "headless");
        settings.Set("audio", "recording");
        settings.Set("pads", "none");
        settings.Set("content-dir", std::string(QV_BINARY_DIR) + "/content");
        settings.Set("cache-dir", scratch + "/z");
        settings.Set("save-dir", scratch + "/u");
        app = qcClientApp::Create();
        app->arguments = &args;
        if (!app->Init() || app->GetGUI() == nullptr || app->GetClient() == nullptr) {
            state.SkipWithError(app->GetFailure().GetChars());
            return false;
        }
        qcClient* client = app->GetClient();
        client->video_capture_enabled = true;
        qsRaceSettings& race = app->GetGUI()->race_settings;
        race.name = "oval";
        race.wanted_players = 8;
        race.lap_count = 50;
        client->restart_event = true;
        FcFrameClock::Global().StartApplicationClock();
        client->StartEvent(race);
        for (u32 frame = 0; frame < 20000 && client->state != qiClientConnection::kStateRacing; ++frame) {
            Frame();
        }
        if (client->state != qiClientConnection::kStateRacing) {
            state.SkipWithError("the race did not start");
            return false;
        }
        return true;
    }
    void Frame()
    {
        if (app->PumpFrame()) {
            app->RunFrame();
        }
    }
    ~tRaceApp()
    {
        if (app != nullptr) {
            app->Shutdown();
            app->arguments = nullptr;
            app->Destroy();
        }
        std::filesystem::remove_all(scratch);
    }
};

void ClientRaceFrameOfEightBlades(benchmark::State& state)
{
    tRaceApp race;
    if (!race.Start(state)) {
        return;
    }
    for (auto _ : state) {
        race.Frame();
    }
    if (race.app->GetClient()->state != qiClientConnection::kStateRacing) {
        state.SkipWithError("the race ended while it was measured");
    }
}

void ClientRaceUpdateOfEightBlades(benchmark::State& state)
{
    tRaceApp race;
    if (!race.Start(state)) {
        return;
    }
    qcClient* client = race.app->GetClient();
    const FsFrameTime real = FsFrameTime::FromSeconds(0.04f);
    for (auto _ : state) {
        // The server moves the race on untimed; the session's update is
        // what is measured.
        state.PauseTiming();
        race.app->PumpFrame();
        state.ResumeTiming();
        client->Update(real, client->GetFrameTime(real));
    }
    if (client->state != qiClientConnection::kStateRacing) {
        state.SkipWithError("the race ended while it was measured");
    }
}

}  // namespace

// A fixed number of 40 ms frames keeps the measure inside the 50-lap race.
BENCHMARK(ClientRaceFrameOfEightBlades)->Unit(benchmark::kMillisecond)->Iterations(3000)->UseRealTime();
BENCHMARK(ClientRaceUpdateOfEightBlades)->Unit(benchmark::kMillisecond)->Iterations(3000)->UseRealTime();
