/*
 * Scales the platform's cycle count by the period that Calibrate derives from the counter's rate;
 * until then the period is 0 and GetTimeMs gives 0.
 */
#include "core/time/FcCycleTimer.h"

#include "platform/kernel/CycleSource.h"

FcCycleTimer& FcCycleTimer::Instance()
{
    static FcCycleTimer timer;
    return timer;
}

void FcCycleTimer::Calibrate()
{
    m_rate = platform::CycleCounterRate();
    m_period = 1.0 / m_rate;
    m_calibrated = true;
}

u32 FcCycleTimer::GetTimeMs() const
{
    const double ms = static_cast<double>(platform::ReadCycles()) * m_period * 1000.0;
    // The step through u64 makes the result wrap, so 4294967297 ms gives 1; converting a double
    // that large straight to u32 is undefined.
    return static_cast<u32>(static_cast<u64>(ms));
}

u32 GetEngineTimeMs()
{
    FcCycleTimer& timer = FcCycleTimer::Instance();
    if (!timer.IsCalibrated())
        timer.Calibrate();
    return timer.GetTimeMs();
}

u32 ReadCycleCounter()
{
    return static_cast<u32>(platform::ReadCycles());
}
