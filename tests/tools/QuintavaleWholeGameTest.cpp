// The whole game from power-on in one run, as a player walks it with one
// pad that follows the GUI trace: the films and the title, going on without
// a profile, every row of the options, the gallery's sections and the
// credits, a time trial's track carousel left again, a quick race on the
// oval (two laps, the fewest the menus offer) the AI drives to its results
// and replay (whose save, with no room on the drive, opens the choice of a
// replay to overwrite), the championship's event list, split screen to its
// lobby, the system link's browser and hosting, the online sign-in (a
// player turned away, then one signed in), the online menu's match screen
// and records, and back to the main menu. Every screen of the GUI's table
// that a single console can reach is entered; nothing is drawn (the
// recording graphics backend) so that the one race stays cheap.
#include "client/app/qcGuiTrace.h"
#include "gui/qcGUI.h"
#include "tests/support/FreePortPair.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace {

std::string On(u32 screen)
{
    return qcGuiTrace::ScreenLine(static_cast<s32>(screen));
}

bool Entered(const sGameRun& run, u32 screen)
{
    const std::string line = On(screen);
    return std::any_of(run.lines.begin(), run.lines.end(), [&](const auto& entry) { return entry.second == line; });
}

// Screens a single console cannot enter from its menus, with why.
const std::set<u32> kOutOfReach = {
    // No entry of the main menu pushes it: split screen goes through the
    // multiplayer select screen.
    qcGUI::kScreenMultiplayerSelectSplit,
    // It tells of a lost peer: one console has none.
    qcGUI::kScreenDisconnected,
};

// Updates after a screen is entered before a press: its fade-in (1.2 a
// second, 21 updates of 40 ms) has ended.
constexpr u32 kSettle = 30;

// Films, title, on without a profile (the drive has no room for one), then
// each row of the options opened and left (the three rows of controllers
// that are not plugged in cannot be opened), and back.
void Options(tsPadScript& script)
{
    script.Wait("box 18 15", 20).A();
    script.n += 30;
    script.Right().A();
    script.Wait(On(qcGUI::kScreenMainMenu), 30).Right(5).A();
    script.Wait(On(qcGUI::kScreenOptionsMenu), kSettle);
    for (u32 row = 0; row < 10; ++row) {
        if (row < 3 || row > 5) {
            script.A().Pause(6).B().Pause(6);
        }
        script.Right();
    }
    script.Pause(10).B();
}

// The gallery's images, movies, replays, records and (past the online
// records, locked without a signed-in player) the credits, each left again.
void Gallery(tsPadScript& script)
{
    script.Wait(On(qcGUI::kScreenMainMenu), kSettle).Left().A();
    const std::pair<u32, u32> sections[] = {{0, qcGUI::kScreenImageSelect},
                                              {1, qcGUI::kScreenMovieSelect},
                                              {1, qcGUI::kScreenReplaySelect},
                                              {1, qcGUI::kScreenRecordSelect},
                                              {2, qcGUI::kScreenCredits}};
    for (const auto& [steps, section] : sections) {
        script.Wait(On(qcGUI::kScreenGallery), kSettle).Right(steps).A();
        script.Wait(On(section), kSettle).B();
    }
    script.Wait(On(qcGUI::kScreenGallery), kSettle).B();
}

// A time trial's pilot and gears, its track carousel left again; then a
// quick race on the first track (the oval) with the fewest laps, the intro
// skipped, and in its replay the save asked for; the drive has no room, so
// the overwrite choice opens with its notice; back to the main menu.
void QuickRace(tsPadScript& script)
{
    script.Wait(On(qcGUI::kScreenMainMenu), kSettle).Left(2).A();
    script.Wait(On(qcGUI::kScreenSingleplayerSelect), kSettle).A();
    script.n += 40;
    script.A();
    script.Wait(On(qcGUI::kScreenTrackSelect), kSettle).B();
    script.Wait(On(qcGUI::kScreenSingleplayerSelect), kSettle).B();
    script.Wait(On(qcGUI::kScreenMainMenu), kSettle).Left(2).A();
    QuickRaceToItsReplaySave(script);
    script.Wait("box 27 4", 20).A();
    script.Wait(On(qcGUI::kScreenRaceSelect), kSettle).B();
    script.Wait(On(qcGUI::kScreenSingleplayerSelect), kSettle).B();
}

// The championship's pilot and gears, its event list, and back.
void Championship(tsPadScript& script)
{
    script.Wait(On(qcGUI::kScreenMainMenu), kSettle).Right().A();
    script.Wait(On(qcGUI::kScreenSingleplayerSelect), kSettle).A();
    script.n += 40;
    script.A();
    script.Wait(On(qcGUI::kScreenEventSelect), kSettle).B();
}

// Multiplayer: split screen's pilot and gears to its lobby and back; system
// link's browser (joining) and hosting, each left.
void Multiplayer(tsPadScript& script)
{
    script.Wait(On(qcGUI::kScreenMainMenu), kSettle).Right(2).A();
    script.Wait(On(qcGUI::kScreenMultiplayerMenu), kSettle).A();
    script.Wait(On(qcGUI::kScreenMultiplayerSelect), kSettle).Pause(20).A().Pause(10).A().Pause(5).A();
    script.Wait(On(qcGUI::kScreenLobby), kSettle).B();
    script.Wait(On(qcGUI::kScreenMultiplayerSelect), kSettle).B();
    script.Wait(On(qcGUI::kScreenMultiplayerMenu), kSettle).Right().A();
    script.Wait(On(qcGUI::kScreenSystemLink), kSettle).A();
    script.Wait(On(qcGUI::kScreenSessionBrowser), kSettle).B();
    script.Wait(On(qcGUI::kScreenSystemLink), kSettle).Right().A();
    script.Wait(On(qcGUI::kScreenMultiplayerSelect), kSettle).B();
    script.Wait(On(qcGUI::kScreenSystemLink), kSettle).B();
}

// Online, against the stand-in service: on the sign-in screen the
// new-account row's question; "Busy", whom the service turns away as too
// busy (the error screen's "continue" leads back); "Player" signs in. The
// online menu's match screen and its online records, each left; back on the
// sign-in screen, where the signed-in port is ready again, two B's leave it
// idle and the third asks whether to sign out: A signs out, and on to the
// main menu.
void Online(tsPadScript& script)
{
    script.Wait(On(qcGUI::kScreenMultiplayerMenu), kSettle).Right().A();
    script.Wait(On(qcGUI::kScreenOnlineLogon), kSettle).A().Pause(10).Down(2).A();
    script.Wait("box 0 12", 10).A().Pause(10).Up().A().Pause(10).A();
    script.Wait(On(qcGUI::kScreenReboot), kSettle).A();
    script.Wait(On(qcGUI::kScreenOnlineLogon), kSettle).A().Pause(10).A().Pause(10).A();
    script.Wait(On(qcGUI::kScreenOnlineMenu), kSettle).A();
    script.Wait(On(qcGUI::kScreenOnlineMatch), kSettle).B();
    script.Wait(On(qcGUI::kScreenOnlineMenu), kSettle).Left().A();
    script.Wait(On(qcGUI::kScreenOnlineTrackRecord), kSettle).B();
    script.Wait(On(qcGUI::kScreenOnlineMenu), kSettle).B();
    script.Wait(On(qcGUI::kScreenOnlineLogon), kSettle).B().Pause(10).B().Pause(10).B().Pause(10).A();
    script.Wait(On(qcGUI::kScreenMultiplayerMenu), kSettle).B();
}

} // namespace

TEST(QuintavaleWholeGame, EveryScreenAConsoleReachesIsEnteredOnOneRoadFromPowerOn)
{
    const std::string dir = ScratchFolder("quintavale-whole-game");
    tsPadScript script = SkipFilmsAndStart(1);
    Options(script);
    Gallery(script);
    QuickRace(script);
    Championship(script);
    Multiplayer(script);
    Online(script);
    std::ofstream(dir + "/pads.txt") << script.text;
    // The stand-in online service signs its players in; 10 free blocks leave
    // no room for a profile or a replay. The later --graphics wins over the
    // headless one. System link and the online game wire the network on
    // ports of this run's own: others that run beside it may hold the
    // default ones. The road ends near frame 4080 in every build (the
    // frames count 40 ms each).
    const int port = FreeUdpPortPair();
    const sGameRun run = ReadGameRun(RunCommand(
        "timeout 600 env QV_ONLINE_BACKEND=scripted " +
        GameCommand(dir, 1, 4400,
                    " --graphics recording --autopilot --trace-states --save-free-blocks 10 --net-port " +
                        std::to_string(port) + " --net-discovery-port " + std::to_string(port + 1)) +
        " 2>&1"));
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;

    std::string missing;
    for (u32 screen = 0; screen < qcGUI::kScreenCount; ++screen) {
        if (kOutOfReach.count(screen) == 0 && !Entered(run, screen)) {
            missing += std::string(" ") + qcGUI::kScreenClasses[screen];
        }
    }
    EXPECT_EQ(missing, "") << run.trace;

    EXPECT_EQ(MissingInOrder(run.trace,
                             {On(qcGUI::kScreenLogo), "film start videos/brio", On(qcGUI::kScreenStart),
                              On(qcGUI::kScreenProfile), On(qcGUI::kScreenMainMenu), On(qcGUI::kScreenOptionsMenu),
                              On(qcGUI::kScreenMainMenu), On(qcGUI::kScreenGallery), On(qcGUI::kScreenImageSelect),
                              On(qcGUI::kScreenMovieSelect), On(qcGUI::kScreenReplaySelect),
                              On(qcGUI::kScreenRecordSelect), On(qcGUI::kScreenCredits), On(qcGUI::kScreenGallery),
                              On(qcGUI::kScreenMainMenu), On(qcGUI::kScreenTrackSelect),
                              On(qcGUI::kScreenRaceSelect), "race state 8", "race state 9", "race state 10",
                              "race replay menu", "race state 2", On(qcGUI::kScreenOverwriteReplay), "box 27 4",
                              On(qcGUI::kScreenRaceSelect), On(qcGUI::kScreenMainMenu),
                              On(qcGUI::kScreenEventSelect), On(qcGUI::kScreenMainMenu),
                              On(qcGUI::kScreenMultiplayerMenu), On(qcGUI::kScreenMultiplayerSelect),
                              On(qcGUI::kScreenLobby), On(qcGUI::kScreenSystemLink),
                              On(qcGUI::kScreenSessionBrowser), On(qcGUI::kScreenMultiplayerSelect),
                              On(qcGUI::kScreenSystemLink), On(qcGUI::kScreenMultiplayerMenu),
                              On(qcGUI::kScreenOnlineLogon), "box 0 12", On(qcGUI::kScreenReboot),
                              "box text The online service is too busy.",
                              On(qcGUI::kScreenOnlineLogon), On(qcGUI::kScreenOnlineMenu),
                              On(qcGUI::kScreenOnlineMatch), On(qcGUI::kScreenOnlineMenu),
                              On(qcGUI::kScreenOnlineTrackRecord), On(qcGUI::kScreenOnlineMenu),
                              On(qcGUI::kScreenOnlineLogon), On(qcGUI::kScreenMultiplayerMenu),
                              On(qcGUI::kScreenMainMenu)}),
              "")
        << run.trace;
    // One race only, and no peer lost on the way.
    const size_t finished = run.trace.find("race state 9");
    EXPECT_EQ(run.trace.find("race state 9", finished + 1), std::string::npos) << run.trace;
    EXPECT_FALSE(Entered(run, qcGUI::kScreenDisconnected)) << run.trace;
    std::filesystem::remove_all(dir);
}
