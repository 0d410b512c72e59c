// Pad scripts from outside text (the scripted pads' file): whatever the
// text, the parser either refuses it with the line and a reason, adding
// nothing, or adds events that play without reaching outside the ports.
#include "platform/input/ScriptedPadCalls.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    platform::ScriptedPadCalls pads;
    std::string error;
    if (!pads.Parse(std::string(reinterpret_cast<const char*>(data), size), error)) {
        if (error.rfind("line ", 0) != 0) {
            std::abort();
        }
        std::uint32_t inserted = 0;
        std::uint32_t removed = 0;
        pads.GetChanges(inserted, removed);
        if (inserted != 0 || removed != 0) {
            std::abort(); // a refused script adds nothing
        }
        return 0;
    }
    pads.Init();
    for (int update = 0; update < 64; ++update) {
        std::uint32_t inserted = 0;
        std::uint32_t removed = 0;
        pads.GetChanges(inserted, removed);
        if ((inserted | removed) > 0xF) {
            std::abort();
        }
        for (std::uint32_t port = 0; port < platform::kPadPorts; ++port) {
            if ((inserted >> port) & 1) {
                const platform::PadHandle handle = pads.Open(port);
                platform::PadState state;
                platform::PadCapabilities capabilities;
                if (handle == 0 || !pads.GetState(handle, state) || !pads.GetCapabilities(handle, capabilities)) {
                    std::abort();
                }
            }
        }
    }
    pads.Shutdown();
    return 0;
}
