/*
 * Checks the engine clock against a cycle counter the test can set: the calibrated rate, then the
 * conversion to milliseconds.
 */
#include "core/time/FcCycleTimer.h"

#include "platform/kernel/FakeCycleSource.h"

#include <gtest/gtest.h>

TEST(FcCycleTimer, CalibratesToTheConsoleRate)
{
    GetEngineTimeMs();
    const FcCycleTimer& timer = FcCycleTimer::Instance();
    EXPECT_TRUE(timer.IsCalibrated());
    EXPECT_DOUBLE_EQ(timer.GetRate(), 2200000000.0 / 3.0);
    EXPECT_DOUBLE_EQ(timer.GetPeriod(), 3.0 / 2200000000.0);
}

TEST(FcCycleTimer, MillisecondsFromTheWholeCounter)
{
    platform::FakeCycleSource cycles;
    struct Case {
        u64 cycles;
        u32 ms;
    };
    // One millisecond is 733333.33 cycles, so 733334 is the first count that gives 1.
    const Case cases[] = {
        {0, 0},
        {733333, 0}, // just under 1 ms
        {733334, 1},
        {2200000000ull / 3 * 5, 4999},
        // Beyond 2^32 cycles the full counter still counts.
        {1ull << 33, 11713},
        // The milliseconds wrap at 2^32 (about 49.7 days).
        {((1ull << 32) + 1001) * 2200000ull / 3 + 100, 1001},
    };
    for (const Case& c : cases) {
        cycles.Set(c.cycles);
        EXPECT_EQ(GetEngineTimeMs(), c.ms) << c.cycles;
        // The raw reading keeps just the low 32 bits: for 2^33 it is 0 while the time is 11713 ms.
        EXPECT_EQ(ReadCycleCounter(), static_cast<u32>(c.cycles));
    }
}
