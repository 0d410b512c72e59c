#pragma once

#include "platform/net/NetEndpoint.h"

#include <string>
#include <vector>

namespace platform {

// Where this console's network lives. Several consoles can run on one machine,
// each on an address of its own (127.0.0.N): a host tells its consoles apart
// by their addresses, so no two share one. Every console of a session uses
// the same two ports.
//
// Settings (option --name VALUE, else QV_NAME, else the default):
//   network             "udp" (real sockets, the default) or "memory" (an
//                       in-process network for tests and fuzzing)
//   net-address         the address to bind, default 0.0.0.0 (every address)
//   net-port            the data port, default 31000
//   net-discovery-port  the discovery port, default 31002
//   net-discovery       where probes and replies go: "broadcast" (the
//                       default; a reply also goes straight back to the
//                       console that probed, so that a console on an address
//                       of its own, on loopback say, finds its host), one
//                       multicast group "A.B.C.D[:PORT]" (joined on the
//                       interface of net-address), or a list of unicast
//                       targets "A.B.C.D[:PORT],..." (replies then go back to
//                       the console that probed)
// The default ports are the console's own (1000 and 1002) moved by one
// offset into the unprivileged range.
struct NetSettings {
    static constexpr std::uint16_t kPortOffset = 30000;
    static constexpr std::uint16_t kDefaultDataPort = 1000 + kPortOffset;
    static constexpr std::uint16_t kDefaultDiscoveryPort = 1002 + kPortOffset;

    enum class Backend { Udp, Memory };
    enum class Discovery { Broadcast, Multicast, Unicast };

    Backend backend = Backend::Udp;
    std::uint32_t bind_address = kNetAnyAddress;
    std::uint16_t data_port = kDefaultDataPort;
    std::uint16_t discovery_port = kDefaultDiscoveryPort;
    Discovery discovery = Discovery::Broadcast;
    // Broadcast: the broadcast address at the discovery port; multicast: the
    // group; unicast: every target.
    std::vector<NetEndpoint> targets =
        std::vector<NetEndpoint>(1, NetEndpoint{kNetBroadcastAddress, kDefaultDiscoveryPort});
    std::uint32_t grace_ms = 0;

    // The settings as they stand now; false with why (naming the setting and
    // its value) when one is malformed.
    static bool Read(NetSettings& settings, std::string& why);

    // Each setting's own form, for the option checks.
    static bool ParseBackend(const std::string& text, Backend& backend);
    static bool ParseDiscovery(const std::string& text, std::uint16_t discoveryPort, NetSettings& settings);
    // A grace from 0 to kMaxGraceMs.
    static bool ParseGrace(const std::string& text, std::uint32_t& milliseconds);
    static constexpr std::uint32_t kMaxGraceMs = 600000;
};

// Registers the network's settings with the platform settings.
void RegisterNetSettings();

} // namespace platform
