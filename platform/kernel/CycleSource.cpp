#include "platform/kernel/CycleSource.h"

#include <chrono>
#include <thread>

namespace platform {

namespace {

// Counts from the first reading; 11/15 cycles per nanosecond is the console
// rate exactly (2.2e9 / 3 / 1e9). The product stays in 64 bits for 53 years.
class MonotonicCycleSource : public CycleSource {
public:
    std::uint64_t ReadCycles() override
    {
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now() - m_origin).count();
        return static_cast<std::uint64_t>(ns) * 11u / 15u;
    }

    void Sleep(std::uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    std::chrono::steady_clock::time_point m_origin = std::chrono::steady_clock::now();
};

CycleSource*& Installed()
{
    static CycleSource* installed = nullptr;
    return installed;
}

CycleSource& Current()
{
    static MonotonicCycleSource monotonic;
    CycleSource* installed = Installed();
    return installed ? *installed : monotonic;
}

} // namespace

CycleSource::~CycleSource() = default;

double CycleCounterRate()
{
    return 2200000000.0 / 3.0;
}

std::uint64_t ReadCycles()
{
    return Current().ReadCycles();
}

std::uint32_t GetTickMs()
{
    // ms = cycles / 733,333.33 = cycles * 3 / 2,200,000, exactly in integers.
    const std::uint64_t cycles = ReadCycles();
    return static_cast<std::uint32_t>(cycles / 2200000u * 3u + cycles % 2200000u * 3u / 2200000u);
}

void SleepMs(std::uint32_t milliseconds)
{
    Current().Sleep(milliseconds);
}

void SetCycleSource(CycleSource* source)
{
    Installed() = source;
}

} // namespace platform
