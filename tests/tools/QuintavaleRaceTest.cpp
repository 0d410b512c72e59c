// Whole races through the quintavale program, headless: a scripted pad's
// race on one console through its client states to the replay, and the
// same race over loopback UDP between qvserver and two quintavale consoles,
// both reaching the results with the same places.
#include "core/CoreTypes.h"
#include "tests/support/CommandRun.h"
#include "tests/support/FreePortPair.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Bin(const char* program)
{
    return std::string(QV_BINARY_DIR) + "/bin/" + program;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The client states a run printed, in order.
std::vector<int> States(const std::string& output)
{
    std::vector<int> states;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("client state ", 0) == 0) {
            states.push_back(std::atoi(line.c_str() + 13));
        }
    }
    return states;
}

// The result lines of the first results a run printed.
std::string FirstResults(const std::string& output)
{
    std::istringstream lines(output);
    std::string line;
    std::string block;
    bool in = false;
    while (std::getline(lines, line)) {
        const bool result = line.rfind("result ", 0) == 0;
        if (result) {
            block += line + "\n";
            in = true;
        } else if (in) {
            break;
        }
    }
    return block;
}

TEST(QuintavaleRace, AScriptedHeadlessRacePassesThroughEveryClientState)
{
    const tCommandOutcome& run = ScriptedOvalRace().run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.status, 0) << run.output;
    // Lobby, event asked, loaded, reported, intro, ready, racing, finished,
    // the intro of the replay, the replay; then the next race begins.
    const std::vector<int> states = States(run.output);
    const std::vector<int> expected = {2, 3, 4, 5, 6, 7, 8, 9, 6, 10, 2, 3};
    ASSERT_GE(states.size(), expected.size()) << run.output;
    EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + static_cast<long>(expected.size())), expected)
        << run.output;
    // Four blades placed, the pad's pilot among them.
    const std::string results = FirstResults(run.output);
    EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 4) << run.output;
    EXPECT_NE(results.find("Player 1 place "), std::string::npos) << results;
    EXPECT_EQ(results.find("place 0"), std::string::npos) << results;
}

TEST(QuintavaleRace, ThePlayersBladeBurstsAtItsDamageMarkersAsItIsDamagedInTheRace)
{
    // The pad's pilot scrapes the walls of the oval: while racing (client
    // state 8, before the finish's 9) its blade's damage climbs past 0.5
    // and 0.7, and a damage explosion bursts on its hull at each.
    const tCommandOutcome& run = ScriptedOvalRace().run;
    ASSERT_TRUE(run.started);
    std::istringstream lines(run.output);
    std::string line;
    bool racing = false;
    std::vector<float> bursts;
    while (std::getline(lines, line)) {
        if (line.rfind("client state ", 0) == 0) {
            const int state = std::atoi(line.c_str() + 13);
            if (racing && state == 9) {
                break;
            }
            racing = racing || state == 8;
        }
        float damage = 0.0f;
        if (racing && std::sscanf(line.c_str(), "damage explosion: Player 1 at damage %f", &damage) == 1) {
            bursts.push_back(damage);
        }
    }
    ASSERT_FALSE(bursts.empty()) << run.output;
    for (float damage : bursts) {
        EXPECT_GE(damage, 0.5f);
    }
}

TEST(QuintavaleRace, TwoConsolesRaceOverLoopbackToTheSameResults)
{
    const std::string dir = ScratchFolder("quintavale-udp");
    WritePadScript(dir);
    const int port = FreeUdpPortPair();
    const auto net = [&](const char* address) {
        return std::string(" --network udp --net-address ") + address + " --net-port " + std::to_string(port) +
               " --net-discovery-port " + std::to_string(port + 1) + " --net-discovery 127.0.0.2:" +
               std::to_string(port + 1);
    };
    // The consoles keep to the server's pace: 40 ms steps, 5 ms apart.
    const std::string console = " --join 127.0.0.2 --frame-sleep-ms 5 --frames 2500";
    std::ostringstream script;
    script << "set -u\ncd '" << dir << "'\n";
    script << Bin("qvserver") << net("127.0.0.2") << " --resource-dir " << QV_BINARY_DIR
           << "/content --race-players 2 --race-laps 1 --server-step-ms 40 --server-sleep-ms 5 box"
           << " > server.out 2>&1 &\nserver=$!\nsleep 1\n";
    script << QuintavaleCommand(dir, net("127.0.0.3") + console) << " > a.out 2>&1 &\na=$!\nsleep 1\n";
    script << QuintavaleCommand(dir, net("127.0.0.4") + console) << " > b.out 2>&1 &\nb=$!\n";
    script << "wait $a; echo \"a exit $?\"\nwait $b; echo \"b exit $?\"\n";
    script << "kill -INT $server; wait $server; echo \"server exit $?\"\n";
    std::ofstream(dir + "/run.sh") << script.str();
    const tCommandOutcome run = RunCommand("timeout 600 bash '" + dir + "/run.sh' 2>&1");
    const std::string a = ReadFile(dir + "/a.out");
    const std::string b = ReadFile(dir + "/b.out");
    ASSERT_TRUE(run.started);
    EXPECT_NE(run.output.find("a exit 0"), std::string::npos) << run.output << a;
    EXPECT_NE(run.output.find("b exit 0"), std::string::npos) << run.output << b;
    EXPECT_NE(run.output.find("server exit 0"), std::string::npos) << run.output;
    // A guest loads, reports, runs its intro and races (the ready state is
    // a local server's), finishes and leaves for the lobby.
    const std::vector<int> guest = {0, 2, 4, 5, 6, 8, 9, 2};
    for (const std::string* output : {&a, &b}) {
        const std::vector<int> states = States(*output);
        ASSERT_GE(states.size(), guest.size()) << *output;
        EXPECT_EQ(std::vector<int>(states.begin(), states.begin() + static_cast<long>(guest.size())), guest)
            << *output;
    }
    const std::string places = FirstResults(a);
    EXPECT_EQ(std::count(places.begin(), places.end(), '\n'), 8) << a;
    EXPECT_EQ(places, FirstResults(b)) << a << b;
    EXPECT_NE(places.find("Player 1 place "), std::string::npos) << places;
    EXPECT_NE(places.find("Player 2 place "), std::string::npos) << places;
    EXPECT_EQ(places.find("place 0"), std::string::npos) << places;
    fs::remove_all(dir);
}

}  // namespace
