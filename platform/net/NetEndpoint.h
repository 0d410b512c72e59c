#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// An IPv4 address and a UDP port, both in host order. Address 0 is every
// address of this machine (a bind) and no console at all (a destination).
struct NetEndpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;

    bool operator==(const NetEndpoint&) const = default;
};

constexpr std::uint32_t kNetAnyAddress = 0;
constexpr std::uint32_t kNetBroadcastAddress = 0xFFFFFFFFu;

// 224.0.0.0 to 239.255.255.255.
bool IsMulticastAddress(std::uint32_t address);
// 127.0.0.0 to 127.255.255.255: this machine's loopback network, where
// several consoles can run side by side, one address each.
bool IsLoopbackAddress(std::uint32_t address);

// "A.B.C.D", four decimal numbers of at most three digits, each 0 to 255;
// false for anything else.
bool ParseIpv4(std::string_view text, std::uint32_t& address);
std::string FormatIpv4(std::uint32_t address);
// "A.B.C.D:PORT" (PORT 1 to 65535), or "A.B.C.D" with the default port.
bool ParseNetEndpoint(std::string_view text, std::uint16_t defaultPort, NetEndpoint& endpoint);
std::string FormatNetEndpoint(const NetEndpoint& endpoint);
// A port, 1 to 65535, in decimal.
bool ParsePort(std::string_view text, std::uint16_t& port);

} // namespace platform
