// A time trial played from power-on, headless with a scripted pad that
// follows the GUI trace and the AI driving the player's blade: a new
// profile, the time trial, a pilot and its gears, the first oval of the
// track carousel (the shortest track; a time trial has no lap menu). The
// blade runs alone against the clock, without end, until the pause menu's
// exit ends the trial after its first full lap; back on the carousel the
// profile is saved, and its decoded save holds that lap at the top of the
// track's lap records, the player's own.
#include "screens/progress/qcProfileWrapper.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The player's own row in a record table.
constexpr u32 kPlayerAchiever = 12;
// The oval's place in the program's track list, and the lowest value of
// its default lap-time table (a new profile's).
constexpr u32 kOvalTrack = 0;
constexpr float kDefaultBestLap = 22.2f;
// The trace gives lap times to the millisecond.
constexpr float kTracePrecision = 0.0006f;

// The times of the full laps in the trace's lap lines ("race lap N T", T
// the time of the lap just ended): a flying start crosses the line into lap
// 0, the first full lap ends at lap 1.
std::vector<float> LapTimes(const sGameRun& run)
{
    std::vector<float> times;
    bool racing = false;
    for (const auto& [frame, line] : run.lines) {
        racing = racing || line == "race state 8";
        int lap = 0;
        float time = 0.0f;
        if (racing && std::sscanf(line.c_str(), "race lap %d %f", &lap, &time) == 2 && lap >= 1) {
            times.push_back(time);
        }
    }
    return times;
}

}  // namespace

TEST(QuintavaleTimeTrial, AgainstTheClockFromTheMenusItsLapSavedAsARecord)
{
    const std::string dir = ScratchFolder("quintavale-time-trial");
    // A new profile "ACE".
    tsPadScript script = ToTheMainMenu(4, true);
    // The time trial, the first pilot, its blade and gears.
    script.Wait("screen 1", 30).Right(2).A();
    script.Wait("screen 4", 40).A();
    script.n += 40;
    script.A();
    // The carousel opens on the tracks it does not know (no records); two
    // to the right the oval of the championship.
    script.Wait("screen 8", 40).Right(2);
    script.Wait("film start videos/dud-azu", 10).A();
    // One full lap (the flying start crosses the line into lap 0), then the
    // pause menu's exit (below the options and the restart) and yes on its
    // confirmation (which opens on no).
    script.Wait("race lap 1", 10).Start();
    script.Wait("race pause 0", 10).Down(2).A();
    script.Wait("race confirm", 10).Down().A();
    const sGameRun run = RunGame(dir, 4, script.text, 1300, " --autopilot");
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
    EXPECT_EQ(MissingInOrder(run.trace, {"screen 18", "box 18 4 Autosave", "screen 1", "screen 4", "screen 8",
                                         "race state 8", "race lap 0", "race lap 1", "race pause 0",
                                         "race confirm", "race state 2", "film start videos/dud-azu"}),
              "")
        << run.trace;
    // Back on the carousel (its film of the oval again); alone against the
    // clock: no placings, no replay of the trial.
    EXPECT_EQ(run.trace.find("race state 9"), std::string::npos) << run.trace;
    EXPECT_EQ(run.trace.find("race state 10"), std::string::npos) << run.trace;

    const std::vector<float> laps = LapTimes(run);
    ASSERT_EQ(laps.size(), 1u) << run.trace;
    ASSERT_LT(laps[0], kDefaultBestLap) << "the oval's default table would keep the lap out";

    qcProfileWrapper* ace = nullptr;
    ASSERT_TRUE(LoadSavedProfile(dir, u"ACE", ace)) << run.trace;
    // The lap went into the lap-time table at the top; the default rows
    // moved down.
    const auto& lapRecords = ace->records[kOvalTrack][0];
    const auto& lapHolders = ace->achievers[kOvalTrack][0];
    EXPECT_NEAR(lapRecords[0], laps[0], kTracePrecision);
    EXPECT_EQ(lapHolders[0], kPlayerAchiever);
    EXPECT_FLOAT_EQ(lapRecords[1], kDefaultBestLap);
    EXPECT_NE(lapHolders[1], kPlayerAchiever);
    // The top speed competes too, with one row of the player's at most.
    u32 speedRows = 0;
    for (u32 r = 0; r < qcProfileWrapper::kRows; ++r) {
        speedRows += ace->achievers[kOvalTrack][1][r] == kPlayerAchiever ? 1 : 0;
    }
    EXPECT_LE(speedRows, 1u);
    // A time trial is no championship event.
    for (u32 e = 0; e < qcProfileWrapper::kEvents; ++e) {
        EXPECT_FALSE(ace->event_attempted[e]) << e;
    }
    ace->Destroy();
    std::filesystem::remove_all(dir);
}

// The generated oval is Dud-Azu's road under its working name: its laps race
// for Dud-Azu's table. A time trial on it from a new profile, its first
// full lap, then the pause menu's exit: the lap heads the table in the
// saved profile. After a restart the profile is loaded and a quick race on
// the oval (the race results' road) adds its laps beside the trial's, which
// the save kept.
TEST(QuintavaleTimeTrial, OnTheOvalItsLapsEnterTheTableAndStayAfterARestart)
{
    const std::string dir = ScratchFolder("quintavale-oval-trial");
    // The time trial: the first pilot, its blade and gears; the carousel
    // opens on the oval (a track without a film).
    tsPadScript trial = ToTheMainMenu(4, true);
    trial.Wait("screen 1", 30).Right(2).A();
    trial.Wait("screen 4", 40).A();
    trial.n += 40;
    trial.A();
    trial.Wait("screen 8", 40).A();
    trial.Wait("race lap 1", 10).Start();
    trial.Wait("race pause 0", 10).Down(2).A();
    trial.Wait("race confirm", 10).Down().A();
    const sGameRun first = RunGame(dir, 4, trial.text, 1300, " --autopilot --graphics recording");
    ASSERT_EQ(first.outcome.status, 0) << first.outcome.output;
    EXPECT_EQ(MissingInOrder(first.trace, {"screen 8", "race state 8", "race lap 1", "race confirm", "race state 2"}),
              "")
        << first.trace;
    const std::vector<float> trialLaps = LapTimes(first);
    ASSERT_EQ(trialLaps.size(), 1u) << first.trace;
    ASSERT_LT(trialLaps[0], kDefaultBestLap);
    qcProfileWrapper* ace = nullptr;
    ASSERT_TRUE(LoadSavedProfile(dir, u"ACE", ace)) << first.trace;
    EXPECT_NEAR(ace->records[kOvalTrack][0][0], trialLaps[0], kTracePrecision);
    EXPECT_EQ(ace->achievers[kOvalTrack][0][0], kPlayerAchiever);
    ace->Destroy();

    // The quick race: the first pilot, the first track (the oval), the
    // fewest laps and the AI's skill, the intro skipped; after the race its
    // replay's menu exits (yes on the confirmation, which opens on no) to
    // the race set-up, which saves the profile.
    tsPadScript race = ToTheMainMenu(4, false);
    race.Wait("screen 1", 30).A();
    race.Wait("screen 4", 40).A();
    race.n += 40;
    race.A();
    race.Wait("screen 9", 40).A();
    race.n += 10;
    race.A();
    race.n += 10;
    race.A();
    race.Wait("race state 6", 20).A();
    race.Wait("race state 10", 30).Start();
    race.Wait("race replay menu", 5).Down().A();
    race.Wait("race confirm", 5).Down().A();
    const sGameRun second = RunGame(dir, 4, race.text, 2400, " --autopilot --graphics recording");
    ASSERT_EQ(second.outcome.status, 0) << second.outcome.output;
    EXPECT_EQ(MissingInOrder(second.trace, {"screen 9", "race state 8", "race state 9", "race state 10",
                                            "race confirm", "race state 2"}),
              "")
        << second.trace;
    std::vector<float> laps = LapTimes(second);
    ASSERT_GE(laps.size(), 2u) << second.trace;
    laps.push_back(trialLaps[0]);
    std::sort(laps.begin(), laps.end());
    ASSERT_TRUE(LoadSavedProfile(dir, u"ACE", ace)) << second.trace;
    // Every lap of both runs, quickest first, then the default rows.
    for (u32 r = 0; r < laps.size(); ++r) {
        EXPECT_NEAR(ace->records[kOvalTrack][0][r], laps[r], kTracePrecision) << r;
        EXPECT_EQ(ace->achievers[kOvalTrack][0][r], kPlayerAchiever) << r;
    }
    EXPECT_FLOAT_EQ(ace->records[kOvalTrack][0][laps.size()], kDefaultBestLap);
    ace->Destroy();
    std::filesystem::remove_all(dir);
}
