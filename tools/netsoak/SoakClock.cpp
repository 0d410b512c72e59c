#include "tools/netsoak/SoakClock.h"

#include <thread>

SoakClock::SoakClock(unsigned scale)
    : m_scale(scale)
{
    platform::SetCycleSource(this);
}

SoakClock::~SoakClock()
{
    platform::SetCycleSource(nullptr);
}

std::uint64_t SoakClock::ReadCycles()
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_origin).count();
    // 11/15 cycles a nanosecond is the console's rate; an hour in is where
    // the engine clock starts.
    return (static_cast<std::uint64_t>(ns) * m_scale + 3600ull * 1000000000ull) * 11u / 15u;
}

void SoakClock::Sleep(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(std::uint64_t(milliseconds) * 1000 / m_scale));
}

double SoakClock::RealSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_origin).count();
}
