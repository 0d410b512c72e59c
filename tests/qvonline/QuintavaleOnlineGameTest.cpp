// The online game as players play it: qvonline with an account for each of
// three quintavale consoles on 127.0.0.2, .3 and .4, each headless from
// power-on on a scripted pad that waits for the GUI's trace before each
// press. A signs in on the logon screen with its pass code (a wrong entry
// first: the service's answer brings the notice) and hosts a public game,
// whose track it chooses in the lobby: the service lists the session with
// that track and the AI's skill bracket. B's quick match joins it; C's
// optimatch (skill, track, players) lists it and joins it from the browser;
// all three players are ready in the host's lobby. The host starts the race:
// each console loads the track, its pilot drives the two laps to the
// results, and each writes its player's row of the track's board.
#include "gui/qcDisplayMaps.h"
#include "gui/qcGUI.h"
#include "tests/qvonline/AccountTool.h"
#include "tests/qvonline/GameConsole.h"
#include "tests/support/FreePortPair.h"
#include "tests/tools/GameRunSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace qvtest;

namespace {

// The pilot, the gears and ready on the select screen, once the console's
// own player is in the session.
void ReadyInTheSelectScreen(tsPadScript& script, u32 players)
{
    script.Wait(On(qcGUI::kScreenMultiplayerSelect), 10).Wait("race players " + std::to_string(players), 10);
    script.A().Pause(10).A().Pause(10).A().Pause(10).A();
    script.Wait(On(qcGUI::kScreenLobby), 10);
}

// A guest's pilot in the race: the throttle held, the autopilot steering.
void HoldTheThrottle(tsPadScript& script)
{
    script.Press("rt=255", "rt=255");
}

// The pass code's buttons, as qvaccount takes them and as pressed.
const char* const kPassCode = "up down x y";
void EnterPassCode(tsPadScript& script)
{
    script.Up().Down().Press("x=255", "x=0").Y().A();
}

// The position of the track among the optimatch's track choices ("any"
// first, then the display map's tracks in its order), as the match screen
// lists them.
u32 OptimatchTrackChoice(const char* nameKey)
{
    u32 choice = 1;
    const qcDisplayMaps::tTrackMap& map = qcDisplayMaps::TrackMap();
    for (auto it = map.Begin(); it.node != nullptr; map.Next(it), ++choice) {
        if (it.node->value.name_key == nameKey) {
            return choice;
        }
    }
    return 0;
}

} // namespace

TEST(QuintavaleOnlineGame, ThreeConsolesSignInHostAndJoinThroughQuickMatchAndOptimatch)
{
    TempFolder folder("quintavale-online-game");
    ASSERT_FALSE(folder.Path().empty());
    const std::string database = "sqlite:" + (folder / "service.sqlite");
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.22", database, folder.Path())) << service.Log();
    AccountTool listA(folder / "a-accounts.json");
    AccountTool listB(folder / "b-accounts.json");
    AccountTool listC(folder / "c-accounts.json");
    ASSERT_EQ(listA.Create("Alice", service.Url()).size(), 64u) << service.Log();
    ASSERT_EQ(listB.Create("Bob", service.Url()).size(), 64u);
    ASSERT_EQ(listC.Create("Carol", service.Url()).size(), 64u);
    int status = -1;
    listA.Run("set-pass-code Alice", "", kPassCode, &status);
    ASSERT_EQ(status, 0);
    const int port = FreeUdpPortPair();
    int discovery = FreeUdpPortPair();
    while (discovery >= port - 1 && discovery <= port + 1) {
        discovery = FreeUdpPortPair();
    }

    // A: a wrong pass code first (the notice), then the right one; ready,
    // signed in; hosts a public game; in the lobby the first championship
    // track, the fewest laps, the AI's skill left as it is (the session's
    // skill bracket 2).
    tsPadScript a = ToTheLogonScreen();
    a.A().Pause(10).A().Pause(10).Up(4).A();
    a.Wait("box 0 4 Wrong pass code", 10).A();
    a.Pause(10).A().Pause(10);
    EnterPassCode(a);
    a.Pause(30).A();
    a.Wait(On(qcGUI::kScreenOnlineMenu), 30).Right().A();
    ReadyInTheSelectScreen(a, 1);
    a.Pause(30).A();
    // The tracks' tape opens on the oval, which has no leaderboard: two to
    // the right lies the first championship track, open without a profile.
    a.Wait(On(qcGUI::kScreenRaceSelect), 40).Right(2).A().Pause(10).A().Pause(10).A();
    // Once all three are ready the lobby's start entry, beside the track's.
    a.Wait("race players 3 ready 3", 40).Right().A();

    // B: a quick match, which joins the first session found.
    tsPadScript b = ToTheLogonScreen();
    SignIn(b);
    b.Pause(30).A();
    b.Wait(On(qcGUI::kScreenOnlineMatch), 30).A();
    ReadyInTheSelectScreen(b, 2);
    HoldTheThrottle(b);

    // C: an optimatch for skill 2, the host's track and at least two
    // players; the list's first session joined.
    const u32 track = OptimatchTrackChoice("track_dud-azu");
    ASSERT_NE(track, 0u);
    tsPadScript c = ToTheLogonScreen();
    SignIn(c);
    c.Pause(30).A();
    c.Wait(On(qcGUI::kScreenOnlineMatch), 30).Right().A();
    // The settings open on "find"; the edit pages take left and right.
    c.Pause(20).Right().A().Pause(10).Right(2).A();
    c.Pause(20).Right().A().Pause(10).Right(track).A();
    c.Pause(20).Right().A().Pause(10).Right(2).A();
    c.Pause(20).Right().A();
    c.Wait(On(qcGUI::kScreenSessionBrowser), 30).Wait("sessions found 1", 10).A();
    ReadyInTheSelectScreen(c, 3);
    HoldTheThrottle(c);

    GameConsole consoleA(folder, "a");
    GameConsole consoleB(folder, "b");
    GameConsole consoleC(folder, "c");
    const auto dump = [&] {
        return "--- a\n" + consoleA.Output() + "--- b\n" + consoleB.Output() + "--- c\n" + consoleC.Output() +
               "--- service\n" + service.Log();
    };
    ASSERT_TRUE(consoleA.Start(a, "127.0.0.2", port, discovery, service.Url(), listA.File()));
    // B once the host's session has its track, C once B is in it.
    ASSERT_TRUE(consoleA.WaitFor(On(qcGUI::kScreenLobby), 240, 2)) << dump();
    // The service lists the session with the lobby's track, the AI's skill
    // bracket and its one player (the host refreshes it on each change: the
    // race set-up's last two a frame or two behind the screen).
    const std::string advertised = "public 1/8 private 0/0 skill 2 track 0 players 1 name \"Alice\"";
    std::string sessions;
    for (int i = 0; i < 100 && sessions.find(advertised) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sessions = Admin(database, "admin sessions");
    }
    EXPECT_NE(sessions.find(" host 127.0.0.2:0 " + advertised), std::string::npos) << sessions;
    ASSERT_TRUE(consoleB.Start(b, "127.0.0.3", port, discovery, service.Url(), listB.File()));
    ASSERT_TRUE(consoleA.WaitFor("race players 2 ready 2", 240)) << dump();
    ASSERT_TRUE(consoleC.Start(c, "127.0.0.4", port, discovery, service.Url(), listC.File()));
    ASSERT_TRUE(consoleA.WaitFor("race players 3 ready 3", 600)) << dump();
    EXPECT_TRUE(consoleB.WaitFor("race players 3 ready 3", 120)) << dump();
    EXPECT_TRUE(consoleC.WaitFor("race players 3 ready 3", 120)) << dump();
    // The session lists the three.
    sessions = Admin(database, "admin sessions");
    EXPECT_NE(sessions.find("public 3/8 private 0/0 skill 2 track 0 players 3"), std::string::npos) << sessions;

    // The race: each console loads the host's track, its own pilot drives
    // the two laps to the results, and it writes its player's statistics.
    for (GameConsole* console : {&consoleA, &consoleB, &consoleC}) {
        EXPECT_TRUE(console->WaitFor("race stats 3", 240)) << dump();
        const std::string trace = console->Trace();
        // The last lap, the finish and the statistics' read come in the
        // same frame, in an order of no matter.
        EXPECT_EQ(MissingInOrder(trace, {"race state 5", "race state 8", "race stats 2", "race stats 3"}), "")
            << trace;
        EXPECT_EQ(MissingInOrder(trace, {"race state 8", "race lap 2"}), "") << trace;
        EXPECT_EQ(MissingInOrder(trace, {"race state 8", "race state 9"}), "") << trace;
    }

    // Each console's road through the menus.
    const std::string wrong = "box 0 4 Wrong pass code";
    EXPECT_EQ(MissingInOrder(consoleA.Trace(), {On(qcGUI::kScreenOnlineLogon), wrong, On(qcGUI::kScreenOnlineMenu),
                                                 On(qcGUI::kScreenMultiplayerSelect), On(qcGUI::kScreenLobby),
                                                 On(qcGUI::kScreenRaceSelect), On(qcGUI::kScreenLobby)}),
              "")
        << consoleA.Trace();
    for (GameConsole* guest : {&consoleB, &consoleC}) {
        const std::string trace = guest->Trace();
        EXPECT_EQ(MissingInOrder(trace, {On(qcGUI::kScreenOnlineLogon), On(qcGUI::kScreenOnlineMenu),
                                         On(qcGUI::kScreenOnlineMatch), On(qcGUI::kScreenSessionBrowser),
                                         "sessions found 1", On(qcGUI::kScreenMultiplayerSelect),
                                         On(qcGUI::kScreenLobby)}),
                  "")
            << trace;
        EXPECT_EQ(trace.find(wrong), std::string::npos);
    }
    // The pass code was checked twice by the service, wrong then right.
    const std::string log = service.Log();
    size_t checks = 0;
    for (size_t at = log.find("POST /v1/passcode/check 200"); at != std::string::npos;
         at = log.find("POST /v1/passcode/check 200", at + 1)) {
        ++checks;
    }
    EXPECT_EQ(checks, 2u) << log;
    // Each console wrote its player's row of the track's board.
    size_t writes = 0;
    for (size_t at = log.find("POST /v1/stats/write 200"); at != std::string::npos;
         at = log.find("POST /v1/stats/write 200", at + 1)) {
        ++writes;
    }
    EXPECT_EQ(writes, 3u) << log;

    // Closed as a window is: each ends with status 0 (what it printed last
    // tells why not).
    for (GameConsole* console : {&consoleC, &consoleB, &consoleA}) {
        const int status = console->Stop();
        const std::string output = console->Output();
        EXPECT_EQ(status, 0) << output.substr(output.size() > 9000 ? output.size() - 9000 : 0);
    }
    EXPECT_EQ(service.Stop(), 0);
}
