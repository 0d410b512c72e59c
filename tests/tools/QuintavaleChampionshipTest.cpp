// The championship played from power-on, headless with a scripted pad that
// follows the GUI trace and the AI driving the player's blade: a new
// profile, the championship, a pilot and its gears, the first event raced;
// back on the event list its unlock notices are dismissed in turn and the
// profile is saved with the medal, the attempted flag and the pilot. A
// second run loads the profile and its event list opens on the event the
// first one opened.
#include "screens/progress/qcProfileWrapper.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// From the title screen: a new profile "ACE" (the boot road's keys), then
// the championship's pilot (one to the right), its blade and gears, and the
// event list.
tsPadScript ToTheEventList(bool newProfile)
{
    tsPadScript script = ToTheMainMenu(4, newProfile);
    script.Wait("screen 1", 30).Right().A();
    // A on the pilot turns to its blade and gears, A there goes on.
    script.Wait("screen 4", 40).Right().A();
    script.n += 40;
    script.A();
    return script;
}

// The film the event list starts for its selected event (its track's).
std::string FirstEventFilm(const sGameRun& run)
{
    bool onList = false;
    for (const auto& [frame, line] : run.lines) {
        onList = onList || line == "screen 20";
        if (onList && line.rfind("film start ", 0) == 0) {
            return line.substr(11);
        }
    }
    return "";
}

// Dud-Azu's place in the track list, and the holder of the player's own
// record rows.
constexpr u32 kDudAzu = 0;
constexpr u32 kPlayerAchiever = 12;

// The time of the last full lap in the trace's lap lines ("race lap N T").
float LastLapTime(const sGameRun& run)
{
    float last = 0.0f;
    for (const auto& [frame, line] : run.lines) {
        int lap = 0;
        float time = 0.0f;
        if (std::sscanf(line.c_str(), "race lap %d %f", &lap, &time) == 2 && lap >= 1) {
            last = time;
        }
    }
    return last;
}

// "m:ss.ss" in seconds.
float Seconds(const std::string& text)
{
    int minutes = 0;
    float seconds = 0.0f;
    return std::sscanf(text.c_str(), "%d:%f", &minutes, &seconds) == 2 ? static_cast<float>(minutes) * 60.0f + seconds
                                                                        : -1.0f;
}

// The standings board's rows as the trace tells them ("race board PLACE
// NAME ( BEST ) TIME"): the time column of each, in order.
std::vector<std::string> BoardTimes(const sGameRun& run)
{
    std::vector<std::string> times;
    for (const auto& [frame, line] : run.lines) {
        if (line.rfind("race board ", 0) == 0) {
            const size_t best = line.find(" ) ");
            times.push_back(best == std::string::npos ? std::string() : line.substr(best + 3));
        }
    }
    return times;
}

}  // namespace

TEST(QuintavaleChampionship, TheFirstEventWonSavedAndLoaded)
{
    const std::string dir = ScratchFolder("quintavale-championship");
    tsPadScript script = ToTheEventList(true);
    // The first event and its first race, then each notice after the race
    // dismissed in turn.
    script.Wait("screen 20", 40).A();
    script.n += 30;
    script.A();
    script.Wait("box 20 4 Gallery opened", 40).A();
    script.Wait("box 20 4 New event", 40).A();
    // Both runs are told by their traces and the saved profile, no picture
    // is looked at: the draw calls are recorded, not rasterised (the later
    // --graphics holds).
    const std::string graphics = " --graphics recording";
    const sGameRun first = RunGame(dir, 4, script.text, 2400, " --autopilot" + graphics);
    ASSERT_EQ(first.outcome.status, 0) << first.outcome.output;
    EXPECT_EQ(MissingInOrder(first.trace, {"screen 18", "box 18 4 Autosave", "screen 1", "screen 4", "screen 20",
                                           "race state 8", "race state 9", "race state 10", "race state 2",
                                           "box 20 4 Gallery opened", "box 20 4 New event"}),
              "")
        << first.trace;
    // The hot lap's board: the first finisher's time, then each row's gap
    // to it (a fraction of the lap, never a whole race's time), as a
    // race's board shows them.
    const std::vector<std::string> board = BoardTimes(first);
    ASSERT_GE(board.size(), 2u) << first.trace;
    const float leader = Seconds(board[0]);
    EXPECT_GT(leader, 0.0f) << first.trace;
    for (size_t row = 1; row < board.size(); ++row) {
        ASSERT_EQ(board[row].rfind("+ ", 0), 0u) << first.trace;
        const float gap = Seconds(board[row].substr(2));
        EXPECT_GE(gap, 0.01f) << first.trace;
        EXPECT_LT(gap, leader / 2.0f) << first.trace;
    }
    // One race only: the list stays after the notices.
    EXPECT_EQ(first.trace.find("race state 9", first.trace.find("race state 9") + 1), std::string::npos)
        << first.trace;

    qcProfileWrapper* ace = nullptr;
    ASSERT_TRUE(LoadSavedProfile(dir, u"ACE", ace)) << first.trace;
    EXPECT_TRUE(ace->event_attempted[0]);
    EXPECT_FALSE(ace->event_attempted[1]);
    EXPECT_EQ(ace->cup_medals[0][0], 3u) << "gold";
    // The gold lap beats Dud-Azu's default rows: it heads the lap table as
    // the player's own.
    const float hotLap = LastLapTime(first);
    ASSERT_GT(hotLap, 0.0f) << first.trace;
    EXPECT_NEAR(ace->records[kDudAzu][0][0], hotLap, 0.0006f);
    EXPECT_EQ(ace->achievers[kDudAzu][0][0], kPlayerAchiever) << first.trace;
    // The pilot right of the first on the tape.
    EXPECT_EQ(ace->current_player, 2u);
    ace->Destroy();

    // The second run loads "ACE": the event list opens on the new event,
    // not on the first one's track.
    const sGameRun second = RunGame(dir, 4, ToTheEventList(false).text, 700, graphics);
    ASSERT_EQ(second.outcome.status, 0) << second.outcome.output;
    EXPECT_EQ(MissingInOrder(second.trace, {"screen 18", "screen 1", "screen 4", "screen 20"}), "") << second.trace;
    EXPECT_EQ(second.trace.find("box 18 14"), std::string::npos) << second.trace;
    const std::string firstFilm = FirstEventFilm(first);
    const std::string secondFilm = FirstEventFilm(second);
    EXPECT_FALSE(firstFilm.empty()) << first.trace;
    EXPECT_FALSE(secondFilm.empty()) << second.trace;
    EXPECT_NE(firstFilm, secondFilm);
    std::filesystem::remove_all(dir);
}

// The first event (the hot lap on Dud-Azu) as a player starts it: the grid
// skipped with A as the intro starts and the throttle held from then on.
// The flying start puts the blade in the bend before the line; it has to
// face the road there, so the launch carries it on at speed, not into the
// wall where it stood still with the speed at 0 to 28.
TEST(QuintavaleChampionship, TheFirstEventWithTheGridSkippedRunsOnAtSpeed)
{
    const std::string dir = ScratchFolder("quintavale-hotlap-start");
    tsPadScript script = ToTheEventList(true);
    script.Wait("screen 20", 40).A();
    script.n += 30;
    script.A();
    script.Wait("race state 6", 5).A();
    script.text += std::to_string(script.n + 3) + " state 0 rt=255\n";
    const sGameRun run = RunGame(dir, 4, script.text, 1500, " --trace-states --graphics recording");
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.trace, {"screen 20", "race state 6", "race state 8"}), "") << run.trace;
    ASSERT_NE(run.outcome.output.find("client intro skipped by a button"), std::string::npos) << run.outcome.output;
    // Each whole second after the release, as the dial reads it.
    std::istringstream lines(run.outcome.output);
    std::string line;
    u32 seconds = 0;
    const std::regex speed("speed .* at ([0-9]+) s: ([0-9]+) mph.*");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, speed) && std::stoi(m[1]) <= 8) {
            ++seconds;
            EXPECT_GT(std::stoi(m[2]), 200) << line;
        }
    }
    EXPECT_GE(seconds, 6u) << run.outcome.output;
    std::filesystem::remove_all(dir);
}
