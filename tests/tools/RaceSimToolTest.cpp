// Runs the headless race harness (tools/racesim), which races through the
// race server: a whole race of AI blades to its results on each generated
// track; the same race twice; the golden notification traces; seeds; the
// harness's own driver; where it finds its content; the same race through
// the segments' grids as by the full scan; and its refusals of bad
// arguments.
#include "core/CoreTypes.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Outcome = tCommandOutcome;

// Runs racesim with the arguments; captures standard output, or standard
// error when errors is set.
Outcome RunRaceSim(const std::string& arguments, bool errors = false)
{
    const std::string command = "env -u QV_CONTENT_DIR -u QV_RACE_READY_TIMEOUT " + std::string(QV_BINARY_DIR) +
                                "/bin/racesim " + arguments + (errors ? " 2>&1 1>/dev/null" : " 2>/dev/null");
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

// The result lines: place ("-" for none), player, laps.
struct Result {
    std::string place;
    unsigned player;
    int laps;
};
std::vector<Result> Results(const std::string& out)
{
    std::vector<Result> results;
    const std::regex line("\\n +([0-9]+|-) +([0-7]) +[A-Za-z0-9 ]+? +([0-9]+) +[0-9.-]+ +[0-9.-]+(?=\\n)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
        results.push_back({(*it)[1].str(), static_cast<unsigned>(std::stoul((*it)[2].str())), std::stoi((*it)[3].str())});
    }
    return results;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The grid line: the players from the front.
std::vector<unsigned> GridOrder(const std::string& out)
{
    std::smatch match;
    std::vector<unsigned> order;
    if (std::regex_search(out, match, std::regex("grid \\(players from the front\\):([0-9 ]*)\\n"))) {
        std::istringstream players(match[1].str());
        unsigned player = 0;
        while (players >> player) {
            order.push_back(player);
        }
    }
    return order;
}

double LongestStall(const std::string& out)
{
    std::smatch match;
    return std::regex_search(out, match, std::regex("longest stall ([0-9.]+) s")) ? std::stod(match[1].str()) : 1e9;
}

// Three laps asked of a full field of AI blades on each generated track
// (the console's pilot hands its blade to the AI too; a strip race is one
// run whatever is asked): every blade is placed, first to eighth, each
// once; none is stuck for 10 s; the places are not the grid's order; and
// the AI's branches that the track calls for are taken. A blade that blew
// up is held in place until it is put back: it shows no speed then, and its
// return counts as a respawn.
TEST(RaceSimTool, ThreeLapsOfEightAIBladesToTheResultsOnEachTrack)
{
    struct Case {
        const char* track;
        int laps;                        // raced
        std::vector<std::string> taken;  // counts of the ai line above 0
    } cases[] = {
        {"oval", 3,
         {"line switches", "line keeps", "free holds", "obstacles", "static", "blades", "passes left",
          "passes right", "wall clearances", "launch holds", "gestures", "positioning", "overtaking", "moods"}},
        {"strip", 1, {"nothing to avoid", "static", "passes left", "passes right", "strip finish brakes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        const Outcome run = RunRaceSim(std::string("--track ") + c.track + " --laps 3 --blades 8 --seed 7");
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string& out = run.output;
        EXPECT_NE(out.find("ai driver"), std::string::npos);
        EXPECT_EQ(out.find("nan"), std::string::npos);
        EXPECT_EQ(Total(out, "non-finite"), 0u);
        EXPECT_EQ(Total(out, "dropped"), 0u);
        EXPECT_FALSE(HashOf(out).empty());
        EXPECT_NE(out.find("(race, " + std::to_string(c.laps) + " laps)"), std::string::npos);
        EXPECT_LT(LongestStall(out), 10.0);

        const std::vector<Result> results = Results(out);
        ASSERT_EQ(results.size(), 8u) << out;
        std::vector<bool> players(8, false);
        std::vector<unsigned> places;
        for (size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].place, std::to_string(i + 1));
            EXPECT_EQ(results[i].laps, c.laps);
            players[results[i].player] = true;
            places.push_back(results[i].player);
        }
        for (size_t p = 0; p < players.size(); ++p) {
            EXPECT_TRUE(players[p]) << "player " << p << " missing from the results";
        }
        const std::vector<unsigned> grid = GridOrder(out);
        EXPECT_EQ(grid.size(), 8u);
        EXPECT_NE(places, grid) << "the field finished in its grid order";
        for (const std::string& name : c.taken) {
            EXPECT_GT(Total(out, "[ ,:]" + name), 0u) << name;
        }

        const std::regex line(
            "  player ([0-7]) [a-z]+ +lap +-?[0-9]+  dist +([0-9.]+)  speed +([0-9.]+) mph  damage ([0-9.]+)");
        std::vector<std::string> lastDist(8);
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
            const unsigned player = static_cast<unsigned>(std::stoul((*it)[1].str()));
            if ((*it)[4].str() == "1.000" && (*it)[2].str() == lastDist[player]) {
                EXPECT_EQ((*it)[3].str(), "0.0") << "a destroyed blade at dist " << (*it)[2].str();
            }
            lastDist[player] = (*it)[2].str();
        }
        EXPECT_GE(Total(out, "respawns") + 1, Total(out, "explosions")) << "every explosion but a late one is put back";
    }
}

// Five laps of eight AI blades on the ridgeway, the track made to reach the
// whole AI: blades pass 700 mph on its straights and charge power, which
// they spend on boosts in its mood stretch, on repairs when damaged and on
// attacks on a blade alongside; the walls close in (wall clearances) and
// leave room to be far off the line (rejoin limits); every tactic is
// entered. The race is the same again with the same arguments, and every
// blade finishes. Obstacle brakes stay 0: the default switch set turns them
// off; "nothing to avoid" and the strip finish belong to the strip. The seed
// is one whose race takes every branch (not every seed's does).
TEST(RaceSimTool, FiveLapsOnTheRidgewayUseTheWholeAI)
{
    const std::string arguments = "--track ridgeway --laps 5 --blades 8 --seed 6";
    const Outcome run = RunRaceSim(arguments);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("(race, 5 laps)"), std::string::npos);
    EXPECT_EQ(Total(out, "non-finite"), 0u);
    EXPECT_EQ(Total(out, "dropped"), 0u);
    EXPECT_LT(LongestStall(out), 10.0);
    const std::vector<Result> results = Results(out);
    ASSERT_EQ(results.size(), 8u) << out;
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].place, std::to_string(i + 1));
        EXPECT_EQ(results[i].laps, 5);
    }
    const char* const taken[] = {"power presses", "repair presses", "rejoin limits", "wall clearances",
                                 "heading corrections", "free holds", "static", "blades", "gestures",
                                 "clearing", "blocking", "positioning", "overtaking", "dummying", "moods",
                                 "boosts", "attacks", "repairs"};
    for (const char* name : taken) {
        EXPECT_GT(Total(out, std::string("[ ,:]") + name), 0u) << name;
    }
    for (const char* name : {"obstacle brakes", "nothing to avoid", "strip finish brakes"}) {
        EXPECT_EQ(Total(out, std::string("[ ,:]") + name), 0u) << name;
    }
    // Faster than the charge speed somewhere on the lap.
    double fastest = 0.0;
    const std::regex speed("speed +([0-9.]+) mph");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), speed); it != std::sregex_iterator(); ++it) {
        fastest = std::max(fastest, std::stod((*it)[1].str()));
    }
    EXPECT_GT(fastest, 700.0);

    const Outcome again = RunRaceSim(arguments);
    EXPECT_EQ(again.output, out);
}

// The same arguments give the same race, results and hash, byte for byte
// (the golden traces hold the oval's).
TEST(RaceSimTool, TheSameSeedGivesTheSameRace)
{
    const std::string arguments = "--track strip --laps 3 --blades 8 --seed 7";
    const Outcome first = RunRaceSim(arguments);
    const Outcome second = RunRaceSim(arguments);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(second.output, first.output);
    EXPECT_EQ(Results(first.output).size(), 8u);
}

// The game's client session as the console (the default) answers the race
// server as the harness's stand-in did: the same notifications, results and
// hash, with either driver.
TEST(RaceSimTool, TheClientSessionConsoleRacesAsTheStandIn)
{
    for (const char* arguments : {"--track oval --blades 3 --laps 2 --seed 1 --trace",
                                  "--track strip --laps 1 --blades 4 --seed 3 --driver harness"}) {
        const Outcome session = RunRaceSim(std::string(arguments) + " --console session");
        const Outcome harness = RunRaceSim(std::string(arguments) + " --console harness");
        ASSERT_EQ(session.status, 0) << arguments << "\n" << session.output;
        EXPECT_EQ(session.output, harness.output) << arguments;
        EXPECT_NE(session.output.find("\nhash "), std::string::npos) << arguments;
    }
}

// In the launch modes every blade has power to use: a hot lap of eight AI
// blades boosts on its mood stretch and repairs.
TEST(RaceSimTool, AHotLapOfEightUsesPower)
{
    const Outcome run = RunRaceSim("--track oval --laps 1 --blades 8 --seed 7 --mode hotlap");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_GT(Total(run.output, "power presses"), 0u);
    EXPECT_GT(Total(run.output, "boosts"), 0u);
    EXPECT_EQ(Results(run.output).size(), 8u);
}

// The harness's own driver still races the field when asked.
TEST(RaceSimTool, TheHarnessDriverOnRequest)
{
    const Outcome run = RunRaceSim("--track strip --laps 1 --blades 8 --driver harness");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("harness driver"), std::string::npos);
    EXPECT_EQ(run.output.find("\nai:"), std::string::npos);
    const std::vector<Result> results = Results(run.output);
    ASSERT_EQ(results.size(), 8u);
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].place, std::to_string(i + 1));
    }
}

// The notifications the console gets, one line each, for one race in the
// race mode and one in a launch mode. After a change of the simulation the
// files are written again with the program (QV_UPDATE_GOLDEN=1 rewrites them).
TEST(RaceSimTool, GoldenNotificationTraces)
{
    struct Case {
        const char* arguments;
        const char* golden;
    } cases[] = {
        {"--track oval --blades 3 --laps 2 --seed 1 --trace", "racesim_oval_race.txt"},
        {"--track oval --blades 1 --laps 1 --mode hotlap --trace", "racesim_oval_hotlap.txt"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunRaceSim(c.arguments);
        ASSERT_EQ(run.status, 0) << c.arguments;
        const std::string path = std::string(QV_SOURCE_DIR) + "/tests/tools/golden/" + c.golden;
        if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
            std::ofstream(path, std::ios::binary) << run.output;
        }
        EXPECT_EQ(run.output, ReadFile(path)) << c.arguments;
    }
}

// The trace shows the race's course in order: join, AI fill, load, grid,
// start, countdown (1.2 then 0 in a launch mode), laps, the finish (decided
// by the human pilot of the harness's driver, whose lap data follows it),
// results and the lobby.
TEST(RaceSimTool, TraceFollowsTheRace)
{
    struct Case {
        const char* arguments;
        std::vector<std::string> steps;
    } cases[] = {
        {"--track strip --blades 2 --laps 1 --driver harness --trace",
         {"SetLobbyTrack 65535", "PlayerAdded player 0 owner 0", "PlayerAdded player 1 owner 1 local 1",
          "LoadTrack strip laps 1", "RaceInitialised blades 2", "StartRace", "UpdateCountdown x", "UpdateCountdown 0",
          "RaceFinished", "SetLapData player", "RaceResults", "ReturnToLobby", "PlayerRemoved player 1"}},
        {"--track oval --blades 1 --laps 1 --mode timetrial --trace",
         {"LoadTrack oval laps 1", "StartRace", "UpdateCountdown x1 1.200 .. 1.200", "UpdateCountdown 0",
          "SetLapData player 0 lap 1", "RaceResults", "ReturnToLobby"}},
    };
    for (const Case& c : cases) {
        const Outcome run = RunRaceSim(c.arguments);
        ASSERT_EQ(run.status, 0) << c.arguments;
        size_t at = 0;
        for (const std::string& step : c.steps) {
            const size_t found = run.output.find(step, at);
            ASSERT_NE(found, std::string::npos) << c.arguments << ": no \"" << step << "\" after offset " << at
                                                << "\n" << run.output;
            at = found;
        }
    }
}

TEST(RaceSimTool, EverySeedIsARaceOfItsOwn)
{
    const Outcome zero = RunRaceSim("--seconds 6 --seed 0");
    const Outcome one = RunRaceSim("--seconds 6 --seed 1");
    const Outcome last = RunRaceSim("--seconds 6 --seed 2147483647");
    ASSERT_EQ(zero.status, 0);
    EXPECT_NE(HashOf(zero.output), HashOf(one.output));
    EXPECT_NE(HashOf(last.output), HashOf(one.output));
    EXPECT_NE(HashOf(last.output), HashOf(zero.output));
}

// Run through PATH or a link, the program finds the content beside its own
// folder, not the working folder's.
TEST(RaceSimTool, FindsItsContentThroughPathAndLinks)
{
    const char* tmp = std::getenv("QV_TEST_TMP");
    const std::filesystem::path scratch =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("racesim-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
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
    std::filesystem::remove_all(scratch);
}

// The grids over the segments' triangles give the race of the full scan, to
// the last bit of the hash, on every generated track at both details.
TEST(RaceSimTool, TheSegmentGridsGiveTheRaceOfTheFullScanOnEveryGeneratedTrack)
{
    for (const char* content : {"", " --content-dir " QV_BINARY_DIR "/content-detail8"}) {
        for (const char* track : {"oval", "strip"}) {
            const std::string arguments = std::string("--track ") + track + " --seconds 14" + content;
            const Outcome grids = RunRaceSim(arguments);
            const Outcome scan = RunRaceSim(arguments + " --full-scan");
            ASSERT_EQ(grids.status, 0) << arguments << ": " << grids.output;
            EXPECT_GT(Total(grids.output, "track contacts"), 0u) << arguments;
            EXPECT_FALSE(HashOf(grids.output).empty()) << arguments;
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
        {"--laps 0", "--laps '0'"},
        {"--laps 256", "--laps '256'"},
        {"--mode sprint", "--mode 'sprint'"},
        {"--driver robot", "--driver 'robot': ai or harness is wanted"},
        {"--console player", "--console 'player': session or harness is wanted"},
        {"--track ../oval", "--track '../oval'"},
        {"--track nosuch --seconds 1", "tracks/nosuch/nosuch.fab"},
        {"--content-dir /nonexistent/content", "/nonexistent/content"},
        {"--content " + std::string(QV_BINARY_DIR) + "/content", "unknown option '--content'"},
        {"--frobnicate 1", "unknown option '--frobnicate'"},
        {"oval", "unexpected argument 'oval'"},
        {"--join 127.0.0.300", "--join '127.0.0.300'"},
        {"--join server", "--join 'server': an IPv4 address A.B.C.D is wanted"},
        {"--join 127.0.0.2 --join-wait 0", "--join-wait '0'"},
        {"--join 127.0.0.2 --host", "--join and --host"},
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

// In an elimination race a blade placed out of the race shows one lap
// count: its lines never claim more laps than its result, and it leaves the
// lines once it is out.
TEST(RaceSimTool, AnEliminatedBladeKeepsOneLapCountAndLeavesTheLines)
{
    const Outcome outcome = RunRaceSim("--mode elimination --blades 4 --laps 3 --seconds 200");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const std::vector<Result> results = Results(outcome.output);
    ASSERT_EQ(results.size(), 4u) << outcome.output;
    // Each player's highest lap in the lines, and the last second it had one.
    std::map<unsigned, int> shownLap;
    std::map<unsigned, int> lastSecond;
    int second = 0;
    std::istringstream lines(outcome.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, std::regex("t ([0-9]+) s"))) {
            second = std::stoi(match[1].str());
        } else if (std::regex_search(line, match, std::regex("^  player ([0-7]) +[a-z]+ +lap +(-?[0-9]+)"))) {
            const unsigned player = static_cast<unsigned>(std::stoul(match[1].str()));
            shownLap[player] = std::max(shownLap.count(player) ? shownLap[player] : -1, std::stoi(match[2].str()));
            lastSecond[player] = second;
        }
    }
    u32 eliminated = 0;
    for (const Result& r : results) {
        SCOPED_TRACE("player " + std::to_string(r.player));
        if (r.laps >= 3) {
            continue;
        }
        eliminated += 1;
        EXPECT_LE(shownLap[r.player], r.laps) << outcome.output;
        EXPECT_LT(lastSecond[r.player], second) << "still shown at the end";
    }
    EXPECT_GE(eliminated, 2u) << outcome.output;
}
