/*
 * Checks tick and sleep arithmetic by exact numbers on a fake cycle counter, then the real counter
 * by a lower bound once the fake is gone.
 */
#include "platform/kernel/CycleSource.h"
#include "platform/kernel/FakeCycleSource.h"

#include <gtest/gtest.h>

TEST(CycleSource, FakeSourceDrivesTicksAndSleeps)
{
    {
        platform::FakeCycleSource fake(0);
        EXPECT_EQ(platform::ReadCycles(), 0u);
        EXPECT_EQ(platform::GetTickMs(), 0u);
        fake.AdvanceSeconds(1.0);
        // A second is 733333333.33 cycles, cut here to whole ones; the missing third of a cycle
        // makes the milliseconds round down to 999.
        EXPECT_EQ(platform::ReadCycles(), 733333333u);
        EXPECT_EQ(platform::GetTickMs(), 999u); // one cycle short of a second
        fake.Advance(1);
        EXPECT_EQ(platform::GetTickMs(), 1000u);
        platform::SleepMs(250);
        EXPECT_EQ(platform::GetTickMs(), 1250u);
        fake.Set(2200000ull * 1000000); // 3,000,000 ms: beyond 32-bit cycles
        EXPECT_EQ(platform::GetTickMs(), 3000000u);
    }
    // Uninstalled: the monotonic counter never goes back.
    const std::uint64_t a = platform::ReadCycles();
    platform::SleepMs(2);
    const std::uint64_t b = platform::ReadCycles();
    EXPECT_GE(b - a, 2u * 733333u);
}

TEST(CycleSource, RateIsTheConsoleProcessorClock)
{
    EXPECT_DOUBLE_EQ(platform::CycleCounterRate(), 733333333.3333334);
}
