#pragma once

#include "platform/kernel/CycleSource.h"

namespace platform {

// A counter that moves only when told: tests step time exactly with it.
// Installs itself while it lives.
class FakeCycleSource : public CycleSource {
public:
    explicit FakeCycleSource(std::uint64_t start = 0);
    ~FakeCycleSource() override;
    FakeCycleSource(const FakeCycleSource&) = delete;
    FakeCycleSource& operator=(const FakeCycleSource&) = delete;

    std::uint64_t ReadCycles() override { return m_cycles; }
    void Sleep(std::uint32_t milliseconds) override { AdvanceMs(milliseconds); }

    void Set(std::uint64_t cycles) { m_cycles = cycles; }
    void Advance(std::uint64_t cycles) { m_cycles += cycles; }
    // Rounded to the nearest cycle.
    void AdvanceSeconds(double seconds);
    void AdvanceMs(double milliseconds) { AdvanceSeconds(milliseconds * 0.001); }

private:
    std::uint64_t m_cycles;
};

} // namespace platform
