#include "platform/input/CommunicatorPlugs.h"

#include <mutex>

namespace platform {

namespace {

std::mutex s_lock;
std::vector<CommunicatorPlug> s_plugs;

}  // namespace

void PushCommunicatorPlug(const CommunicatorPlug& plug)
{
    const std::lock_guard<std::mutex> hold(s_lock);
    // A script that never starts voice must not grow the list without end.
    if (s_plugs.size() < 1024) {
        s_plugs.push_back(plug);
    }
}

std::vector<CommunicatorPlug> TakeCommunicatorPlugs()
{
    const std::lock_guard<std::mutex> hold(s_lock);
    std::vector<CommunicatorPlug> taken;
    taken.swap(s_plugs);
    return taken;
}

}  // namespace platform
