#pragma once

#include "platform/online/OnlineLibrary.h"

namespace platform::online {

// What every backend but the scripted one shares: the network library's
// calls through platform/net (the session-key table and the probe
// listeners), the system's tick count, and the console's own answers
// (configuration value 17 from the settings, its language, no voice
// peripherals).
class SystemLibraryBase : public Library {
public:
    int RegisterKey(const SessionId& id, const SessionKey& key) override;
    int UnregisterKey(const SessionId& id) override;
    int ListenForProbes(const SessionId& id, const void* data, std::uint16_t size, std::uint32_t bitRate,
                        std::uint32_t flags) override;
    std::uint32_t TickCount() override;
    // The platform's language setting.
    std::uint32_t ConsoleLanguage() override;
    bool ReadConfigValue(std::uint32_t index, std::uint32_t* value) override;
    void ReadPeripheralPorts(std::uint32_t* microphones, std::uint32_t* headphones) override;

    // Keys this console registered, released when the library goes: the
    // key table outlives it.
    ~SystemLibraryBase() override;

private:
    static constexpr int kHeld = 64;
    SessionId m_registered[kHeld] = {};
    int m_registeredCount = 0;
};

} // namespace platform::online
