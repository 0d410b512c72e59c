#pragma once

#include <cstdint>

namespace platform {

// The console's time base: a 64-bit cycle counter that runs from start-up at
// the console processor's rate. Ours is the host's monotonic clock scaled to
// that rate, so the engine's constants and wrap-around arithmetic hold as on
// the console. Tests install a source of their own to drive time exactly.
class CycleSource {
public:
    virtual ~CycleSource();
    virtual std::uint64_t ReadCycles() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// Cycles per second of the counter: 2,200,000,000 / 3 (733.33 MHz).
double CycleCounterRate();

// The current source's counter.
std::uint64_t ReadCycles();

// Milliseconds since the counter started, truncated (wraps after ~49.7 days).
std::uint32_t GetTickMs();

// Waits; a fake source advances its counter instead.
void SleepMs(std::uint32_t milliseconds);

// Installs a source (null brings back the monotonic clock). The caller keeps
// ownership and uninstalls it before destroying it.
void SetCycleSource(CycleSource* source);

} // namespace platform
