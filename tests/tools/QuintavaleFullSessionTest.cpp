// A session of eight places, full, as a console meets it over system link:
// qvserver hosts, two racesim consoles hold seven of its places, and a
// quintavale from the menus joins through the session browser with two
// pads. Its first player takes the eighth place; the second pad's player is
// refused, and the console leaves the session as a whole with the notice,
// dismissed back to the system link screen.
#include "tests/support/CommandRun.h"
#include "tests/support/FreePortPair.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Lines of a shell script: waits until FILE holds PATTERN at least COUNT
// times, at most SECONDS (a loaded machine is slow, never wrong).
const char* const kWaitFor = "waitfor() {\n"
                             "  for i in $(seq 1 $(( $4 * 4 ))); do\n"
                             "    [ \"$(grep -c -- \"$2\" \"$1\" 2>/dev/null || true)\" -ge \"$3\" ] && return 0\n"
                             "    sleep 0.25\n"
                             "  done\n"
                             "  echo \"timed out waiting for '$2' x$3 in $1\"; return 1\n"
                             "}\n";

// A program's address and ports, its session probes going to the host's.
std::string Net(int port, const std::string& address)
{
    return " --network udp --net-grace-ms 8000 --net-address " + address + " --net-port " + std::to_string(port) +
           " --net-discovery-port " + std::to_string(port + 1) + " --net-discovery 127.0.0.2:" +
           std::to_string(port + 1);
}

// From power-on to the session browser's one session (the films skipped, no
// profile, Multiplayer, System Link, join), then, with the console's player
// in the session's eighth place, a second pad plugged in that joins too;
// A on the notice that refuses it.
std::string RefusedConsolePads()
{
    tsPadScript script = SkipFilmsAndStart(1);
    script.Wait("box 18 15", 20).A().Pause(30).Right().A();
    script.Wait("screen 1", 30).Right(3).A();
    script.Wait("screen 10", 30).Right().A();
    script.Wait("screen 11", 30).A();
    script.Wait("screen 15", 1).Wait("sessions found 1", 5).A();
    script.Wait("screen 5", 10).Wait("race players 8", 10);
    script.text += std::to_string(script.n) + " insert 1\n";
    script.port = 1;
    script.Pause(10).A();
    script.port = 0;
    script.Wait("box 5 4", 30).A();
    return script.text;
}

}  // namespace

TEST(QuintavaleFullSession, ANinthPlayerIsRefusedWithTheNoticeAndTheConsoleGoesBackToSystemLink)
{
    const std::string dir = ScratchFolder("quintavale-full-session");
    std::filesystem::create_directories(dir + "/console");
    std::ofstream(dir + "/console/pads.txt") << RefusedConsolePads();
    const int port = FreeUdpPortPair();
    std::ostringstream script;
    // Whatever happens, no program outlives the run.
    script << "set -u\ncd '" << dir << "'\ntrap 'kill -KILL $(jobs -p) 2>/dev/null' EXIT\n" << kWaitFor;
    // The host waits for eight ready players: seven racesim players are
    // ready at once, the console's is not, so no race starts.
    script << QV_BINARY_DIR << "/bin/qvserver" << Net(port, "127.0.0.2") << " --resource-dir " << QV_BINARY_DIR
           << "/content --race-players 8 --server-sleep-ms 10 full > server.out 2>&1 &\n";
    const char* const racesims[][2] = {{"127.0.0.3", "4"}, {"127.0.0.4", "3"}};
    for (const auto& [address, players] : racesims) {
        script << QV_BINARY_DIR << "/bin/racesim --join 127.0.0.2 --join-wait 300 --seconds 3600 --players "
               << players << " --content-dir " << QV_BINARY_DIR << "/content" << Net(port, address) << " > racesim-"
               << players << ".out 2>&1 &\n";
    }
    // The console comes once the seven are in. Its frames sleep a little: it
    // waits on the network in real time, beside three other programs.
    script << "waitfor server.out '^joined:' 7 300 && {\n  "
           << GameCommand(dir + "/console", 1, 200000,
                          " --trace-states --save-free-blocks 100 --graphics recording --frame-sleep-ms 2" +
                              Net(port, "127.0.0.5"))
           << " > console.out 2>&1 &\n"
           << "  waitfor console.out 'box 5 4' 1 400 && waitfor console.out ' screen 11$' 2 60 && "
              "waitfor server.out '^left:' 1 120\n"
           << "}\n"
           << "kill -INT $(jobs -p) 2>/dev/null; wait\n";
    std::ofstream(dir + "/run.sh") << script.str();
    const tCommandOutcome run = RunCommand("timeout 900 bash '" + dir + "/run.sh' 2>&1");
    ASSERT_TRUE(run.started);
    const std::string console = ReadText(dir + "/console.out");
    const std::string server = ReadText(dir + "/server.out");
    const std::string racesim = ReadText(dir + "/racesim-4.out") + ReadText(dir + "/racesim-3.out");
    EXPECT_EQ(run.output.find("timed out"), std::string::npos) << run.output << server << racesim << console;

    // The console's road: the browser's session, its player in the eighth
    // place, the notice on the select screen, dismissed back to the system
    // link screen.
    const sGameRun game = ReadGameRun(tCommandOutcome{console, 0, true});
    EXPECT_EQ(MissingInOrder(game.trace, {"screen 10", "screen 11", "screen 15", "sessions found 1", "screen 5",
                                          "race players 8", "box 5 4 System Link",
                                          "box text There are not enough free places in this session.", "screen 11"}),
              "")
        << game.trace;
    EXPECT_EQ(game.trace.find("race players 9"), std::string::npos) << game.trace;
    // The host seated eight and no more; the console's player left with it.
    size_t joined = 0;
    for (size_t at = server.find("joined: "); at != std::string::npos; at = server.find("joined: ", at + 1)) {
        ++joined;
    }
    EXPECT_EQ(joined, 8u) << server;
    // The console sent no name (it has no profile): the host's name for it.
    const size_t seated = server.find("joined: Player 8 (console 2)\n");
    EXPECT_NE(seated, std::string::npos) << server;
    EXPECT_NE(server.find("left: Player 8 (console 2)\n", seated), std::string::npos) << server;
    EXPECT_EQ(server.find("race started"), std::string::npos) << server;
    // Only the console's second player was refused.
    EXPECT_EQ(racesim.find("was refused"), std::string::npos) << racesim;
    std::filesystem::remove_all(dir);
}
