/*
 * Checks how a cycle counter becomes per-frame milliseconds, seconds and running totals, and how
 * seconds are printed as minutes. The fixture tests put a fake counter under a started clock, set
 * the running flags by hand, advance the counter, call Tick and read the public fields. The
 * advance has to come before Tick, which measures from the previous reading. The plain tests at
 * the end use the global clock and the formatter.
 */
#include "core/time/FcFrameClock.h"

#include "core/time/FcCycleTimer.h"
#include "platform/kernel/FakeCycleSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// A started clock over a fake counter.
class FrameClockTest : public ::testing::Test {
protected:
    FrameClockTest()
        : cycles(1000)
    {
        clock.Start();
    }

    // Declared before the clock so that it is built first and destroyed last; Start in the
    // constructor body then runs with the fake in place.
    platform::FakeCycleSource cycles;
    FcFrameClock clock;
};

} // namespace

TEST_F(FrameClockTest, LongFramesAreClampedTo100Ms)
{
    clock.application_running = true;
    cycles.AdvanceMs(250);
    clock.Tick();
    EXPECT_EQ(clock.application_frame_ms, 100u);
    EXPECT_EQ(clock.application_frame_seconds, 0.1f);
    EXPECT_EQ(clock.application_total, 100u);

    // The milliseconds are truncated to 16 while the seconds keep the fraction. The total adds the
    // truncated value, 100 + 16 = 116, so fractions are lost from it.
    cycles.AdvanceMs(16.5);
    clock.Tick();
    EXPECT_EQ(clock.application_frame_ms, 16u);
    EXPECT_NEAR(clock.application_frame_seconds, 0.0165f, 1e-6f);
    EXPECT_EQ(clock.application_total, 116u);

    // Exactly 100 whole ms keeps its measured seconds.
    cycles.AdvanceMs(100.9);
    clock.Tick();
    // The limit is judged on the truncated value: 100.9 becomes 100, which is not above 100, so
    // the seconds are not cut to 0.1.
    EXPECT_EQ(clock.application_frame_ms, 100u);
    EXPECT_NEAR(clock.application_frame_seconds, 0.1009f, 1e-6f);
}

TEST_F(FrameClockTest, FixedStepReplacesTheMeasuredTime)
{
    clock.game_running = true;
    clock.fixed_step = 40;
    // The step ignores both the 100 ms limit and a frame of no length at all: three ticks give 3 *
    // 40 = 120.
    for (double ms : {250.0, 1.0, 0.0}) {
        cycles.AdvanceMs(ms);
        clock.Tick();
        EXPECT_EQ(clock.game_frame_ms, 40u);
        EXPECT_EQ(clock.game_frame_seconds, 0.04f);
    }
    EXPECT_EQ(clock.game_total, 120u);
}

TEST_F(FrameClockTest, AFreshlyStartedClockSkipsOneTick)
{
    // Half milliseconds keep the truncation away from rounding of the cycles.
    clock.StartGameClock();
    cycles.AdvanceMs(20.5);
    clock.Tick();
    EXPECT_EQ(clock.game_frame_ms, 0u);
    EXPECT_EQ(clock.game_frame_seconds, 0.0f);
    EXPECT_EQ(clock.game_total, 0u);
    // The 20.5 ms of the skipped tick are dropped, not carried over: this tick gives 30 and not
    // 51.
    cycles.AdvanceMs(30.5);
    clock.Tick();
    EXPECT_EQ(clock.game_frame_ms, 30u);
    EXPECT_EQ(clock.game_total, 30u);

    // Starting it again while it runs does not skip.
    clock.StartGameClock();
    EXPECT_FALSE(clock.game_skip);
    cycles.AdvanceMs(10.5);
    clock.Tick();
    EXPECT_EQ(clock.game_total, 40u);

    // Stopped: frame values 0, total kept; the other clock was never running.
    clock.StopGameClock();
    cycles.AdvanceMs(10);
    clock.Tick();
    EXPECT_EQ(clock.game_frame_ms, 0u);
    EXPECT_EQ(clock.game_frame_seconds, 0.0f);
    EXPECT_EQ(clock.game_total, 40u);
    EXPECT_EQ(clock.application_total, 0u);
    EXPECT_EQ(clock.application_frame_ms, 0u);
}

TEST_F(FrameClockTest, MeasuresModuloTheLowCounterWord)
{
    clock.application_running = true;
    // One wrap of the low word between ticks is harmless.
    cycles.Set(0xFFFFFFFFull - 1000);
    clock.Tick();
    // The counter stood 1001 cycles short of 2^32, so this advance wraps the low word; the
    // unsigned difference still comes out as 10.5 ms.
    cycles.AdvanceMs(10.5);
    clock.Tick();
    EXPECT_EQ(clock.application_frame_ms, 10u);

    // A stall of 5.9 s measures only the remainder beyond 2^32 cycles.
    cycles.AdvanceSeconds(5.9);
    clock.Tick();
    // The 100 ms limit does not show the stall, because it sees only the remainder: 5.9 s less
    // about 5.857 s for 2^32 cycles.
    EXPECT_EQ(clock.application_frame_ms, 43u);
}

TEST(FcFrameClock, GlobalClockIsStartedBeforeMain)
{
    FcFrameClock& global = FcFrameClock::Global();
    EXPECT_EQ(&global, &FcFrameClock::Global());
    EXPECT_GT(global.ms_per_cycle, 0.0);
    EXPECT_DOUBLE_EQ(global.seconds_per_cycle * 1000.0, global.ms_per_cycle);
    EXPECT_TRUE(FcCycleTimer::Instance().IsCalibrated());
}

TEST(FcFrameClock, FormatMinutesSeconds)
{
    struct Case {
        float seconds;
        const char* text;
    };
    // Negative, non-finite and too large values give the placeholder. 4294967040 is the largest
    // float below 2^32 and still prints, as 71582784 * 60 seconds.
    const Case cases[] = {
        {0.0f, "0:00.00"},
        {5.5f, "0:05.50"},
        {83.25f, "1:23.25"},
        {65.3f, "1:05.30"},
        {600.0f, "10:00.00"},
        // Rounded to hundredths, a time just under a minute carries over.
        {59.999f, "1:00.00"},
        {119.996f, "2:00.00"},
        {59.994f, "0:59.99"},
        {-0.01f, "-.--:--"},
        {std::nanf(""), "-.--:--"},
        {INFINITY, "-.--:--"},
        {5e9f, "-.--:--"},
        {4294967040.0f, "71582784:00.00"},
    };
    for (const Case& c : cases) {
        char buffer[40];
        FormatMinutesSeconds(c.seconds, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text) << c.seconds;
    }
}

TEST(FcFrameClock, FormatMinutesSecondsNeverOverrunsTheBuffer)
{
    // The buffer is larger than the size passed, so the bytes behind it show an overrun. A size of
    // 5 leaves room for four characters and the terminator.
    char buffer[7];
    std::memset(buffer, '#', sizeof buffer);
    FormatMinutesSeconds(83.25f, buffer, 5);
    EXPECT_STREQ(buffer, "1:23");
    EXPECT_EQ(buffer[5], '#');

    FormatMinutesSeconds(-1.0f, buffer, 1);
    EXPECT_STREQ(buffer, "");
    // The colon is left from "1:23": a size of 1 has room for the terminator only.
    EXPECT_EQ(buffer[1], ':');

    buffer[0] = '#';
    FormatMinutesSeconds(1.0f, buffer, 0);
    EXPECT_EQ(buffer[0], '#');
}
