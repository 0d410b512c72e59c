#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Communicators (a headset with a microphone in a pad) plugged or pulled by a
// pad script's "communicator insert|remove <port>" lines, kept until the
// voice engine takes them: the voice engine reports them as its own plug
// events, whichever backend runs.
struct CommunicatorPlug {
    std::uint32_t port = 0;
    bool inserted = false;
};
void PushCommunicatorPlug(const CommunicatorPlug& plug);
// The plugs pushed since the last call, oldest first.
std::vector<CommunicatorPlug> TakeCommunicatorPlugs();

}  // namespace platform
