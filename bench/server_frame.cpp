// The cost of one whole server frame with eight blades racing on the
// generated oval, at the default detail and at eight times it: the race
// server's session step, race order and standings, eight blade steps with
// their drivers, the sim-sim pass, the lost-blade check and the sim-track
// pass, and the keyframe to the console. The race is the racesim harness's
// own, through the race server (its session and drivers are built into this
// program), so the figures match what racesim runs: the AI drivers (the
// default), or the harness's simple steering driver, side by side.
#include "tools/racesim/CentreLineDriver.cpp"
#include "tools/racesim/ProxyTrace.cpp"
#include "tools/racesim/RaceSession.cpp"
#include "tools/racesim/SessionConsole.cpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// A content tree the build generates next to the program's folder ("content"
// or "content-detail8"), or QV_CONTENT_DIR for the default one.
std::string ContentFolder(const char* name)
{
    if (const char* dir = std::getenv("QV_CONTENT_DIR"); dir != nullptr && std::strcmp(name, "content") == 0) {
        return dir;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(name) : (program.parent_path() / ".." / name).string();
}

// Arguments: frames per second, the detail (1 or 8), then 0 for the AI
// drivers or 1 for the harness's driver.
void ServerTrackFrame(benchmark::State& state)
{
    RaceSession race(stdout);
    RaceSession::sSettings settings;
    settings.content = ContentFolder(state.range(1) == 1 ? "content" : "content-detail8");
    settings.blades = 8;
    settings.dt = 1.0f / static_cast<float>(state.range(0));
    settings.seed = 1;
    settings.driver = state.range(2) != 0 ? RaceSession::Driver::kHarness : RaceSession::Driver::kAI;
    // A race longer than any measurement.
    settings.laps = 255;
    settings.seconds = 86400.0;
    FcString error;
    if (!race.Start(settings, error)) {
        state.SkipWithError(error.GetChars());
        return;
    }
    // Through the countdown, off the grid and up to speed first.
    while (race.GetRaceTime() < 10.0) {
        race.Step();
    }
    for (auto _ : state) {
        race.Step();
        if (race.IsOver()) {
            state.SkipWithError("the race ended while it was measured");
            break;
        }
    }
    const double raceSeconds = static_cast<double>(state.iterations()) * settings.dt;
    state.counters["race_s_per_wall_s"] = benchmark::Counter(raceSeconds, benchmark::Counter::kIsRate);
    state.counters["substeps"] = static_cast<double>(qcBladeSim::SubStepCount(settings.dt));
    state.SetLabel(RaceSession::DriverName(settings.driver));
}
// 60 Hz frames (one sub-step per blade) and the clock's longest frame,
// 100 ms (four), on the generated oval and on the oval at eight times the
// detail, each with the AI and with the harness's driver.
BENCHMARK(ServerTrackFrame)
    ->ArgNames({"hz", "detail", "harness"})
    ->ArgsProduct({{60, 10}, {1, 8}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
