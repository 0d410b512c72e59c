#pragma once

#include "platform/net/NetSettings.h"

#include <array>
#include <cstdint>

namespace platform {

// A console's address record: the 36-byte opaque record that sessions carry
// (in discovery replies, connection requests and acceptances). Ours holds an
// IPv4 address: byte 0 the form (4), byte 1 zero, bytes 2 to 5 the address,
// highest byte first, and zeros to the end.
class NetAddressRecord {
public:
    static constexpr std::size_t kBytes = 36;
    using Bytes = std::array<std::uint8_t, kBytes>;

    // The record of an address.
    static Bytes Of(std::uint32_t address);
    // This console's record: the bound address when the settings name one,
    // else the first address of an interface that is up and not the
    // loopback, else the loopback's 127.0.0.1; false when there is none.
    static bool QueryOwn(const NetSettings& settings, Bytes& record);
    // The network address of a record, resolved for a session whose key id
    // is registered (SessionKeys). False for a record of another form, one
    // that names no single console (0, broadcast, multicast), or a key id
    // that is not registered.
    static bool Resolve(const std::uint8_t* record, const std::uint8_t* keyId, std::uint32_t& address);
    // The address a record holds, false when it is malformed (no key needed).
    static bool AddressOf(const std::uint8_t* record, std::uint32_t& address);
};

} // namespace platform
