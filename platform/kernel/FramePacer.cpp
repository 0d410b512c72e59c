#include "platform/kernel/FramePacer.h"

#include "platform/kernel/CycleSource.h"

#include <cmath>

namespace platform {

void FramePacer::EndFrame(std::uint32_t rate)
{
    const double cyclesPerMs = CycleCounterRate() / 1000.0;
    const std::uint64_t period =
        static_cast<std::uint64_t>(CycleCounterRate() / static_cast<double>(rate != 0 ? rate : 1));
    const std::uint64_t now = ReadCycles();
    if (!m_started || now >= m_deadline + period) {
        // The first frame, or one a whole period late: the count starts
        // again from now.
        m_started = true;
        m_deadline = now + period;
        return;
    }
    if (now < m_deadline) {
        // The clock sleeps in whole milliseconds: the nearest, so that the
        // frames average out to the period.
        const double ms = std::round(static_cast<double>(m_deadline - now) / cyclesPerMs);
        if (ms >= 1.0) {
            SleepMs(static_cast<std::uint32_t>(ms));
        }
    }
    m_deadline += period;
}

} // namespace platform
