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
// results, and each writes its player's row of the track's board, which the
// service's administrator lists fastest first. B and C leave the race; back
// in the lobby B asks C as a friend from the players met; C leaves the
// session for the online menu, accepts from its friends list and opens the
// online records of the track, which show the board's rows in its order.
#include "gui/qcDisplayMaps.h"
#include "gui/qcGUI.h"
#include "tests/qvonline/AccountTool.h"
#include "tests/qvonline/GameConsole.h"
#include "tests/support/FreePortPair.h"
#include "tests/tools/GameRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The online records' tape lists the disc's tracks but the strips: the
// known ones by their icon, highest first, then the folders the display map
// does not know (they share the generic icon). It opens
// on its last entry, and each right goes one entry towards the first: the
// presses from there to the track.
u32 RecordsTapeRightsTo(const char* id)
{
    const qsTrackDisplayInfo* track = qcDisplayMaps::FindTrack(id);
    if (track == nullptr) {
        return 0;
    }
    u32 rights = 0;
    for (const auto& folder : std::filesystem::directory_iterator(std::string(QV_BINARY_DIR) + "/content/tracks")) {
        const std::string name = folder.path().filename().string();
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!folder.is_directory() || lower.find("strip") != std::string::npos) {
            continue;
        }
        const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(name.c_str());
        rights += (info != nullptr ? info->icon : qcDisplayMaps::kGenericTrackIcon) < track->icon ? 1 : 0;
    }
    return rights;
}

// Out of the race once the statistics are written: the post-race menu's
// exit, and yes on the confirmation (which opens on no); back in the lobby.
void ExitTheRace(tsPadScript& script)
{
    script.Wait("race stats 3", 10).A();
    script.Wait("race post-race menu", 5).A();
    script.Wait("race confirm", 5).Down().A();
    script.Wait("shown " + std::to_string(qcGUI::kScreenLobby), 20);
}

// A row of the service's board as its administrator lists it.
struct sBoardRow {
    std::string name;
    double lap = 0.0;
};

std::vector<sBoardRow> BoardRows(const std::string& listing)
{
    std::vector<sBoardRow> rows;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string rank, user, id, lap, speed, rating;
        sBoardRow row;
        u32 number = 0;
        if (words >> rank >> number >> user >> row.name >> id >> lap >> row.lap >> speed && rank == "rank" &&
            number == rows.size() + 1 && lap == "lap") {
            rows.push_back(row);
        }
    }
    return rows;
}

// The lap times the console traced as its first player's laps ended.
std::vector<double> TracedLaps(const std::string& trace)
{
    std::vector<double> laps;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        double time = 0.0;
        int lap = 0;
        if (std::sscanf(line.c_str(), "race lap %d %lf", &lap, &time) == 2 && lap > 0 && time > 0.0) {
            laps.push_back(time);
        }
    }
    return laps;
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
    const int discovery = FreeUdpPortPairApartFrom(port);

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
    // After the race: the session goes back to the lobby once both guests
    // have left the race.
    a.Wait("race stats 3", 10);
    a.Wait("shown " + std::to_string(qcGUI::kScreenLobby), 10);

    // B: a quick match, which joins the first session found.
    tsPadScript b = ToTheLogonScreen();
    SignIn(b);
    b.Pause(30).A();
    b.Wait(On(qcGUI::kScreenOnlineMatch), 30).A();
    ReadyInTheSelectScreen(b, 2);
    HoldTheThrottle(b);
    ExitTheRace(b);
    // In the lobby its one entry, friends and players: the options' players
    // met open on the newest, Carol; a friend request asked for and
    // confirmed (the confirmation opens on cancel).
    b.Pause(20).A();
    // One step at a time, each on the menu's answer: a second press in the
    // frames the menu takes to move is not heard.
    b.Wait("menu item Friends", 10).Down();
    b.Wait("menu item Appear offline", 10).Down();
    b.Wait("menu item Players", 10).A();
    b.Wait("race menu 2", 10).Down();
    b.Wait("menu item Send friend request", 10).A();
    b.Wait("race menu 6", 10).Down();
    b.Wait("menu item Confirm", 10).A();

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
    // The search can end before the browser's fade-in does, and a press
    // during the fade is not heard: 1.2 s of the game's clock after the
    // search, both are over.
    c.Wait(On(qcGUI::kScreenSessionBrowser), 30).Wait("sessions found 1", 10).Pause(30).A();
    ReadyInTheSelectScreen(c, 3);
    HoldTheThrottle(c);
    // Out of the race, out of the session to the online menu. Bob's
    // friend request accepted from the friends entry (three to the right of
    // the join entry), whose options open on the friends list; its actions for a request begin with
    // accepting it (the confirmation opens on cancel). Back to the menu,
    // and on to the online records (the last entry) of the race's track.
    ExitTheRace(c);
    c.Pause(20).B();
    c.Wait(On(qcGUI::kScreenMultiplayerSelect), 20).B();
    c.Wait("shown " + std::to_string(qcGUI::kScreenOnlineMenu), 20).Right(3).A();
    // The options tell the friends as they open, or once the request comes.
    c.Wait("menu item Friends", 10);
    c.Wait("friend 0 Bob request-received", 10).A();
    c.Wait("race menu 3", 10).Down();
    c.Wait("menu item Accept friend request", 10).A();
    c.Wait("race menu 6", 10).Down();
    c.Wait("menu item Confirm", 10).A();
    c.Wait("friend 0 Bob friend", 10).B();
    c.Wait("race menu 1", 10).B();
    c.Wait("race menu 0", 10).Right().A();
    // The records' tape opens past the race's track, on a generated road
    // (the oval or the ridgeway), which shows the board of the track whose
    // road it is (its rows come in while the screen fades in).
    const u32 rights = RecordsTapeRightsTo("dud-azu");
    ASSERT_GT(rights, 0u);
    c.Wait("shown " + std::to_string(qcGUI::kScreenOnlineTrackRecord), 20).Right(rights);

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

    // The rows reached the track's board: each pilot once, with a lap time
    // the pilot's console drove.
    // The board of a track is its number + 1, as the records screen asks.
    const qsTrackDisplayInfo* raced = qcDisplayMaps::FindTrack("dud-azu");
    ASSERT_NE(raced, nullptr);
    const std::string listing = Admin(database, "admin board " + std::to_string(raced->track_number + 1));
    const std::vector<sBoardRow> board = BoardRows(listing);
    ASSERT_EQ(board.size(), 3u) << listing;
    // Ranked by the rating, which the best lap gives: fastest first.
    EXPECT_LE(board[0].lap, board[1].lap) << listing;
    EXPECT_LE(board[1].lap, board[2].lap) << listing;
    const std::pair<const char*, GameConsole*> pilots[] = {{"Alice", &consoleA}, {"Bob", &consoleB},
                                                            {"Carol", &consoleC}};
    for (const auto& [name, console] : pilots) {
        const auto row = std::find_if(board.begin(), board.end(), [&](const sBoardRow& r) { return r.name == name; });
        ASSERT_NE(row, board.end()) << name << "\n" << listing;
        const std::vector<double> laps = TracedLaps(console->Trace());
        EXPECT_TRUE(std::any_of(laps.begin(), laps.end(), [&](double lap) { return std::abs(lap - row->lap) < 0.002; }))
            << name << " " << row->lap << "\n" << console->Trace();
        EXPECT_GT(row->lap, 5.0) << listing;
        EXPECT_LT(row->lap, 600.0) << listing;
    }

    // Carol's online records show the board's rows in its order.
    EXPECT_TRUE(consoleC.WaitFor("records track_dud-azu rows 3", 240)) << dump();
    {
        const std::string trace = consoleC.Trace();
        // The entry it opened on first, a generated road, asked for and
        // showed its board: the oval's is the raced track's (three rows),
        // the ridgeway's Raridaza's (none).
        const size_t opened = trace.find("records tape ");
        ASSERT_NE(opened, std::string::npos) << trace;
        const std::string road = trace.substr(opened + 13, trace.find('\n', opened) - opened - 13);
        ASSERT_TRUE(road == "oval" || road == "ridgeway") << trace;
        EXPECT_EQ(MissingInOrder(trace, {"records tape " + road,
                                         "records " + road + " rows " + (road == "oval" ? "3" : "0"),
                                         "records tape dud-azu"}),
                  "")
            << trace;
        std::vector<std::string> shown = {"records tape dud-azu", "records track_dud-azu rows 3"};
        for (size_t i = 0; i < board.size(); ++i) {
            shown.push_back("records row " + std::to_string(i + 1) + " " + board[i].name);
        }
        EXPECT_EQ(MissingInOrder(trace, shown), "") << trace;
    }

    // Bob asked Carol from the players met, Carol accepted: each one's
    // friends list, and the service's rows, show the other as a friend.
    EXPECT_TRUE(consoleB.WaitFor("friend 0 Carol friend", 240)) << dump();
    EXPECT_EQ(MissingInOrder(consoleB.Trace(), {"race menu 2", "menu item Send friend request",
                                                "menu item Confirm", "friend 0 Carol request-sent",
                                                "friend 0 Carol friend"}),
              "")
        << consoleB.Trace();
    // Carol's list may tell the friendship a poll after Bob's.
    EXPECT_TRUE(consoleC.WaitFor("friend 0 Bob friend", 240)) << dump();
    EXPECT_EQ(MissingInOrder(consoleC.Trace(), {"friend 0 Bob request-received", "menu item Accept friend request",
                                                "menu item Confirm", "friend 0 Bob friend"}),
              "")
        << consoleC.Trace();
    const std::string friendsOfBob = Admin(database, "admin friends Bob");
    const std::string friendsOfCarol = Admin(database, "admin friends Carol");
    EXPECT_EQ(friendsOfBob.substr(0, 6), "Carol ") << friendsOfBob;
    EXPECT_NE(friendsOfBob.find(" friend\n"), std::string::npos) << friendsOfBob;
    EXPECT_EQ(friendsOfCarol.substr(0, 4), "Bob ") << friendsOfCarol;
    EXPECT_NE(friendsOfCarol.find(" friend\n"), std::string::npos) << friendsOfCarol;

    // Closed as a window is: each ends with status 0 (what it printed last
    // tells why not).
    for (GameConsole* console : {&consoleC, &consoleB, &consoleA}) {
        const int status = console->Stop();
        const std::string output = console->Output();
        EXPECT_EQ(status, 0) << output.substr(output.size() > 9000 ? output.size() - 9000 : 0);
    }
    EXPECT_EQ(service.Stop(), 0);
}
