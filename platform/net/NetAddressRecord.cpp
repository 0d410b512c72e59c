/*
 * Turns a host-order IPv4 address into the 36-byte record that consoles exchange, reads such a
 * record back, and works out which address this console gives as its own. Of writes the layout and
 * AddressOf accepts no other layout, so the two must change together. Resolve puts the session key
 * check in front of AddressOf, and QueryOwn builds its result through Of.
 */
#include "platform/net/NetAddressRecord.h"

#include "platform/net/SessionKeys.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

namespace platform {

namespace {

constexpr std::uint8_t kIpv4Form = 4;
constexpr std::uint32_t kLocalHost = 0x7F000001u;

} // namespace

NetAddressRecord::Bytes NetAddressRecord::Of(std::uint32_t address)
{
    // Zeroed here because AddressOf refuses a record whose byte 1 or tail is not zero.
    Bytes record{};
    record[0] = kIpv4Form;
    for (int i = 0; i < 4; ++i) {
        // Highest byte first: 0x7F000001 gives 127, 0, 0, 1 in bytes 2 to 5.
        record[2 + i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
    }
    return record;
}

bool NetAddressRecord::AddressOf(const std::uint8_t* record, std::uint32_t& address)
{
    if (record[0] != kIpv4Form || record[1] != 0) {
        return false;
    }
    for (std::size_t i = 6; i < kBytes; ++i) {
        if (record[i] != 0) {
            return false;
        }
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | record[2 + i];
    }
    if (value == kNetAnyAddress || value == kNetBroadcastAddress || IsMulticastAddress(value)) {
        return false;
    }
    address = value;
    return true;
}

bool NetAddressRecord::Resolve(const std::uint8_t* record, const std::uint8_t* keyId, std::uint32_t& address)
{
    return SessionKeys::Instance().IsRegistered(keyId) && AddressOf(record, address);
}

bool NetAddressRecord::QueryOwn(const NetSettings& settings, Bytes& record)
{
    if (settings.bind_address != kNetAnyAddress) {
        record = Of(settings.bind_address);
        return true;
    }
    if (settings.backend == NetSettings::Backend::Memory) {
        record = Of(kLocalHost);
        return true;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    std::uint32_t found = kNetAnyAddress;
    bool loopback = false;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface can be listed without an address, so null is tested before the family is
        // read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) {
            continue;
        }
        if (entry->ifa_flags & IFF_LOOPBACK) {
            // Only noted, since a later entry may be an outside interface, which is preferred.
            loopback = true;
        } else if (found == kNetAnyAddress) {
            found = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        }
    }
    freeifaddrs(list);
    if (found == kNetAnyAddress && !loopback) {
        return false;
    }
    record = Of(found != kNetAnyAddress ? found : kLocalHost);
    return true;
}

} // namespace platform
