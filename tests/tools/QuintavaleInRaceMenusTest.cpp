// The in-race menus in a two-player split-screen race of the game program,
// driven by scripted pads that follow the GUI trace: player 2 pauses and
// alone drives the pause menu, lowers the music in the options, restarts
// through the confirmation; at the finish the post-race menu's save writes
// the attract recording into the content overlay and its exit leaves the
// race.
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
