#pragma once

#include <cstdint>

namespace platform {

// Holds a loop to a frame rate, as a console's display holds its frames:
// each frame ends no earlier than its deadline, a period after the one
// before, so that frames are spaced by the period on average. A frame that
// runs late moves the deadlines on from itself (no burst of short frames
// to catch up).
class FramePacer {
public:
    // Sleeps out what is left of this frame's period at that rate (frames a
    // second, at least 1), by the platform's clock.
    void EndFrame(std::uint32_t rate);

private:
    std::uint64_t m_deadline = 0;
    bool m_started = false;
};

} // namespace platform
