// A client frame during a race of eight blades on the generated oval: the
// whole frame (the race server's step, the session's update and its
// drawing) headless on the software renderer at 640 x 480, with one view and
// with two and four split-screen views, and the session's update alone; and the
// whole frame of four split-screen views over the recording backend, which
// draws nothing: the CPU side of the frame. The race is brought to its
// racing state first, then a fixed number of frames is measured
// (wall-clock: the software renderer works on threads of its own).
#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "core/time/FcFrameClock.h"
#include "gui/qcGUI.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/settings/PlatformSettings.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct tRaceApp {
    qcClientApp* app = nullptr;
    FcArray<FcString> args;
    std::string scratch;

    // backend: "headless" or "recording"; players: the local pilots, each
    // in a view of their own (driven by the AI without pads).
    bool Start(benchmark::State& state, const char* backend = "headless", u32 players = 1)
    {
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        scratch = (std::filesystem::temp_directory_path() / "qv-bench-client-race").string();
        settings.Set("graphics", backend);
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
        // The recording backend writes no log here: what is measured is the
        // frame's own work, not the backend's lines.
        if (fcGraphicsDeviceXbox::Instance != nullptr) {
            if (auto* recording =
                    dynamic_cast<platform::RecordingDevice*>(fcGraphicsDeviceXbox::Instance->GetPlatformDevice())) {
                recording->SetLogging(false);
            }
        }
        qcClient* client = app->GetClient();
        client->video_capture_enabled = true;
        qsRaceSettings& race = app->GetGUI()->race_settings;
        race.name = "oval";
        race.wanted_players = 8;
        race.lap_count = 50;
        client->launch_players = players;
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
    // The views the session draws.
    u32 Views() const
    {
        u32 views = 0;
        for (const qsLocalPlayer& slot : app->GetClient()->local_players) {
            views += slot.player != nullptr ? 1 : 0;
        }
        return views;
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

// The calling thread's time spent waiting for a core, in ms (Linux's
// scheduler statistics; 0 where there are none).
double QueuedMs()
{
    std::ifstream file("/proc/thread-self/schedstat");
    double running = 0.0;
    double waiting = 0.0;
    if (!(file >> running >> waiting)) {
        return 0.0;
    }
    return waiting / 1e6;
}

void MeasureFrames(benchmark::State& state, const char* backend, u32 players)
{
    tRaceApp race;
    if (!race.Start(state, backend, players)) {
        return;
    }
    if (race.Views() != players) {
        state.SkipWithError("the race has not every local pilot's view");
        return;
    }
    platform::GraphicsDevice* device =
        fcGraphicsDeviceXbox::Instance != nullptr ? fcGraphicsDeviceXbox::Instance->GetPlatformDevice() : nullptr;
    const double queuedBefore = QueuedMs();
    const platform::DeviceCounters before = device != nullptr ? device->Counters() : platform::DeviceCounters{};
    const std::clock_t cpuBefore = std::clock();
    for (auto _ : state) {
        race.Frame();
    }
    if (race.app->GetClient()->state != qiClientConnection::kStateRacing) {
        state.SkipWithError("the race ended while it was measured");
    }
    state.counters["views"] = static_cast<double>(race.Views());
    // Figures a frame that do not depend on the machine's load: the
    // processor time of every thread (the renderer's too) and what the
    // device was asked to do.
    const double frames = static_cast<double>(state.iterations());
    if (frames > 0.0) {
        state.counters["cpu_ms"] = static_cast<double>(std::clock() - cpuBefore) * 1000.0 / CLOCKS_PER_SEC / frames;
        // How long the drawing thread was ready to run but had no core: the
        // share of the wall time that the load (or the renderer's own
        // workers) took from it.
        state.counters["queued_ms"] = (QueuedMs() - queuedBefore) / frames;
        if (device != nullptr) {
            const platform::DeviceCounters after = device->Counters();
            state.counters["draws"] = static_cast<double>(after.draws - before.draws) / frames;
            state.counters["targets"] = static_cast<double>(after.target_changes - before.target_changes) / frames;
            state.counters["scenes"] = static_cast<double>(after.scenes - before.scenes) / frames;
            state.counters["flushes"] = static_cast<double>(after.flushes - before.flushes) / frames;
            state.counters["waits"] = static_cast<double>(after.waits - before.waits) / frames;
            state.counters["drains"] = static_cast<double>(after.drains - before.drains) / frames;
            state.counters["program_changes"] =
                static_cast<double>(after.program_changes - before.program_changes) / frames;
            state.counters["index_bytes"] = static_cast<double>(after.index_bytes - before.index_bytes) / frames;
        }
    }
}

void ClientRaceFrameOfEightBlades(benchmark::State& state)
{
    MeasureFrames(state, "headless", 1);
}

void ClientRaceFrameOfEightBladesTwoViews(benchmark::State& state)
{
    MeasureFrames(state, "headless", 2);
}

void ClientRaceFrameOfEightBladesFourViews(benchmark::State& state)
{
    MeasureFrames(state, "headless", 4);
}

// Every call the frame makes to the graphics layer is recorded, none drawn.
void ClientRaceFrameCpuSideFourViews(benchmark::State& state)
{
    MeasureFrames(state, "recording", 4);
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
BENCHMARK(ClientRaceFrameOfEightBladesTwoViews)->Unit(benchmark::kMillisecond)->Iterations(3000)->UseRealTime();
BENCHMARK(ClientRaceFrameOfEightBladesFourViews)->Unit(benchmark::kMillisecond)->Iterations(3000)->UseRealTime();
BENCHMARK(ClientRaceFrameCpuSideFourViews)->Unit(benchmark::kMicrosecond)->Iterations(3000)->UseRealTime();
BENCHMARK(ClientRaceUpdateOfEightBlades)->Unit(benchmark::kMillisecond)->Iterations(3000)->UseRealTime();
