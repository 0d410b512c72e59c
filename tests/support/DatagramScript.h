#pragma once

// Fuzz inputs for the network devices: a script of datagrams that other
// consoles send to the console under test over the in-process network, with
// the engine clock moving between them.
//
// The script is a run of records: a control byte (bits 0-2: which of eight
// consoles sends, at 127.0.0.10 + n; bit 3: to the discovery port instead
// of the data port; bits 4-7: milliseconds to move the clock, times 150),
// a u16 length (little-endian, cut to what is left) and that many bytes.
#include "platform/kernel/FakeCycleSource.h"
#include "platform/net/DatagramSocket.h"
#include "platform/net/MemoryNetwork.h"
#include "platform/settings/PlatformSettings.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace fuzzscript {

constexpr std::uint16_t kDataPort = 31000;
constexpr std::uint16_t kDiscoveryPort = 31002;
constexpr std::uint32_t kConsoleUnderTest = 0x7F000002u;
constexpr std::uint32_t kFirstSender = 0x7F00000Au;
constexpr std::uint32_t kSenders = 8;

// The settings of the console under test: the in-process network, its
// address, discovery to the sender consoles' block by unicast.
inline void UseMemoryNetwork()
{
    platform::PlatformSettings& s = platform::PlatformSettings::Instance();
    s.Set("network", "memory");
    s.Set("net-address", "127.0.0.2");
    s.Set("net-port", std::to_string(kDataPort));
    s.Set("net-discovery-port", std::to_string(kDiscoveryPort));
    s.Set("net-discovery", "127.0.0.10");
}

// The eight sender consoles, each with both ports.
struct Senders {
    Senders()
    {
        for (std::uint32_t n = 0; n < kSenders; ++n) {
            data[n] = platform::MemoryNetwork::Instance().Open();
            data[n]->Bind(platform::NetEndpoint{kFirstSender + n, kDataPort}, false);
            discovery[n] = platform::MemoryNetwork::Instance().Open();
            discovery[n]->Bind(platform::NetEndpoint{kFirstSender + n, kDiscoveryPort}, true);
        }
    }
    std::unique_ptr<platform::DatagramSocket> data[kSenders];
    std::unique_ptr<platform::DatagramSocket> discovery[kSenders];
};

// Plays the script: each record is sent, the clock moved, then step() runs.
template <typename Step>
void Play(const std::uint8_t* script, std::size_t size, platform::FakeCycleSource& clock, Senders& senders,
          Step&& step)
{
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t control = script[at++];
        std::size_t length = 0;
        if (at + 2 <= size) {
            length = script[at] | (std::size_t(script[at + 1]) << 8);
            at += 2;
        } else {
            at = size;
        }
        if (length > size - at) {
            length = size - at;
        }
        const std::uint32_t n = control & 7u;
        const bool toDiscovery = (control & 8u) != 0;
        auto& socket = toDiscovery ? senders.discovery[n] : senders.data[n];
        socket->SendTo(length != 0 ? script + at : nullptr, length,
                       platform::NetEndpoint{kConsoleUnderTest, toDiscovery ? kDiscoveryPort : kDataPort});
        at += length;
        clock.AdvanceMs(150.0 * (control >> 4));
        step();
    }
}

} // namespace fuzzscript
