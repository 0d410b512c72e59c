// The cost of one whole server frame with eight blades racing on the
// generated oval: the race server's session step, race order and standings,
// eight blade steps with their drivers, the sim-sim pass, the lost-blade
// check and the sim-track pass, and the keyframe to the console. The race
// is the racesim harness's own (its session and drivers are built into this
// program), so the figures match what racesim runs: the AI drivers by
// default, or the harness's simple steering driver, side by side.
#include "tools/racesim/CentreLineDriver.cpp"
#include "tools/racesim/RaceSession.cpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The content tree the build generates next to the program's folder, or
// QV_CONTENT_DIR.
std::string ContentFolder()
{
    if (const char* dir = std::getenv("QV_CONTENT_DIR")) {
        return dir;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("content") : (program.parent_path() / ".." / "content").string();
}

// Arguments: frames per second, then 0 for the AI drivers or 1 for the
// harness's driver.
void ServerFrame(benchmark::State& state)
{
    RaceSession race(stdout);
    RaceSession::sSettings settings;
    settings.content = ContentFolder();
    settings.blades = 8;
    settings.dt = 1.0f / static_cast<float>(state.range(0));
    settings.seed = 1;
    settings.driver = state.range(1) != 0 ? RaceSession::Driver::kHarness : RaceSession::Driver::kAI;
    FcString error;
    if (!race.Start(settings, error)) {
        state.SkipWithError(error.GetChars());
        return;
    }
    // Off the grid and up to speed first.
    while (race.GetRaceTime() < 10.0) {
        race.Step();
    }
    for (auto _ : state) {
        race.Step();
    }
    const double raceSeconds = static_cast<double>(state.iterations()) * settings.dt;
    state.counters["race_s_per_wall_s"] = benchmark::Counter(raceSeconds, benchmark::Counter::kIsRate);
    state.counters["substeps"] = static_cast<double>(qcBladeSim::SubStepCount(settings.dt));
    state.SetLabel(RaceSession::DriverName(settings.driver));
}
// 60 Hz frames (one sub-step per blade) and the clock's longest frame,
// 100 ms (four), each with the AI and with the harness's driver.
BENCHMARK(ServerFrame)
    ->ArgNames({"hz", "harness"})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
