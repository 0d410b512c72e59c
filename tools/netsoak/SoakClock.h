#pragma once

#include "platform/kernel/CycleSource.h"

#include <chrono>

// The engine clock of a soak: the machine's monotonic clock, running a whole
// number of times faster, so that the protocol's timers (resends after
// 500 ms, time-outs after seconds) pass quickly while the network's own
// delays stay real. Installed while it lives.
class SoakClock : public platform::CycleSource {
public:
    explicit SoakClock(unsigned scale);
    ~SoakClock() override;
    SoakClock(const SoakClock&) = delete;
    SoakClock& operator=(const SoakClock&) = delete;

    std::uint64_t ReadCycles() override;
    // Sleeps the real share of the engine time.
    void Sleep(std::uint32_t milliseconds) override;

    unsigned GetScale() const { return m_scale; }
    // Real seconds since the clock was made.
    double RealSeconds() const;

private:
    unsigned m_scale;
    std::chrono::steady_clock::time_point m_origin = std::chrono::steady_clock::now();
};
