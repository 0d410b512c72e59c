/*
 * Puts a hand-stepped counter behind the shared clock functions and turns seconds into cycles;
 * zero and negative steps leave the counter unchanged.
 */
#include "platform/kernel/FakeCycleSource.h"

#include <cmath>

namespace platform {

FakeCycleSource::FakeCycleSource(std::uint64_t start)
    : m_cycles(start)
{
    SetCycleSource(this);
}

FakeCycleSource::~FakeCycleSource()
{
    SetCycleSource(nullptr);
}

void FakeCycleSource::AdvanceSeconds(double seconds)
{
    if (seconds > 0.0)
        m_cycles += static_cast<std::uint64_t>(std::llround(seconds * CycleCounterRate()));
}

} // namespace platform
