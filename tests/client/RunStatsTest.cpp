// The run's figures from the frames noted with the session's state.
#include "client/app/qcRunStats.h"
#include "server/race/qiClientConnection.h"

#include <gtest/gtest.h>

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
