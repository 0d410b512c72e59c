// LAN from the game as a person plays it: qvserver and two quintavale
// consoles joining it over loopback UDP, in real time, each console's pad
// holding the throttle and pressing A now and then. Each console's own blade
// must race (its dial past 300 mph soon after the start), both must see the
// same results, go back to the lobby and start a second race; a console
// killed in that race is reported by the other console and by the server's
// log; and a console whose server goes away says so and ends with status 1.
#include "tests/support/CommandRun.h"
#include "tests/support/FreePortPair.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The fastest the console's own blade went in the first race's first ten
// seconds after the release ("speed NAME at T s: N mph" lines).
int TopSpeedInFirstTenSeconds(const std::string& output)
{
    int top = -1;
    for (const std::string& line : Lines(output, "speed ")) {
        int seconds = 0;
        int mph = 0;
        const size_t at = line.find(" at ");
        if (at == std::string::npos || std::sscanf(line.c_str() + at, " at %d s: %d mph", &seconds, &mph) != 2) {
            continue;
        }
        if (seconds == 1 && top >= 0) {
            break; // the next race
        }
        if (seconds <= 10 && mph > top) {
            top = mph;
        }
    }
    return top;
}

// The first results a console printed ("result N: NAME place P" lines).
std::string FirstResults(const std::string& output)
{
    std::string block;
    std::istringstream lines(output);
    std::string line;
    bool in = false;
    while (std::getline(lines, line)) {
        if (line.rfind("result ", 0) == 0) {
            block += line + "\n";
            in = true;
        } else if (in) {
            break;
        }
    }
    return block;
}

// Lines of a shell script: waits until FILE holds PATTERN at least COUNT
// times, at most SECONDS (a heavily loaded machine is slow, never wrong).
const char* const kWaitFor = "waitfor() {\n"
                             "  for i in $(seq 1 $(( $4 * 2 ))); do\n"
                             "    [ \"$(grep -c -- \"$2\" \"$1\" 2>/dev/null || true)\" -ge \"$3\" ] && return 0\n"
                             "    sleep 0.5\n"
                             "  done\n"
                             "  echo \"timed out waiting for '$2' x$3 in $1\"; return 1\n"
                             "}\n";

// The pad of both consoles: throttle held, A pressed and let go every 40
// updates (the standings board's "Press A to continue").
void WritePulsingPad(const std::string& dir)
{
    std::ofstream pads(dir + "/pads.txt");
    pads << "0 insert 0 pad\n";
    for (int update = 1; update < 400000; update += 40) {
        pads << update << " state 0 rt=255 a=255\n" << update + 20 << " state 0 rt=255 a=0\n";
    }
}

// The network settings of a console at an address of its own, its session
// probes going to the host's. Several consoles share two processors with
// other tests under the sanitizers, where one can go seconds without a turn:
// the links wait that much longer for a silent peer.
std::string NetOptions(int port, const char* address, const char* host)
{
    return std::string(" --network udp --net-grace-ms 8000 --net-address ") + address + " --net-port " +
           std::to_string(port) +
           " --net-discovery-port " + std::to_string(port + 1) + " --net-discovery " + host + ":" +
           std::to_string(port + 1);
}

}  // namespace

TEST(QuintavaleLan, TwoConsolesRaceTwiceThroughQvserverAndADroppedConsoleIsReported)
{
    const std::string dir = ScratchFolder("quintavale-lan");
    WritePulsingPad(dir);
    const int port = FreeUdpPortPair();
    const auto net = [&](const char* address) { return NetOptions(port, address, "127.0.0.5"); };
    // Near real time on both sides, as a person plays: 40 ms steps, 35 ms
    // apart (a console that writes no pixels would otherwise step far ahead
    // of the server's clock).
    const std::string console = " --join 127.0.0.5 --frame-sleep-ms 35";
    std::ostringstream script;
    script << "set -u\ncd '" << dir << "'\n" << kWaitFor;
    script << QV_BINARY_DIR << "/bin/qvserver" << net("127.0.0.5") << " --resource-dir " << QV_BINARY_DIR
           << "/content --race-players 2 --race-laps 1 --server-sleep-ms 10 lan > server.out 2>&1 &\n"
           << "server=$!\n";
    script << QuintavaleCommand(dir, net("127.0.0.6") + console) << " > a.out 2>&1 &\na=$!\n";
    // Names follow the order of joining: console a is Player 1 once the
    // server has taken it in before b starts.
    script << "waitfor server.out 'joined: Player 1' 1 200\n";
    script << QuintavaleCommand(dir, net("127.0.0.7") + console) << " > b.out 2>&1 &\nb=$!\n";
    // The first race, its results and the second race's start.
    script << "waitfor server.out 'race started' 2 400 && waitfor b.out ' at 3 s:' 2 200 && {\n"
           << "  kill -KILL $b; wait $b\n"
           << "  waitfor a.out 'left the session' 1 120; waitfor server.out '^left:' 1 60\n"
           // The server goes mid-race: the console left says so and ends.
           << "  kill -KILL $server; wait $server\n"
           << "  waitfor a.out 'was lost' 1 120\n"
           << "}\n"
           << "for i in $(seq 1 120); do kill -0 $a 2>/dev/null || break; sleep 0.5; done\n"
           << "kill -INT $a 2>/dev/null; wait $a; echo \"a exit $?\"\n"
           << "kill -INT $server $b 2>/dev/null; wait\n";
    std::ofstream(dir + "/run.sh") << script.str();
    const tCommandOutcome run = RunCommand("timeout 900 bash '" + dir + "/run.sh' 2>&1");
    const std::string a = ReadText(dir + "/a.out");
    const std::string b = ReadText(dir + "/b.out");
    const std::string server = ReadText(dir + "/server.out");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.output.find("timed out"), std::string::npos) << run.output << server << a << b;

    // Each console's own blade races.
    EXPECT_GT(TopSpeedInFirstTenSeconds(a), 300) << a;
    EXPECT_GT(TopSpeedInFirstTenSeconds(b), 300) << b;
    // Both see the same places, the two pilots among the eight.
    const std::string places = FirstResults(a);
    EXPECT_EQ(std::count(places.begin(), places.end(), '\n'), 8) << a;
    EXPECT_EQ(places, FirstResults(b)) << a << b;
    EXPECT_NE(places.find("Player 1 place "), std::string::npos) << places;
    EXPECT_NE(places.find("Player 2 place "), std::string::npos) << places;
    EXPECT_EQ(places.find("place 0"), std::string::npos) << places;
    // Back in the lobby after the first race, and into the second.
    for (const std::string* output : {&a, &b}) {
        EXPECT_GE(Count(*output, "client state 8\n"), 2u) << *output;
        EXPECT_NE(output->find("client state 2\nclient state 4\n", output->find("result 0:")), std::string::npos)
            << *output;
    }
    // The server's log: each join, both starts, the results, the lobby and
    // the console that went.
    EXPECT_NE(server.find("joined: Player 1 (console 0)\n"), std::string::npos) << server;
    EXPECT_NE(server.find("joined: Player 2 (console 1)\n"), std::string::npos) << server;
    EXPECT_EQ(Count(server, "race started: oval, 8 blades\n"), 2u) << server;
    EXPECT_GE(Count(server, "results: 1. "), 1u) << server;
    EXPECT_NE(server.find("lobby: waiting for 2 ready players\n"), std::string::npos) << server;
    EXPECT_NE(server.find("left: Player 2 (console 1)\n"), std::string::npos) << server;
    // The other console tells of the one killed, and of its lost server.
    EXPECT_NE(a.find("player 1 left the session: Player 2\n"), std::string::npos) << a;
    EXPECT_NE(a.find("quintavale: the connection to the server at 127.0.0.5 was lost\n"), std::string::npos) << a;
    EXPECT_NE(run.output.find("a exit 1"), std::string::npos) << run.output << a;
    fs::remove_all(dir);
}

// The game launched as a server hosts a session that a console finds and
// joins as it joins qvserver's; when the host ends, the console says that
// its link is lost.
TEST(QuintavaleLan, AConsoleFindsAndJoinsQuintavaleServer)
{
    const std::string dir = ScratchFolder("quintavale-server");
    WritePulsingPad(dir);
    const int port = FreeUdpPortPair();
    const auto net = [&](const char* address) { return NetOptions(port, address, "127.0.0.8"); };
    std::ostringstream script;
    script << "set -u\ncd '" << dir << "'\n" << kWaitFor;
    // The host races its own launch event, paced near real time.
    script << QuintavaleCommand(dir, net("127.0.0.8") + " --race oval --laps 1 --blades 2 --frame-sleep-ms 30 -- "
                                                        "server lanhost")
           << " > host.out 2>&1 &\nhost=$!\n";
    script << QV_BINARY_DIR << "/bin/racesim --join 127.0.0.8 --join-wait 120 --content-dir " << QV_BINARY_DIR
           << "/content" << net("127.0.0.9") << " > join.out 2>&1 &\njoin=$!\n";
    script << "waitfor join.out 'joined as connection 1' 1 120\n";
    script << "kill -INT $host 2>/dev/null; wait $host; echo \"host exit $?\"\n";
    script << "waitfor join.out 'link to the host is lost' 1 60\n";
    script << "kill -INT $join 2>/dev/null; wait $join\n";
    std::ofstream(dir + "/run.sh") << script.str();
    const tCommandOutcome run = RunCommand("timeout 600 bash '" + dir + "/run.sh' 2>&1");
    const std::string host = ReadText(dir + "/host.out");
    const std::string join = ReadText(dir + "/join.out");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.output.find("timed out"), std::string::npos) << run.output << join << host;
    EXPECT_NE(join.find("racesim: joining session \"lanhost\""), std::string::npos) << join;
    // SIGINT ends the host's frame loop (status 0), or, while a race loads,
    // the program at once by the signal (130).
    EXPECT_TRUE(run.output.find("host exit 0") != std::string::npos ||
                run.output.find("host exit 130") != std::string::npos)
        << run.output << host;
    fs::remove_all(dir);
}

namespace {

// A console's road from power-on to the system link screen: the films
// skipped, no room for a profile (going on without one), the main menu's
// multiplayer entry and the multiplayer menu's system link.
tsPadScript ToTheSystemLinkScreen()
{
    tsPadScript script = SkipFilmsAndStart(1);
    script.Wait("box 18 15", 20).A().Pause(30).Right().A();
    script.Wait("screen 1", 30).Right(3).A();
    script.Wait("screen 10", 30).Right().A();
    script.Wait("screen 11", 30);
    return script;
}

// A joining console: join on the system link screen, the host's session
// chosen once the browser's search is over (it finds the one session), then pilot, gears and ready in
// the select screen once its own player is in the session (the players
// before it and its own), the lobby, and the throttle held for the race.
std::string GuestPads(u32 players)
{
    tsPadScript script = ToTheSystemLinkScreen();
    script.A();
    script.Wait("screen 15", 1).Wait("sessions found 1", 5).A();
    script.Wait("screen 5", 10).Wait("race players " + std::to_string(players), 10);
    script.A().Pause(10).A().Pause(10).A().Pause(10).A();
    script.Press("rt=255", "rt=255");
    return script.text;
}

// The guest that leaves at its finish: A opens the post-race menu, its one
// item (exit) with A, and yes in the confirmation (which opens on no).
std::string LeavingGuestPads(u32 players)
{
    tsPadScript script;
    script.text = GuestPads(players);
    script.Wait("race state 9", 5).A();
    script.Wait("race post-race menu", 5).A();
    script.Wait("race confirm", 5).Down().A();
    return script.text;
}

}  // namespace

// System link from the menus on three consoles at addresses of their own:
// the first hosts through the system link screen and chooses the track,
// the two others find its session in the browser (probes sent to the host's
// address) and join; the host starts once every player is ready in the
// lobby. At its finish the first guest leaves through the post-race menu,
// which offers only the exit, and is back in the lobby, ready; the host, whose own
// post-race menu holds the race's end, closes it once that guest's player
// watches, and the host and the other guest see the same results, without
// the player who left. A guest killed in the lobby is reported by the host
// and by the other guest; the host killed brings the other guest to the
// disconnected screen.
TEST(QuintavaleSystemLink, ThreeConsolesFromTheMenusRaceAndSeeAGuestAndTheHostGo)
{
    const std::string dir = ScratchFolder("quintavale-system-link");
    const int port = FreeUdpPortPair();
    tsPadScript host = ToTheSystemLinkScreen();
    host.Right().A();
    host.Wait("screen 5", 30).A().Pause(10).A().Pause(10).A().Pause(10).A();
    // The lobby's track entry: the first track, two laps (the fewest the
    // menu offers), the AI's skill; then start once all three are ready.
    host.Wait("screen 7", 40).A();
    host.Wait("screen 9", 40).A().Pause(10).A().Pause(10).A();
    host.Wait("race players 3 ready 3", 40).Right().A();
    // At the finish the post-race menu (the race's end held while it
    // shows), closed with B once the leaving guest's player watches.
    host.Wait("race state 9", 1).A();
    host.Wait("race post-race menu", 1).Wait("race watching 1", 5).B();
    const std::vector<std::pair<std::string, std::string>> consoles = {
        {"host", host.text}, {"a", LeavingGuestPads(2)}, {"b", GuestPads(3)}};
    std::ostringstream script;
    script << "set -u\ncd '" << dir << "'\n" << kWaitFor;
    u32 address = 2;
    for (const auto& [name, pads] : consoles) {
        std::filesystem::create_directories(dir + "/" + name);
        std::ofstream(dir + "/" + name + "/pads.txt") << pads;
        // No online service: system link needs none. The consoles wait on
        // one another in real time (a search, a connection, a load): each
        // frame sleeps a little, so that three of them do not spin two
        // processors between, and the frame limit is only a last stop far
        // beyond the run.
        script << "launch_" << name << "() { exec "
               << GameCommand(dir + "/" + name, 1, 200000,
                              " --trace-states --save-free-blocks 100 --autopilot --graphics recording"
                              " --frame-sleep-ms 2" +
                                  NetOptions(port, ("127.0.0." + std::to_string(address)).c_str(), "127.0.0.2"))
               << " > " << name << ".out 2>&1; }\n";
        ++address;
    }
    // Each guest starts once the one before it hosts or has joined, so that
    // the players are numbered in that order.
    script << "launch_host & host=$!\nwaitfor host.out 'screen 5' 1 200\n"
           << "launch_a & a=$!\nwaitfor a.out 'screen 5' 1 200\n"
           << "launch_b & b=$!\n"
           << "waitfor host.out '^result 2:' 1 600 && waitfor b.out '^result 2:' 1 200 && {\n"
           << "  kill -KILL $b; wait $b\n"
           << "  waitfor host.out 'left the session' 1 120; waitfor a.out 'left the session' 1 120\n"
           << "  kill -KILL $host; wait $host\n"
           << "  waitfor a.out 'screen 16' 1 120\n"
           << "}\n"
           << "kill -INT $a $b $host 2>/dev/null; wait\n";
    std::ofstream(dir + "/run.sh") << script.str();
    const tCommandOutcome run = RunCommand("timeout 1200 bash '" + dir + "/run.sh' 2>&1");
    ASSERT_TRUE(run.started);
    std::map<std::string, std::string> out;
    for (const auto& [name, pads] : consoles) {
        out[name] = ReadText(dir + "/" + name + ".out");
    }
    EXPECT_EQ(run.output.find("timed out"), std::string::npos) << run.output << out["host"] << out["a"] << out["b"];

    // Each console's road through the menus.
    const sGameRun hostRun = ReadGameRun(tCommandOutcome{out["host"], 0, true});
    EXPECT_EQ(MissingInOrder(hostRun.trace, {"screen 10", "screen 11", "screen 5", "screen 7", "screen 9", "screen 7",
                                             "race players 3 ready 3"}),
              "")
        << hostRun.trace;
    for (const char* guest : {"a", "b"}) {
        const sGameRun guestRun = ReadGameRun(tCommandOutcome{out[guest], 0, true});
        EXPECT_EQ(MissingInOrder(guestRun.trace,
                                 {"screen 10", "screen 11", "screen 15", "sessions found 1", "screen 5", "screen 7"}),
                  "")
            << guest << "\n" << guestRun.trace;
    }
    // After a system-link race the post-race menu holds only the exit: the
    // leaving guest takes it and is back in the lobby, and the host closes
    // its own with B.
    const sGameRun leaverRun = ReadGameRun(tCommandOutcome{out["a"], 0, true});
    const sGameRun otherRun = ReadGameRun(tCommandOutcome{out["b"], 0, true});
    EXPECT_EQ(MissingInOrder(leaverRun.trace, {"race state 9", "race post-race menu", "race post-race item 0 Quit game",
                                               "race confirm", "race confirm closed", "race post-race menu closed",
                                               "race state 2"}),
              "")
        << leaverRun.trace;
    EXPECT_EQ(MissingInOrder(hostRun.trace, {"race state 9", "race post-race menu", "race post-race item 0 Quit game",
                                             "race watching 1", "race post-race menu closed"}),
              "")
        << hostRun.trace;
    // The quitter asked the host to make its player ready, not to put it in
    // the lobby: back in the lobby its player is ready.
    const size_t quitAt = leaverRun.trace.find("race post-race menu closed\n");
    ASSERT_NE(quitAt, std::string::npos) << leaverRun.trace;
    const std::string afterQuit = leaverRun.trace.substr(quitAt, leaverRun.trace.find("race players 2", quitAt) - quitAt);
    // (A lobby count of none ready can still pass before the host has taken
    // the quitter's state, on a slow machine: only the ready one is sure.)
    EXPECT_NE(afterQuit.find("race players 3 ready 1"), std::string::npos) << leaverRun.trace;
    for (const sGameRun* run : {&leaverRun, &hostRun}) {
        EXPECT_EQ(Count(run->trace, "race post-race item "), 1u) << run->trace;
        EXPECT_EQ(Count(run->trace, "race confirm\n"), run == &leaverRun ? 1u : 0u) << run->trace;
    }
    // It stays in the lobby screen it raced from until its host goes.
    const size_t exitAt = leaverRun.trace.find("race post-race menu closed\n");
    const std::string afterExit = exitAt == std::string::npos ? "" : leaverRun.trace.substr(exitAt);
    const size_t nextScreen = afterExit.find("\nscreen ");
    EXPECT_EQ(afterExit.substr(nextScreen + 1, 10), "screen 16\n") << leaverRun.trace;
    EXPECT_EQ(Count(otherRun.trace, "race post-race menu"), 0u) << otherRun.trace;
    // The same places on the host and the staying guest, each of their
    // pilots among them; the player who left watches and has none.
    const std::string places = FirstResults(out["host"]);
    EXPECT_EQ(std::count(places.begin(), places.end(), '\n'), 2) << out["host"];
    for (const char* pilot : {"Player 1 place ", "Player 3 place "}) {
        EXPECT_NE(places.find(pilot), std::string::npos) << places;
    }
    EXPECT_EQ(places.find("Player 2 place "), std::string::npos) << places;
    EXPECT_EQ(places.find("place 0"), std::string::npos) << places;
    EXPECT_EQ(FirstResults(out["b"]), places);
    // The leaver's way back to the lobby may cross the results, which it
    // then shows as the others do.
    const std::string leaverPlaces = FirstResults(out["a"]);
    EXPECT_TRUE(leaverPlaces.empty() || leaverPlaces == places) << out["a"];
    // The killed guest's player leaves the host's session and the other
    // guest's; the killed host leaves that guest on the disconnected screen.
    EXPECT_NE(out["host"].find("player 2 left the session: Player 3\n"), std::string::npos) << out["host"];
    const size_t left = out["a"].find("player 2 left the session: Player 3\n");
    EXPECT_NE(left, std::string::npos) << out["a"];
    EXPECT_NE(out["a"].find(" screen 16\n", left == std::string::npos ? 0 : left), std::string::npos) << out["a"];
    fs::remove_all(dir);
}
