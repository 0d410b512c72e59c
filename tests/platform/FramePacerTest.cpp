#include "platform/kernel/FakeCycleSource.h"
#include "platform/kernel/FramePacer.h"

#include <gtest/gtest.h>

namespace {

double NowMs()
{
    return static_cast<double>(platform::ReadCycles()) / (platform::CycleCounterRate() / 1000.0);
}

} // namespace

// Frames quicker than the rate are held to it; slower ones are not slowed
// further, and a late frame brings no burst of short ones after it.
TEST(FramePacer, HoldsQuickFramesToTheRateAndLetsSlowOnesRun)
{
    struct sCase {
        double work_ms;       // what each frame takes before it ends
        unsigned rate;
        double expected_ms;   // 120 frames' time
    };
    const sCase cases[] = {
        {2.0, 60, 2000.0},     // a menu: held to 60 a second
        {0.0, 144, 833.3},     // a quick display's refresh
        {25.0, 60, 3000.0},    // a slow race: its own pace
    };
    for (const sCase& c : cases) {
        platform::FakeCycleSource clock;
        platform::FramePacer pacer;
        pacer.EndFrame(c.rate);
        const double start = NowMs();
        for (int frame = 0; frame < 120; ++frame) {
            clock.AdvanceMs(c.work_ms);
            pacer.EndFrame(c.rate);
        }
        EXPECT_NEAR(NowMs() - start, c.expected_ms, 1.5) << c.work_ms << " ms at " << c.rate;
    }

    platform::FakeCycleSource clock;
    platform::FramePacer pacer;
    pacer.EndFrame(60);
    clock.AdvanceMs(200.0);  // a stall (a load)
    pacer.EndFrame(60);
    const double after = NowMs();
    for (int frame = 0; frame < 6; ++frame) {
        clock.AdvanceMs(1.0);
        pacer.EndFrame(60);
    }
    EXPECT_NEAR(NowMs() - after, 100.0, 1.5) << "six frames of a 60th after the stall, none shorter";
}
