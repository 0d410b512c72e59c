// Races between processes over system link on this machine's loopback: the
// stand-alone server on 127.0.0.2 and headless consoles (racesim --join) on
// 127.0.0.3 and 127.0.0.4 race to the results with AI players filling the
// field; a console killed mid-race; a console that asks in others' names.
// The consoles race in real time (the server at a few times real time), so
// the sanitizer build runs one lap and the release build three.
#include "core/CoreTypes.h"
#include "tests/support/CommandRun.h"
#include "tests/support/FreePortPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

#ifdef NDEBUG
constexpr int kLaps = 3;
#else
constexpr int kLaps = 1;
#endif

std::string Bin(const char* program)
{
    return std::string(QV_BINARY_DIR) + "/bin/" + program;
}

// Ports of this run, drawn once.
int BasePort()
{
    static const int port = FreeUdpPortPair();
    return port;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The results block a console printed: its lines of places and players.
std::string Results(const std::string& output)
{
    const size_t at = output.find("results at");
    if (at == std::string::npos) {
        return std::string();
    }
    std::string block;
    std::istringstream lines(output.substr(at));
    std::string line;
    std::getline(lines, line);  // the heading with the console's own times
    std::getline(lines, line);  // the columns
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        block += line + "\n";
    }
    return block;
}

class RemoteRaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        m_dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                ("remote-race-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { if (std::getenv("QV_KEEP") == nullptr) std::filesystem::remove_all(m_dir); }

    // The network settings every process of the run shares.
    std::string Net(const char* address) const
    {
        const int port = BasePort();
        return std::string(" --network udp --net-address ") + address + " --net-port " + std::to_string(port) +
               " --net-discovery-port " + std::to_string(port + 1);
    }
    // Replies to probes go back to the console that probed (unicast), never
    // to a broadcast address.
    std::string Discovery() const { return " --net-discovery 127.0.0.2:" + std::to_string(BasePort() + 1); }
    std::string Server(const std::string& extra) const
    {
        return Bin("qvserver") + Net("127.0.0.2") + Discovery() + " --resource-dir " + QV_BINARY_DIR +
               "/content --race-players 2 --race-laps " + std::to_string(kLaps) +
               " --server-step-ms 40 --server-sleep-ms 5 " + extra + " box";
    }
    std::string Console(const char* address, const std::string& extra) const
    {
        return Bin("racesim") + Net(address) + Discovery() + " --content-dir " + QV_BINARY_DIR + "/content --join 127.0.0.2 --dt 0.005 --seconds 120 " + extra;
    }

    // Runs the script in the test's folder; its outputs land there.
    tCommandOutcome RunScript(const std::string& script)
    {
        const std::filesystem::path file = m_dir / "run.sh";
        std::ofstream(file) << "set -u\ncd '" << m_dir.string() << "'\n" << script;
        return RunCommand("timeout 300 bash '" + file.string() + "' 2>&1");
    }
    std::string Output(const char* name) const { return ReadFile(m_dir / name); }

    std::filesystem::path m_dir;
};

// Waits (at most the seconds) until the file holds the text.
const char* const kWaitFor =
    "wait_for() { for i in $(seq 1 $((${3:-30} * 20))); do grep -q \"$2\" \"$1\" 2>/dev/null && return 0; "
    "sleep 0.05; done; echo \"timed out waiting for '$2' in $1\"; return 1; }\n";

}  // namespace

TEST_F(RemoteRaceTest, TwoConsolesRaceToTheSameResultsAndForgedRequestsChangeNothing)
{
    std::ostringstream script;
    script << kWaitFor;
    script << Server("") << " > server.out 2>&1 &\nserver=$!\n";
    script << "wait_for server.out . 1 || true\n";
    // The first console to join is connection 0; the second asks in its name.
    script << Console("127.0.0.3", "") << " > a.out 2>&1 &\na=$!\n";
    script << "wait_for a.out 'joined as connection' 20\n";
    script << Console("127.0.0.4", "--forge --seed 2") << " > b.out 2>&1 &\nb=$!\n";
    script << "wait $a; echo \"a exit $?\"\nwait $b; echo \"b exit $?\"\n";
    script << "kill -INT $server; wait $server; echo \"server exit $?\"\n";
    const tCommandOutcome run = RunScript(script.str());
    const std::string a = Output("a.out");
    const std::string b = Output("b.out");
    const std::string server = Output("server.out");
    ASSERT_TRUE(run.started);
    EXPECT_NE(run.output.find("a exit 0"), std::string::npos) << run.output << a;
    EXPECT_NE(run.output.find("b exit 0"), std::string::npos) << run.output << b;
    EXPECT_NE(run.output.find("server exit 0"), std::string::npos) << run.output << server;
    EXPECT_NE(a.find("joined as connection 0"), std::string::npos) << a;
    EXPECT_NE(b.find("joined as connection 1"), std::string::npos) << b;
    EXPECT_NE(b.find("forging requests"), std::string::npos) << b;
    // Nobody was paused, nobody left, the race ran to its places.
    EXPECT_EQ(a.find("pause"), std::string::npos) << a;
    EXPECT_EQ(a.find("left the session"), std::string::npos) << a;
    const std::string places = Results(a);
    ASSERT_FALSE(places.empty()) << a;
    EXPECT_EQ(places, Results(b)) << a << b;
    // Eight blades, every one placed, each console's own player among them.
    EXPECT_EQ(std::count(places.begin(), places.end(), '\n'), 8) << places;
    EXPECT_EQ(places.find("  -  "), std::string::npos) << places;
    EXPECT_NE(places.find("Console 0.0"), std::string::npos) << places;
    EXPECT_NE(places.find("Console 1.0"), std::string::npos) << places;
    const std::regex laps("\\s+" + std::to_string(kLaps) + "\\n");
    EXPECT_TRUE(std::regex_search(places, laps)) << places;
}

TEST_F(RemoteRaceTest, AConsoleKilledMidRaceIsDroppedAndTheRaceFinishes)
{
    std::ostringstream script;
    script << kWaitFor;
    script << Server("") << " > server.out 2>&1 &\nserver=$!\n";
    script << Console("127.0.0.3", "") << " > a.out 2>&1 &\na=$!\n";
    script << "wait_for a.out 'joined as connection' 20\n";
    script << Console("127.0.0.4", "--seed 3") << " > b.out 2>&1 &\nb=$!\n";
    // Killed once the race runs: no goodbye, the host must notice.
    script << "wait_for a.out 'race on' 30 && sleep 1\nkill -KILL $a\n";
    script << "wait $b; echo \"b exit $?\"\n";
    script << "kill -INT $server; wait $server; echo \"server exit $?\"\n";
    const tCommandOutcome run = RunScript(script.str());
    const std::string b = Output("b.out");
    ASSERT_TRUE(run.started);
    EXPECT_NE(run.output.find("b exit 0"), std::string::npos) << run.output << b;
    EXPECT_NE(run.output.find("server exit 0"), std::string::npos) << run.output << Output("server.out");
    EXPECT_NE(b.find("console 0 left the session"), std::string::npos) << b;
    const std::string places = Results(b);
    ASSERT_FALSE(places.empty()) << b;
    // The killed console's player is gone; the seven others are placed.
    EXPECT_EQ(places.find("Console 0.0"), std::string::npos) << places;
    EXPECT_NE(places.find("Console 1.0"), std::string::npos) << places;
    EXPECT_EQ(std::count(places.begin(), places.end(), '\n'), 7) << places;
}

// With the default discovery (broadcast) on loopback a console that joins
// by the server's address finds it; with no server there it gives up after
// its wait and says what to try.
TEST_F(RemoteRaceTest, OnLoopbackTheDefaultsFindTheServerAndAJoinWithNothingThereGivesUp)
{
    const std::string content = std::string(" --content-dir ") + QV_BINARY_DIR + "/content";
    std::ostringstream script;
    script << kWaitFor;
    script << Bin("racesim") << Net("127.0.0.3") << content << " --join 127.0.0.2 --join-wait 1 > lonely.out 2>&1\n";
    script << "echo \"lonely exit $?\"\n";
    script << Bin("qvserver") << Net("127.0.0.2") << " --resource-dir " << QV_BINARY_DIR
           << "/content --race-players 2 --server-sleep-ms 5 box > server.out 2>&1 &\nserver=$!\n";
    script << Bin("racesim") << Net("127.0.0.3") << content
           << " --join 127.0.0.2 --join-wait 30 --seconds 60 > a.out 2>&1 &\na=$!\n";
    script << "wait_for a.out 'joined as connection' 30\n";
    script << "kill -INT $server; wait $server; echo \"server exit $?\"\n";
    script << "kill -INT $a 2>/dev/null; wait $a\n";
    const tCommandOutcome run = RunScript(script.str());
    ASSERT_TRUE(run.started);
    const std::string lonely = Output("lonely.out");
    EXPECT_NE(run.output.find("lonely exit 1"), std::string::npos) << run.output << lonely;
    EXPECT_NE(lonely.find("racesim: no session joined at 127.0.0.2 in 1 s"), std::string::npos) << lonely;
    EXPECT_NE(lonely.find("--net-address"), std::string::npos) << lonely;
    const std::string a = Output("a.out");
    EXPECT_NE(a.find("joined as connection 0"), std::string::npos) << run.output << a << Output("server.out");
    EXPECT_NE(run.output.find("server exit 0"), std::string::npos) << run.output << Output("server.out");
}

// A console that joins while the race runs, asking for its player (and, with
// --forge, in others' names), takes no racer's place: the racing console's
// results give all eight blades a place.
TEST_F(RemoteRaceTest, AConsoleJoiningMidRaceTakesNoRacersPlace)
{
    std::ostringstream script;
    script << kWaitFor;
    script << Bin("qvserver") << Net("127.0.0.2") << Discovery() << " --resource-dir " << QV_BINARY_DIR
           << "/content --race-players 1 --race-laps " << kLaps
           << " --server-step-ms 40 --server-sleep-ms 5 box > server.out 2>&1 &\nserver=$!\n";
    script << Console("127.0.0.3", "") << " > a.out 2>&1 &\na=$!\n";
    script << "wait_for a.out 'race on' 30 && sleep 1\n";
    script << Console("127.0.0.4", "--forge --seed 2 --players 2") << " > b.out 2>&1 &\nb=$!\n";
    script << "wait $a; echo \"a exit $?\"\n";
    script << "kill -INT $b 2>/dev/null; wait $b\n";
    script << "kill -INT $server; wait $server; echo \"server exit $?\"\n";
    const tCommandOutcome run = RunScript(script.str());
    ASSERT_TRUE(run.started);
    const std::string a = Output("a.out");
    const std::string b = Output("b.out");
    EXPECT_NE(run.output.find("a exit 0"), std::string::npos) << run.output << a << b;
    EXPECT_NE(b.find("joined as connection 1"), std::string::npos) << b;
    const std::string places = Results(a);
    ASSERT_FALSE(places.empty()) << a;
    EXPECT_EQ(std::count(places.begin(), places.end(), '\n'), 8) << places;
    EXPECT_EQ(places.find("  -  "), std::string::npos) << places;
    EXPECT_EQ(places.find("Console 1."), std::string::npos) << places;
    EXPECT_NE(run.output.find("server exit 0"), std::string::npos) << run.output << Output("server.out");
}

// A server whose track file is there at the start but cannot be loaded when
// the event begins stops with the reason and a failure, never exit 0.
TEST_F(RemoteRaceTest, ATrackThatCannotBeLoadedAtTheEventEndsTheServerWithAFailure)
{
    std::ostringstream script;
    script << kWaitFor;
    script << "cp -r " << QV_BINARY_DIR << "/content resources && truncate -s 100 resources/tracks/oval/oval.fab\n";
    script << Bin("qvserver") << Net("127.0.0.2") << Discovery()
           << " --resource-dir resources --race-players 1 --server-sleep-ms 5 box > server.out 2>&1 &\nserver=$!\n";
    script << Console("127.0.0.3", "--join-wait 20") << " > a.out 2>&1 &\na=$!\n";
    script << "wait $server; echo \"server exit $?\"\n";
    script << "kill -INT $a 2>/dev/null; wait $a\n";
    const tCommandOutcome run = RunScript(script.str());
    ASSERT_TRUE(run.started);
    const std::string server = Output("server.out");
    EXPECT_NE(run.output.find("server exit 1"), std::string::npos) << run.output << server << Output("a.out");
    EXPECT_NE(server.find("qvserver: track \"oval\""), std::string::npos) << server;
}

// racesim hosting with the game's client session as its console: two
// joining consoles' players are added to it (their owners the joiners'
// connections), and when one console is killed mid-race the host's session
// hears the console leave and its player removed; the race still ends in
// results on the host and on the console that stayed.
TEST_F(RemoteRaceTest, AHostingClientSessionFollowsTwoConsolesAndOneLeaving)
{
    std::ostringstream script;
    script << kWaitFor;
    // On the strip: its one run is the shortest race the session can follow.
    script << Bin("racesim") << Net("127.0.0.2") << Discovery() << " --content-dir " << QV_BINARY_DIR
           << "/content --host --consoles 2 --track strip --blades 4 --laps " << kLaps
           << " --seconds 120 --console session --trace > host.out 2>&1 &\nhost=$!\n";
    script << "wait_for host.out 'waiting for' 20\n";
    script << Console("127.0.0.3", "") << " > a.out 2>&1 &\na=$!\n";
    script << "wait_for a.out 'joined as connection' 20\n";
    script << Console("127.0.0.4", "--seed 3") << " > b.out 2>&1 &\nb=$!\n";
    script << "wait_for b.out 'race on' 60 && sleep 1\nkill -KILL $b\n";
    script << "wait $a; echo \"a exit $?\"\nwait $host; echo \"host exit $?\"\n";
    const tCommandOutcome run = RunScript(script.str());
    const std::string host = Output("host.out");
    const std::string a = Output("a.out");
    ASSERT_TRUE(run.started);
    EXPECT_NE(run.output.find("a exit 0"), std::string::npos) << run.output << a;
    EXPECT_NE(run.output.find("host exit 0"), std::string::npos) << run.output << host;
    EXPECT_TRUE(std::regex_search(host, std::regex("PlayerAdded player \\d owner 1 .*\"Console 1\\.0\"")))
        << host;
    EXPECT_TRUE(std::regex_search(host, std::regex("PlayerAdded player \\d owner 2 .*\"Console 2\\.0\""))) << host;
    EXPECT_NE(host.find("ConnectionRemoved 2"), std::string::npos) << host;
    EXPECT_TRUE(std::regex_search(host, std::regex("PlayerRemoved player \\d"))) << host;
    const std::string places = Results(a);
    ASSERT_FALSE(places.empty()) << a;
    EXPECT_EQ(places.find("Console 2.0"), std::string::npos) << places;
    EXPECT_NE(places.find("Console 1.0"), std::string::npos) << places;
}

// A console whose copy of the host's track does not load says why, leaves
// the session and ends with a failure, as the game does: it never reports
// the track loaded, which held the server's start (and every console) for
// as long as it ran.
TEST_F(RemoteRaceTest, AConsoleWhoseTrackDoesNotLoadSaysWhyAndLeaves)
{
    std::ostringstream script;
    script << kWaitFor;
    script << "cp -r " << QV_BINARY_DIR << "/content mine && truncate -s 100 mine/tracks/oval/oval.fab\n";
    script << Bin("qvserver") << Net("127.0.0.2") << Discovery() << " --resource-dir " << QV_BINARY_DIR
           << "/content --race-players 1 --race-laps 1 --server-step-ms 40 --server-sleep-ms 5 box > server.out 2>&1 &\n"
           << "server=$!\n";
    script << "wait_for server.out . 1 || true\n";
    script << Bin("racesim") << Net("127.0.0.3") << Discovery()
           << " --content-dir mine --join 127.0.0.2 --dt 0.005 --seconds 60 > a.out 2>&1\necho \"a exit $?\"\n";
    script << "kill -INT $server; wait $server; echo \"server exit $?\"\n";
    const tCommandOutcome run = RunScript(script.str());
    ASSERT_TRUE(run.started);
    const std::string a = Output("a.out");
    EXPECT_NE(run.output.find("a exit 1"), std::string::npos) << run.output << a;
    EXPECT_NE(a.find("joined as connection 0"), std::string::npos) << a;
    EXPECT_NE(a.find("racesim: the host's track \"oval\" does not load here: "), std::string::npos) << a;
    EXPECT_EQ(a.find("no results after"), std::string::npos) << a;
}
