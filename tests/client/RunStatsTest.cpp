// The run's figures from the frames noted with the session's state.
#include "client/app/qcRunStats.h"
#include "server/race/qiClientConnection.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace {

using Clock = qcRunStats::Clock;

struct Frame {
    u32 state;
    int at_ms;  // since the start
};

qcRunStats Replay(const std::vector<Frame>& frames)
{
    const Clock::time_point start{};
    qcRunStats stats(start);
    for (const Frame& frame : frames) {
        stats.NoteFrame(frame.state, start + std::chrono::milliseconds(frame.at_ms));
    }
    return stats;
}

}  // namespace

TEST(RunStats, TakesTheLoadTheFirstRaceFrameAndTheRacingRate)
{
    constexpr u32 lobby = qiClientConnection::kStateWaiting - 1;
    constexpr u32 waiting = qiClientConnection::kStateWaiting;
    constexpr u32 intro = qiClientConnection::kStateIntro;
    constexpr u32 racing = qiClientConnection::kStateRacing;
    constexpr u32 finished = qiClientConnection::kStateRacing + 1;
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        double first_race_frame_ms;
        double race_load_ms;
        u64 racing_frames;
        double racing_ms;
    };
    const Case cases[] = {
        // Start-up to 100 ms, the load 100-400 ms, four racing frames of
        // 10 ms, then the results (not racing).
        {"whole race",
         {{lobby, 100}, {waiting, 150}, {waiting, 400}, {intro, 450}, {racing, 460}, {racing, 470}, {racing, 480},
          {racing, 490}, {finished, 600}},
         450.0, 300.0, 4, 40.0},
        // A second race's load and intro do not move the first figures.
        {"two races",
         {{waiting, 10}, {intro, 30}, {racing, 50}, {waiting, 60}, {intro, 500}, {racing, 520}},
         30.0, 20.0, 2, 40.0},
        // A run that never raced has no figures.
        {"no race", {{lobby, 10}, {lobby, 20}}, -1.0, -1.0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qcRunStats stats = Replay(c.frames);
        EXPECT_DOUBLE_EQ(stats.FirstRaceFrameMs(), c.first_race_frame_ms);
        EXPECT_DOUBLE_EQ(stats.RaceLoadMs(), c.race_load_ms);
        EXPECT_EQ(stats.RacingFrames(), c.racing_frames);
        EXPECT_DOUBLE_EQ(stats.RacingMs(), c.racing_ms);
        EXPECT_DOUBLE_EQ(stats.RacingFramesPerSecond(),
                         c.racing_ms > 0.0 ? static_cast<double>(c.racing_frames) * 1000.0 / c.racing_ms : 0.0);
    }
}

TEST(RunStats, DeviceCountsAddUpOverTheRacingFramesOnly)
{
    constexpr u32 intro = qiClientConnection::kStateIntro;
    constexpr u32 racing = qiClientConnection::kStateRacing;
    constexpr u32 finished = qiClientConnection::kStateRacing + 1;
    struct Step {
        u32 state;
        u64 draws;   // the device's running count after the frame
        u64 flushes;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        u64 draws;
        u64 flushes;
    };
    const Case cases[] = {
        // The intro's draws (100) come before the first racing frame; the
        // racing frames draw 10, 20 and 30; the results frame is not counted.
        {"intro, race, results", {{intro, 100, 1}, {racing, 110, 2}, {racing, 130, 4}, {racing, 160, 5}, {finished, 999, 9}},
         60, 4},
        // Counts from before the first note are not a frame's.
        {"first frame racing", {{racing, 500, 7}, {racing, 505, 8}}, 5, 1},
        {"never racing", {{intro, 5, 1}, {finished, 9, 2}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Clock::time_point start{};
        qcRunStats stats(start);
        int ms = 0;
        for (const Step& step : c.steps) {
            ms += 10;
            stats.NoteFrame(step.state, start + std::chrono::milliseconds(ms));
            platform::DeviceCounters counters;
            counters.draws = step.draws;
            counters.flushes = step.flushes;
            counters.vertices = step.draws * 3;
            stats.NoteDevice(counters);
        }
        EXPECT_EQ(stats.RacingDevice().draws, c.draws);
        EXPECT_EQ(stats.RacingDevice().flushes, c.flushes);
        EXPECT_EQ(stats.RacingDevice().vertices, c.draws * 3);
        EXPECT_EQ(stats.RacingDevice().waits, 0u);
    }
}

TEST(RunStats, ProcessorTimeIsTakenOverTheRacingFrames)
{
    constexpr u32 intro = qiClientConnection::kStateIntro;
    constexpr u32 racing = qiClientConnection::kStateRacing;
    const Clock::time_point start{};
    qcRunStats stats(start);
    const std::clock_t second = CLOCKS_PER_SEC;
    stats.NoteFrame(intro, start + std::chrono::milliseconds(10), 5 * second);
    stats.NoteFrame(racing, start + std::chrono::milliseconds(20), 6 * second);
    stats.NoteFrame(racing, start + std::chrono::milliseconds(30), 8 * second);
    stats.NoteFrame(intro, start + std::chrono::milliseconds(40), 20 * second);
    EXPECT_DOUBLE_EQ(stats.RacingCpuMs(), 3000.0);
}
