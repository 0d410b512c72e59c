// A program's start and end with nothing to do (its help): the dynamic
// loader, the libraries' and the program's own initialisers. The headless
// programs link no window, OpenGL, pad or sound libraries, open libpng and
// libcrypto only when they first need them, and carry their own C++
// standard library; the game links what it draws and plays with. The
// processor time is the child's own (user and system), so that a loaded
// machine still gives a fair figure.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

void StartsAndEnds(benchmark::State& state, const char* program)
{
    const std::string path = std::string(QV_BINARY_DIR) + "/bin/" + program;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    double cpu = 0.0;
    for (auto _ : state) {
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--help"), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError(("cannot start " + path).c_str());
            break;
        }
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError((path + " --help failed").c_str());
            break;
        }
        cpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (state.iterations() > 0) {
        state.counters["cpu_ms"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    }
}

void RacesimHelp(benchmark::State& state)
{
    StartsAndEnds(state, "racesim");
}

void QvserverHelp(benchmark::State& state)
{
    StartsAndEnds(state, "qvserver");
}

void ObjfileHelp(benchmark::State& state)
{
    StartsAndEnds(state, "objfile");
}

void MkcontentHelp(benchmark::State& state)
{
    StartsAndEnds(state, "mkcontent");
}

void QuintavaleHelp(benchmark::State& state)
{
    StartsAndEnds(state, "quintavale");
}

}  // namespace

BENCHMARK(RacesimHelp)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(QvserverHelp)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(ObjfileHelp)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(MkcontentHelp)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(QuintavaleHelp)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
