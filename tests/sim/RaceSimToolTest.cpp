// Runs the headless race harness (tools/racesim): a full field on the
// generated oval for a minute of race time, twice, and its refusals of bad
// arguments.
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace {

using Outcome = tCommandOutcome;

// Runs racesim with the arguments; captures standard output, or standard
// error when errors is set.
Outcome RunRaceSim(const std::string& arguments, bool errors = false)
{
    // The shell handles redirections from left to right: standard error first takes over the
    // captured output, then standard output is thrown away. In the other order both would be lost.
    // The arguments go into the command unquoted, so the shell splits them.
    const std::string command = std::string(QV_BINARY_DIR) + "/bin/racesim " + arguments +
                                (errors ? " 2>&1 1>/dev/null" : " 2>/dev/null");
    const Outcome outcome = RunCommand(command);
    if (!outcome.started) {
        // A non-fatal failure, because ASSERT cannot be used in a function that returns a value.
        // The caller still gets the outcome and goes on.
        ADD_FAILURE() << "cannot run " << command;
    }
    return outcome;
}

std::string HashOf(const std::string& output)
{
    std::smatch match;
    // Takes the first run of 16 lowercase hex digits after the word; without one the result is
    // empty.
    return std::regex_search(output, match, std::regex("hash ([0-9a-f]{16})")) ? match[1].str() : std::string();
}

unsigned long Total(const std::string& output, const std::string& name)
{
    std::smatch match;
    // A missing name gives 0 as well, so a check for more than 0 also shows that the count was
    // printed. The name becomes part of the pattern as it stands.
    return std::regex_search(output, match, std::regex(name + " ([0-9]+)")) ? std::stoul(match[1].str()) : 0;
}

}  // namespace

TEST(RaceSimTool, EightBladesForAMinuteLapAndCollideAndTheSameSeedGivesTheSameRun)
{
    const std::string arguments = "--track oval --blades 8 --dt 0.0166666667 --seconds 60 --seed 7";
    const Outcome first = RunRaceSim(arguments);
    ASSERT_EQ(first.status, 0) << first.output;
    const Outcome second = RunRaceSim(arguments);
    EXPECT_EQ(second.output, first.output) << "the same arguments, another run";
    // Only the seed differs in value from the first run's options; the track and the time step are
    // left to their defaults.
    const Outcome other = RunRaceSim("--blades 8 --seconds 60 --seed 8");
    EXPECT_NE(HashOf(other.output), HashOf(first.output));

    const std::string& out = first.output;
    EXPECT_EQ(out.find("nan"), std::string::npos);
    EXPECT_EQ(Total(out, "non-finite"), 0u);
    // 60 seconds at 1/60 second a frame.
    EXPECT_EQ(Total(out, "frames"), 3600u);
    EXPECT_GT(Total(out, "blade collisions"), 0u);
    EXPECT_GT(Total(out, "track contacts"), 0u);
    EXPECT_EQ(Total(out, "dropped"), 0u);
    EXPECT_FALSE(HashOf(out).empty());

    // A line per blade each second, and every blade at least a lap round
    // (the oval is about 24 track units: a lap takes 15 s or so).
    std::regex line("  blade [0-7] [a-z]+ +lap +([0-9]+)  dist +[0-9.]+  speed +[0-9.]+ mph  damage [0-9.]+");
    // The default-built iterator marks the end, so the distance is the number of matching lines.
    const auto lines = std::distance(std::sregex_iterator(out.begin(), out.end(), line), std::sregex_iterator());
    EXPECT_EQ(lines, 60 * 8);
    std::regex standing("  [1-8]\\. blade ([0-7]) [a-z]+ +laps completed +([0-9]+)");
    int blades = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), standing); it != std::sregex_iterator(); ++it) {
        ++blades;
        // At about 15 seconds a lap, a minute holds some four laps, so two leave room for slow
        // blades.
        EXPECT_GE(std::stoi((*it)[2].str()), 2) << "blade " << (*it)[1].str();
    }
    EXPECT_EQ(blades, 8);
}

TEST(RaceSimTool, TheSegmentGridsGiveTheRaceOfTheFullScanOnEveryGeneratedTrack)
{
    for (const char* content : {"", " --content " QV_BINARY_DIR "/content-detail8"}) {
        for (const char* track : {"oval", "strip"}) {
            const std::string arguments = std::string("--track ") + track + " --seconds 6" + content;
            const Outcome grids = RunRaceSim(arguments);
            const Outcome scan = RunRaceSim(arguments + " --full-scan");
            ASSERT_EQ(grids.status, 0) << arguments << ": " << grids.output;
            // Two runs that never touched the track would agree without testing anything, so
            // contacts are required first.
            EXPECT_GT(Total(grids.output, "track contacts"), 0u) << arguments;
            // The whole output must match, not just the hash, so each printed figure is compared.
            EXPECT_EQ(grids.output, scan.output) << arguments;
        }
    }
}

TEST(RaceSimTool, HelpAndBadArguments)
{
    const Outcome help = RunRaceSim("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: racesim"), std::string::npos);

    struct Case {
        const char* arguments;
        const char* says;  // part of the message on standard error
    } cases[] = {
        {"--blades 0", "--blades '0'"},
        {"--blades 9", "--blades '9'"},
        {"--blades two", "--blades 'two'"},
        {"--blades", "needs a value"},
        {"--dt 0", "--dt '0'"},
        {"--dt 0.5", "--dt '0.5'"},
        {"--dt nan", "--dt 'nan'"},
        {"--seconds -5", "--seconds '-5'"},
        {"--seconds=1e9", "--seconds '1e9'"},
        {"--seed -1", "--seed '-1'"},
        {"--seed 4294967296", "--seed '4294967296'"},
        {"--track ../oval", "--track '../oval'"},
        {"--track nosuch --seconds 1", "tracks/nosuch/nosuch.fab"},
        {"--content /nonexistent/content", "/nonexistent/content"},
        {"--frobnicate 1", "unknown option '--frobnicate'"},
        {"oval", "unexpected argument 'oval'"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunRaceSim(c.arguments, true);
        EXPECT_NE(outcome.status, 0) << c.arguments;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << ": " << outcome.output;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the program's name.
        EXPECT_EQ(outcome.output.rfind("racesim: ", 0), 0u) << c.arguments;
    }
}
