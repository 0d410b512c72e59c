// The in-race menus in a two-player split-screen race of the game program,
// driven by scripted pads that follow the GUI trace: player 2 pauses and
// alone drives the pause menu, lowers the music in the options, restarts
// through the confirmation; at the finish the post-race menu's save writes
// the attract recording into the content overlay and its exit leaves the
// race. A console hosting a network game pauses alone: the race goes on,
// and the stick that moves its pause menu does not steer its blade. A
// quick race quit from the pause menu after a lap retires its player: the
// results hold it unplaced with its laps, which enter the track's records.
#include "screens/progress/qcProfileWrapper.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kPadScript = R"(0 insert 0 pad
0 insert 1 pad
1 state 0 rt=255
1 state 1 rt=255
wait race state 6
10 state 0 buttons=0x10
12 state 0 buttons=0
wait race state 8
30 state 1 buttons=0x10
33 state 1 buttons=0
wait race pause 1
# Player 1's down is not the menu's: the options stay selected.
5 state 0 buttons=0x2
7 state 0 buttons=0
10 state 1 a=255
12 state 1 a=0
wait race menu 1
# Down twice to the music level, two steps down, B back to the pause menu.
5 state 1 buttons=0x2
7 state 1 buttons=0
9 state 1 buttons=0x2
11 state 1 buttons=0
13 state 1 buttons=0x4
15 state 1 buttons=0
17 state 1 buttons=0x4
19 state 1 buttons=0
21 state 1 b=255
23 state 1 b=0
wait race menu 0
# Restart, and yes on the confirmation (which opens on no).
5 state 1 buttons=0x2
7 state 1 buttons=0
9 state 1 a=255
11 state 1 a=0
wait race confirm
5 state 1 buttons=0x2
7 state 1 buttons=0
9 state 1 a=255
11 state 1 a=0
wait race state 6
10 state 0 buttons=0x10
12 state 0 buttons=0
wait race state 9
10 state 1 a=255
12 state 1 a=0
wait race post-race menu
# Save, then yes: the recording is written and the race left.
5 state 1 buttons=0x2
7 state 1 buttons=0
9 state 1 a=255
11 state 1 a=0
wait race confirm
5 state 1 buttons=0x2
7 state 1 buttons=0
9 state 1 a=255
11 state 1 a=0
)";

}  // namespace

TEST(QuintavaleInRaceMenus, SplitScreenPauseOptionsRestartAndPostRaceSave)
{
    const std::string dir = ScratchFolder("quintavale-in-race-menus");
    std::ofstream(dir + "/pads.txt") << kPadScript;
    const sGameRun run = ReadGameRun(RunCommand(
        "timeout 600 " + QuintavaleCommand(dir, "--race oval --laps 1 --blades 4 --players 2 --trace-gui --frames 3000") +
        " 2>&1"));
    ASSERT_TRUE(run.outcome.started);
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.output;
    // The profile's music level is 0.70: two steps of 5 %.
    EXPECT_EQ(MissingInOrder(run.trace, {"race state 8", "race pause 1", "race menu 1", "volume 2 0.65",
                                         "volume 2 0.60", "race menu 0", "race confirm", "race state 2", "race resume",
                                         "race state 8", "race state 9", "race post-race menu", "race confirm",
                                         "race post-race menu closed"}),
              "")
        << run.trace;
    // Nobody else paused, and only the restarted race reached its finish.
    size_t finishes = 0;
    for (const auto& [frame, line] : run.lines) {
        EXPECT_TRUE(line.rfind("race pause", 0) != 0 || line == "race pause 1") << line;
        finishes += line == "race state 9" ? 1 : 0;
    }
    EXPECT_EQ(finishes, 1u) << run.trace;
    const std::filesystem::path saved = std::filesystem::path(dir) / "u/content/attract/oval.fab";
    ASSERT_TRUE(std::filesystem::is_regular_file(saved)) << run.outcome.output;
    EXPECT_GT(std::filesystem::file_size(saved), 1000u);
    std::filesystem::remove_all(dir);
}

namespace {

// The host's pad: the throttle held from the start; eight seconds into the
// race START pauses, and with the pause menu open the stick is pushed hard
// left for four seconds; B resumes, and the stick is pushed left again.
const char* const kNetworkPausePads = R"(0 insert 0 pad
1 state 0 rt=255
wait race state 8
200 state 0 buttons=0x10
202 state 0 buttons=0
wait race pause 0
5 state 0 lx=-32768
105 state 0 lx=0
110 state 0 b=255
112 state 0 b=0
wait race resume
20 state 0 lx=-32768
80 state 0 lx=0
)";

struct sSteering {
    std::vector<float> paused;   // each second's steering while the menu was open
    std::vector<float> resumed;  // and after it closed
};

// The blade's steering in the "speed NAME at T s: N mph, steering S" lines,
// by whether the pause menu was open.
sSteering SteeringByPause(const std::string& output)
{
    sSteering found;
    std::istringstream lines(output);
    std::string line;
    int phase = 0;
    while (std::getline(lines, line)) {
        if (line.find(" race pause ") != std::string::npos) {
            phase = 1;
        } else if (line.find(" race resume") != std::string::npos) {
            phase = 2;
        }
        const size_t at = line.find(", steering ");
        float steering = 0.0f;
        if (line.rfind("speed ", 0) != 0 || at == std::string::npos ||
            std::sscanf(line.c_str() + at, ", steering %f", &steering) != 1) {
            continue;
        }
        if (phase == 1) {
            found.paused.push_back(steering);
        } else if (phase == 2) {
            found.resumed.push_back(steering);
        }
    }
    return found;
}

}  // namespace

// A network game pauses per console: the host's own launch event (a
// network game, though no other console joins) goes on while its pause
// menu is open. The pad's yokes then move the menu only: the blade runs on
// without steering, and steers with the same stick once the race resumes.
TEST(QuintavaleInRaceMenus, APausedNetworkConsolesStickMovesItsMenuNotItsBlade)
{
    const std::string dir = ScratchFolder("quintavale-network-pause");
    std::ofstream(dir + "/pads.txt") << kNetworkPausePads;
    const tCommandOutcome run = RunCommand(
        "timeout 300 " +
        QuintavaleCommand(dir, "--race oval --laps 2 --blades 1 --trace-gui --frames 700 -- server solo", "recording") +
        " 2>&1");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.status, 0) << run.output;
    const sGameRun traced = ReadGameRun(run);
    EXPECT_EQ(MissingInOrder(traced.trace, {"race state 8", "race pause 0", "race resume"}), "") << traced.trace;
    const sSteering steering = SteeringByPause(run.output);
    // The race went on under the menu (a whole second at least three times
    // over), straight ahead.
    ASSERT_GE(steering.paused.size(), 3u) << run.output;
    for (const float s : steering.paused) {
        EXPECT_EQ(s, 0.0f) << run.output;
    }
    // The same stick steers once the menu is closed.
    float leftmost = 0.0f;
    for (const float s : steering.resumed) {
        leftmost = std::min(leftmost, s);
    }
    EXPECT_LT(leftmost, -0.5f) << run.output;
    std::filesystem::remove_all(dir);
}

namespace {

// The player's own row in a record table; the oval's place in the track
// list and the lowest value of a new profile's lap table for it.
constexpr u32 kOwnRecordHolder = 12;
constexpr u32 kOvalIndex = 0;
constexpr float kOvalDefaultBestLap = 22.2f;

}  // namespace

// A quick race from the menus on a new profile: the oval with the fewest
// laps against the AI, the AI driving the player's blade. After the first
// full lap the pause menu's quit and yes: the player retires, the race's
// results come (the quitter unplaced, its laps kept) and the race is left
// for the race set-up, which saves the profile with that lap in the oval's
// table.
TEST(QuintavaleInRaceMenus, AQuickRaceQuitAfterALapRetiresThePlayerAndKeepsItsLap)
{
    const std::string dir = ScratchFolder("quintavale-quick-race-quit");
    tsPadScript script = ToTheMainMenu(4, true);
    script.Wait("screen 1", 30).A();
    QuickRaceToItsStart(script);
    // The exit is below the options and the restart; the confirmation
    // opens on no.
    script.Wait("race lap 1", 10).Start();
    script.Wait("race pause 0", 10).Down(2).A();
    script.Wait("race confirm", 10).Down().A();
    const sGameRun run = RunGame(dir, 4, script.text, 2000, " --autopilot --trace-states --graphics recording");
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.trace, {"screen 9", "race state 8", "race lap 1", "race pause 0", "race confirm",
                                         "race state 2", "shown 9"}),
              "")
        << run.trace;
    // No finish and no replay: the race was left at once.
    EXPECT_EQ(run.trace.find("race state 10"), std::string::npos) << run.trace;
    // The one full lap driven.
    float lap = 0.0f;
    for (const auto& [frame, line] : run.lines) {
        int n = 0;
        float time = 0.0f;
        if (std::sscanf(line.c_str(), "race lap %d %f", &n, &time) == 2 && n == 1) {
            lap = time;
        }
    }
    ASSERT_GT(lap, 0.0f) << run.trace;
    ASSERT_LT(lap, kOvalDefaultBestLap) << "the oval's default table would keep the lap out";
    // The results: the quitter retired, unplaced.
    EXPECT_NE(run.outcome.output.find("result 0: ACE place 0\n"), std::string::npos) << run.outcome.output;

    qcProfileWrapper* ace = nullptr;
    ASSERT_TRUE(LoadSavedProfile(dir, u"ACE", ace)) << run.trace;
    // The lap heads the oval's lap table as the player's own.
    EXPECT_NEAR(ace->records[kOvalIndex][0][0], lap, 0.0006f);
    EXPECT_EQ(ace->achievers[kOvalIndex][0][0], kOwnRecordHolder);
    EXPECT_FLOAT_EQ(ace->records[kOvalIndex][0][1], kOvalDefaultBestLap);
    ace->Destroy();
    std::filesystem::remove_all(dir);
}
