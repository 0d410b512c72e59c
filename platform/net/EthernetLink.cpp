/*
 * Decides whether the network link counts as up. A forced answer wins outright; otherwise the
 * settings are read and the host's IPv4 interface entries are walked until one qualifies. Settings
 * that cannot be read, or a failed interface query, count as down.
 */
#include "platform/net/EthernetLink.h"

#include "platform/net/NetSettings.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <string>

namespace platform {

namespace {

std::atomic<LinkOverride> s_override{LinkOverride::None};

bool UpAndRunning(unsigned flags)
{
    return (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0;
}

}  // namespace

void SetEthernetLinkOverride(LinkOverride state)
{
    s_override = state;
}

LinkOverride GetEthernetLinkOverride()
{
    return s_override;
}

bool IsEthernetLinkUp()
{
    // Read once, so the test and the answer use the same value even if another thread changes the
    // override between them.
    const LinkOverride forced = s_override;
    if (forced != LinkOverride::None) {
        return forced == LinkOverride::Up;
    }
    NetSettings settings;
    std::string why;
    if (!NetSettings::Read(settings, why)) {
        return false;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    bool up = false;
    for (const ifaddrs* entry = list; entry != nullptr && !up; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const std::uint32_t host = ntohl(address->sin_addr.s_addr);
        if (settings.bind_address == kNetAnyAddress) {
            up = UpAndRunning(entry->ifa_flags);
        } else {
            // The bound address is the interface's own or lies in its
            // network (tests bind 127.0.0.N on the loopback interface).
            const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
            // Without a netmask all bits count, so only the interface's own address matches.
            const std::uint32_t bits = mask != nullptr ? ntohl(mask->sin_addr.s_addr) : 0xFFFFFFFFu;
            // A bound 0x7F000005 matches an interface at 0x7F000001 with mask 0xFF000000, as both
            // reduce to 0x7F000000. A matching interface that is down does not end the walk.
            if ((host & bits) == (settings.bind_address & bits)) {
                up = UpAndRunning(entry->ifa_flags);
            }
        }
    }
    freeifaddrs(list);
    return up;
}

}  // namespace platform
