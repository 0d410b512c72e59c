// Runs the headless race harness (tools/racesim): a full field on the
// generated oval for a minute of race time, and again for a quarter of it;
// seeds; where it finds its content; and its refusals of bad arguments.
#include "core/CoreTypes.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Outcome = tCommandOutcome;

// Runs racesim with the arguments; captures standard output, or standard
// error when errors is set.
Outcome RunRaceSim(const std::string& arguments, bool errors = false)
{
    const std::string command = "env -u QV_CONTENT_DIR " + std::string(QV_BINARY_DIR) + "/bin/racesim " + arguments +
                                (errors ? " 2>&1 1>/dev/null" : " 2>/dev/null");
    const Outcome outcome = RunCommand(command);
    if (!outcome.started) {
        ADD_FAILURE() << "cannot run " << command;
    }
    return outcome;
}

std::string HashOf(const std::string& output)
{
    std::smatch match;
    return std::regex_search(output, match, std::regex("hash ([0-9a-f]{16})")) ? match[1].str() : std::string();
}

unsigned long Total(const std::string& output, const std::string& name)
{
    std::smatch match;
    return std::regex_search(output, match, std::regex(name + " ([0-9]+)")) ? std::stoul(match[1].str()) : 0;
}

// The per-second lines of each blade: dist, speed and damage as printed.
struct BladeSecond {
    std::string dist;
    std::string speed;
    std::string damage;
};
std::vector<std::vector<BladeSecond>> BladeSeconds(const std::string& out)
{
    std::vector<std::vector<BladeSecond>> blades(8);
    const std::regex line("  blade ([0-7]) [a-z]+ +lap +[0-9]+  dist +([0-9.]+)  speed +([0-9.]+) mph  damage ([0-9.]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
        blades[std::stoul((*it)[1].str())].push_back({(*it)[2].str(), (*it)[3].str(), (*it)[4].str()});
    }
    return blades;
}

}  // namespace

TEST(RaceSimTool, EightBladesForAMinuteLapAndCollideAndTheSameSeedGivesTheSameRun)
{
    const std::string arguments = "--track oval --blades 8 --dt 0.0166666667 --seed 7 --seconds ";
    const Outcome first = RunRaceSim(arguments + "60");
    ASSERT_EQ(first.status, 0) << first.output;
    // Another run of the first quarter of the race prints the same seconds,
    // byte for byte.
    const Outcome second = RunRaceSim(arguments + "15");
    ASSERT_EQ(second.status, 0) << second.output;
    const size_t start = second.output.find("t 1 s\n");
    const size_t end = second.output.find("standings");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(first.output.compare(start, end - start, second.output, start, end - start), 0)
        << "the same arguments, another run";

    const std::string& out = first.output;
    EXPECT_EQ(out.find("nan"), std::string::npos);
    EXPECT_EQ(Total(out, "non-finite"), 0u);
    EXPECT_EQ(Total(out, "frames"), 3600u);
    EXPECT_GT(Total(out, "blade collisions"), 0u);
    EXPECT_GT(Total(out, "track contacts"), 0u);
    EXPECT_EQ(Total(out, "dropped"), 0u);
    EXPECT_FALSE(HashOf(out).empty());

    // A line per blade each second, and every blade at least a lap round
    // (the oval is about 24 track units: a lap takes 15 s or so).
    std::regex line("  blade [0-7] [a-z]+ +lap +([0-9]+)  dist +[0-9.]+  speed +[0-9.]+ mph  damage [0-9.]+");
    const auto lines = std::distance(std::sregex_iterator(out.begin(), out.end(), line), std::sregex_iterator());
    EXPECT_EQ(lines, 60 * 8);
    std::regex standing("  [1-8]\\. blade ([0-7]) [a-z]+ +laps completed +([0-9]+)");
    int blades = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), standing); it != std::sregex_iterator(); ++it) {
        ++blades;
        EXPECT_GE(std::stoi((*it)[2].str()), 2) << "blade " << (*it)[1].str();
    }
    EXPECT_EQ(blades, 8);

    // A blade that blew up is held in place until it is put back: it shows
    // no speed then, and its return counts as a respawn.
    u32 held = 0;
    for (const auto& seconds : BladeSeconds(out)) {
        for (size_t i = 1; i < seconds.size(); ++i) {
            if (seconds[i].damage == "1.000" && seconds[i].dist == seconds[i - 1].dist) {
                held += 1;
                EXPECT_EQ(seconds[i].speed, "0.0") << "a destroyed blade at dist " << seconds[i].dist;
            }
        }
    }
    EXPECT_GT(held, 0u) << "no blade was destroyed in this race";
    EXPECT_GT(Total(out, "explosions"), 0u);
    EXPECT_GE(Total(out, "respawns"), Total(out, "explosions") - 1) << "every explosion but a late one is put back";
}

TEST(RaceSimTool, EverySeedIsARaceOfItsOwn)
{
    const Outcome zero = RunRaceSim("--seconds 1 --seed 0");
    const Outcome one = RunRaceSim("--seconds 1 --seed 1");
    const Outcome last = RunRaceSim("--seconds 1 --seed 2147483647");
    ASSERT_EQ(zero.status, 0);
    EXPECT_NE(HashOf(zero.output), HashOf(one.output));
    EXPECT_NE(HashOf(last.output), HashOf(one.output));
    EXPECT_NE(HashOf(last.output), HashOf(zero.output));
}

// Run through PATH or a link, the program finds the content beside its own
// folder, not the working folder's.
TEST(RaceSimTool, FindsItsContentThroughPathAndLinks)
{
    const ScratchFolder folder("racesim");
    const std::filesystem::path scratch = folder.Path();
    std::filesystem::create_symlink(std::string(QV_BINARY_DIR) + "/bin/racesim", scratch / "linked");
    const std::string quiet = " --seconds 0.1 --blades 1 >/dev/null 2>&1";
    const std::string clean = "cd " + scratch.string() + " && env -u QV_CONTENT_DIR ";
    EXPECT_EQ(RunCommand(clean + "./linked" + quiet).status, 0);
    EXPECT_EQ(RunCommand(clean + "PATH=" + QV_BINARY_DIR + "/bin:$PATH racesim" + quiet).status, 0);
    // The setting still decides, as an option or from the environment.
    EXPECT_EQ(RunCommand(clean + "./linked --content-dir " + scratch.string() + quiet).status, 1);
    EXPECT_EQ(RunCommand("cd " + scratch.string() + " && QV_CONTENT_DIR=" + scratch.string() + " ./linked" + quiet)
                  .status,
              1);
}

TEST(RaceSimTool, HelpAndBadArguments)
{
    const Outcome help = RunRaceSim("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: racesim"), std::string::npos);

    struct Case {
        std::string arguments;
        std::string says;  // part of the message on standard error
    } cases[] = {
        {"--blades 0", "--blades '0'"},
        {"--blades 9", "--blades '9'"},
        {"--blades two", "--blades 'two'"},
        {"--blades", "needs a value"},
        {"--dt 0", "--dt '0'"},
        {"--dt 0.5", "--dt '0.5'"},
        {"--dt nan", "--dt 'nan'"},
        {"--seconds -5", "--seconds '-5'"},
        {"--seconds 1e9", "--seconds '1e9'"},
        {"--seconds=60", "'--seconds=60': the value of an option is the next argument (--seconds SECONDS)"},
        {"--dt 1e-50 --seconds 1e-60", "--dt '1e-50': too small a frame time"},
        {"--dt 1e-6", "at most 6000000 are run"},
        {"--dt 0.001 --seconds 86400", "at most 6000000 are run"},
        {"--seed -1", "--seed '-1'"},
        {"--seed 2147483648", "--seed '2147483648': a whole number from 0 to 2147483647 is wanted"},
        {"--track ../oval", "--track '../oval'"},
        {"--track nosuch --seconds 1", "tracks/nosuch/nosuch.fab"},
        {"--content-dir /nonexistent/content", "/nonexistent/content"},
        {"--content " + std::string(QV_BINARY_DIR) + "/content", "unknown option '--content'"},
        {"--frobnicate 1", "unknown option '--frobnicate'"},
        {"oval", "unexpected argument 'oval'"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunRaceSim(c.arguments, true);
        // A bad command line is 2; a race that cannot start is 1.
        const bool start = c.arguments.find("nosuch") != std::string::npos ||
                           c.arguments.find("nonexistent") != std::string::npos;
        EXPECT_EQ(outcome.status, start ? 1 : 2) << c.arguments;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << ": " << outcome.output;
        EXPECT_EQ(outcome.output.rfind("racesim: ", 0), 0u) << c.arguments;
    }
}
