// Every program of the build answers -h and --help the same way, and a
// failed write to its standard output (a full disk) is a failure.
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The programs of the build (bin/) and those only tests run (test-bin/).
const char* const kProgramFolders[] = {"/bin/", "/test-bin/"};

std::string PathOf(const std::string& name)
{
    for (const char* folder : kProgramFolders) {
        const std::string path = std::string(QV_BINARY_DIR) + folder + name;
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    return std::string(QV_BINARY_DIR) + "/bin/" + name;
}

// Every program the build makes (not the test programs, fuzz replays and
// benchmarks), so that one added later is held to the same rules.
std::vector<std::string> Programs()
{
    std::vector<std::string> names;
    for (const char* folder : kProgramFolders) {
        const std::string path = std::string(QV_BINARY_DIR) + folder;
        if (!std::filesystem::is_directory(path)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.rfind("tests_", 0) != 0 && name.rfind("fuzzreplay", 0) != 0 &&
                name.rfind("bench_", 0) != 0) {
                names.push_back(name);
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs that write to standard output beyond the help.
struct Writing {
    const char* name;
    std::string arguments;
};
const Writing kWritingRuns[] = {
    {"objfile", "dump " + std::string(QV_BINARY_DIR) + "/content/tracks/strip/strip.fab"},
    {"racesim", "--seconds 1 --blades 1"},
    {"apprunner_fixture", "one two"},
    {"gfxcheck", "--graphics headless --frames 1"},
};

} // namespace

TEST(ProgramCommandLine, TheBuildHasItsPrograms)
{
    const std::vector<std::string> programs = Programs();
    for (const char* name : {"apprunner_fixture", "mkcontent", "objfile", "racesim"}) {
        EXPECT_NE(std::find(programs.begin(), programs.end(), name), programs.end()) << name;
    }
}

TEST(ProgramCommandLine, EveryProgramAnswersHelp)
{
    for (const std::string& program : Programs()) {
        const tCommandOutcome longForm = RunCommand(PathOf(program) + " --help 2>&1");
        EXPECT_EQ(longForm.status, 0) << program;
        EXPECT_EQ(longForm.output.rfind("usage: " + program, 0), 0u) << longForm.output;
        EXPECT_NE(longForm.output.find("-h, --help"), std::string::npos) << longForm.output;
        const tCommandOutcome shortForm = RunCommand(PathOf(program) + " -h 2>&1");
        EXPECT_EQ(shortForm.status, 0) << program;
        EXPECT_EQ(shortForm.output, longForm.output) << program;
    }
}

TEST(ProgramCommandLine, AFullStandardOutputFailsEveryProgram)
{
    std::vector<std::pair<std::string, std::string>> runs;
    for (const std::string& program : Programs()) {
        runs.emplace_back(program, "--help");
    }
    for (const Writing& run : kWritingRuns) {
        runs.emplace_back(run.name, run.arguments);
    }
    for (const auto& [program, arguments] : runs) {
        const tCommandOutcome full = RunCommand(PathOf(program) + " " + arguments + " 2>&1 >/dev/full");
        EXPECT_NE(full.status, 0) << program << " " << arguments;
        EXPECT_NE(full.output.find(program + ": cannot write standard output"), std::string::npos)
            << program << " " << arguments << ": " << full.output;
    }
}

// The programs that never open a window, pads or a sound device do not load
// the libraries behind them (nor the display and sound servers' clients those
// bring); the game does. No program loads the online service's HTTP library
// before it asks the service. The dynamic loader names every library it loads.
TEST(ProgramCommandLine, OnlyTheProgramsThatOpenDevicesLoadTheirLibraries)
{
    const char* const deviceLibraries[] = {"libSDL2", "libopenal", "libX11", "libwayland", "libpulse"};
    struct Case {
        const char* program;
        bool loadsDevices;
    };
    const Case cases[] = {
        {"racesim", false}, {"qvserver", false}, {"objfile", false}, {"mkcontent", false},
        {"trackplot", false}, {"camtrace", false}, {"netsoak", false}, {"quintavale", true},
    };
    for (const Case& c : cases) {
        if (!std::filesystem::exists(PathOf(c.program))) {
            continue;
        }
        const tCommandOutcome run = RunCommand("LD_DEBUG=libs " + PathOf(c.program) + " --help 2>&1");
        ASSERT_EQ(run.status, 0) << c.program;
        bool loaded = false;
        for (const char* library : deviceLibraries) {
            const bool found = run.output.find("library=" + std::string(library)) != std::string::npos;
            EXPECT_TRUE(!found || c.loadsDevices) << c.program << " loads " << library;
            loaded = loaded || found;
        }
        EXPECT_EQ(loaded, c.loadsDevices) << c.program;
#if !defined(__SANITIZE_ADDRESS__)
        // libcurl and the thirty libraries it brings are opened by the first
        // request to the online service, never at start (the sanitizer build
        // loads them at start for its leak checker's sake).
        EXPECT_EQ(run.output.find("library=libcurl"), std::string::npos) << c.program << " loads libcurl";
#endif
    }
}
