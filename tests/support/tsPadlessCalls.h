#pragma once

#include "platform/input/PadCalls.h"

// Pad calls that report the ports of `attached` and open no pad: for tests
// of what the pad layer says (its buttons' labels) rather than what pads do.
class tsPadlessCalls : public platform::PadCalls {
public:
    explicit tsPadlessCalls(std::uint32_t attached = 0) : m_attached(attached) {}
    bool Init() override { return true; }
    void Shutdown() override {}
    std::uint32_t GetAttached() override { return m_attached; }
    void GetChanges(std::uint32_t& inserted, std::uint32_t& removed) override { inserted = removed = 0; }
    platform::PadHandle Open(std::uint32_t) override { return 0; }
    void Close(platform::PadHandle) override {}
    bool GetCapabilities(platform::PadHandle, platform::PadCapabilities&) override { return false; }
    bool GetState(platform::PadHandle, platform::PadState&) override { return false; }
    bool SendRumble(platform::PadHandle, platform::PadRumble&) override { return false; }

private:
    std::uint32_t m_attached;
};
