// Split screen over several races in one run: two pilots on pads and two
// driven by the AI keep their four views in every race (the server takes
// the AI-driven pilots out after each race; the console offers them again),
// each pilot with a character of its own.
#include "tests/support/CommandRun.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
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

}  // namespace

TEST(QuintavaleSplitScreen, FourPlayersKeepFourViewsInTheSecondRace)
{
    const std::string dir = ScratchFolder("quintavale-split");
    std::ofstream(dir + "/pads.txt") << "0 insert 0 pad\n0 insert 1 pad\n1 state 0 rt=255 a=255\n"
                                        "1 state 1 rt=255 a=255\n";
    // Two one-lap races of eight with their replays (the second one's results
    // need about 3,600 frames). No picture is looked at: the views are
    // counted by the client, and drawn (and compared) by the frames' tests.
    const tCommandOutcome run = RunCommand(
        "timeout 900 " + QuintavaleCommand(dir, "--race oval --laps 1 --players 4 --frames 4000", "recording") +
        " 2>&1");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> views = LinesStartingWith(run.output, "race views: ");
    ASSERT_GE(views.size(), 2u) << run.output;
    for (const std::string& line : views) {
        EXPECT_EQ(line, "race views: 4") << run.output;
    }
    // Each race places the four local pilots, and each local pilot names
    // its own driver; the AI-driven ones are offered again for each race.
    const std::vector<std::string> results = LinesStartingWith(run.output, "result ");
    ASSERT_GE(results.size(), 16u) << run.output;
    for (size_t race = 0; race < 2; ++race) {
        for (unsigned player = 1; player <= 4; ++player) {
            const std::string name = "Player " + std::to_string(player) + " place ";
            EXPECT_NE(results[race * 8 + player - 1].find(name), std::string::npos) << run.output;
            EXPECT_EQ(results[race * 8 + player - 1].find("place 0"), std::string::npos) << run.output;
        }
    }
    EXPECT_GE(LinesStartingWith(run.output, "local player 4: the AI").size(), 2u) << run.output;
    std::filesystem::remove_all(dir);
}
