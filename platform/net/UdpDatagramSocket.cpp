/*
 * Wraps one non-blocking IPv4 UDP socket behind the DatagramSocket interface. Open is the way to
 * make one; the object then owns the descriptor until its destructor closes it. NetEndpoint and
 * the group and interface parameters carry addresses and ports in host byte order, and each system
 * call here converts them on the way in or out. Failures come back as false, a null pointer, an
 * empty endpoint or a Receive value.
 */
#include "platform/net/UdpDatagramSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

sockaddr_in SocketAddress(const NetEndpoint& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Host order in, network order out: 0x7F000001 with htonl becomes the bytes 127, 0, 0, 1 in
    // memory on any machine.
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

bool SetOption(int descriptor, int level, int name, const void* value, socklen_t size)
{
    return setsockopt(descriptor, level, name, value, size) == 0;
}

bool SetFlag(int descriptor, int level, int name, int value)
{
    return SetOption(descriptor, level, name, &value, sizeof value);
}

} // namespace

std::unique_ptr<DatagramSocket> UdpDatagramSocket::Open()
{
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (descriptor < 0) {
        return nullptr;
    }
    return std::unique_ptr<DatagramSocket>(new UdpDatagramSocket(descriptor));
}

UdpDatagramSocket::UdpDatagramSocket(int descriptor)
    : m_descriptor(descriptor)
{
}

UdpDatagramSocket::~UdpDatagramSocket()
{
    close(m_descriptor);
}

bool UdpDatagramSocket::Bind(const NetEndpoint& local, bool sharedPort)
{
    // SO_REUSEADDR counts only when it is set before bind, and other sockets sharing the port must
    // set it too.
    if (sharedPort && !SetFlag(m_descriptor, SOL_SOCKET, SO_REUSEADDR, 1)) {
        return false;
    }
    const sockaddr_in address = SocketAddress(local);
    return bind(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool UdpDatagramSocket::EnableBroadcast()
{
    return SetFlag(m_descriptor, SOL_SOCKET, SO_BROADCAST, 1);
}

unsigned UdpDatagramSocket::InterfaceOf(std::uint32_t address)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return 0;
    }
    // Zero doubles as "not found yet" and ends the loop at the first match. An interface whose
    // name gives no index leaves it at 0, so the search goes on.
    unsigned index = 0;
    for (const ifaddrs* entry = list; entry != nullptr && index == 0; entry = entry->ifa_next) {
        // getifaddrs lists interfaces without an address too, with a null ifa_addr, so the
        // pointers are tested before the family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const std::uint32_t own = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        const std::uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        if ((own & mask) == (address & mask)) {
            index = if_nametoindex(entry->ifa_name);
        }
    }
    freeifaddrs(list);
    return index;
}

bool UdpDatagramSocket::JoinGroup(std::uint32_t group, std::uint32_t interfaceAddress)
{
    ip_mreqn request{};
    request.imr_multiaddr.s_addr = htonl(group);
    // Index 0 leaves the choice of interface to the kernel, which is also what an address on no
    // known network ends in.
    request.imr_ifindex = interfaceAddress == kNetAnyAddress ? 0 : static_cast<int>(InterfaceOf(interfaceAddress));
    if (!SetOption(m_descriptor, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request)) {
        return false;
    }
    // Sent from our own address, so that replies show who sent them.
    request.imr_address.s_addr = htonl(interfaceAddress);
    // These three apply to what is sent, the join above to what is received. Loopback lets sockets
    // on this same machine hear the group, and a TTL of 1 keeps the datagrams from passing a
    // router.
    return SetOption(m_descriptor, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request) &&
           SetFlag(m_descriptor, IPPROTO_IP, IP_MULTICAST_LOOP, 1) &&
           SetFlag(m_descriptor, IPPROTO_IP, IP_MULTICAST_TTL, 1);
}

bool UdpDatagramSocket::SendTo(const std::uint8_t* data, std::size_t size, const NetEndpoint& to)
{
    const sockaddr_in address = SocketAddress(to);
    const ssize_t sent = sendto(m_descriptor, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                                sizeof address);
    // A full send buffer also gives false, since the socket does not wait; the datagram is then
    // not queued.
    return sent >= 0 && static_cast<std::size_t>(sent) == size;
}

DatagramSocket::Receive UdpDatagramSocket::ReceiveFrom(std::uint8_t* buffer, std::size_t capacity, std::size_t& size,
                                                       NetEndpoint& from)
{
    sockaddr_in address{};
    socklen_t addressSize = sizeof address;
    // MSG_TRUNC gives the datagram's whole length, so a longer one is seen
    // and dropped rather than taken cut short.
    const ssize_t received = recvfrom(m_descriptor, buffer, capacity, MSG_TRUNC,
                                      reinterpret_cast<sockaddr*>(&address), &addressSize);
    if (received < 0) {
        // An empty queue is the normal case on a non-blocking socket, and an interrupted call can
        // simply be made again. Neither touches size or from.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Receive::Nothing : Receive::Error;
    }
    from.address = ntohl(address.sin_addr.s_addr);
    from.port = ntohs(address.sin_port);
    // With a capacity of 1200, a datagram of 1500 bytes gives received = 1500 and is skipped. The
    // sender is already in from, but size keeps its old value and the buffer holds just the first
    // 1200 bytes.
    if (static_cast<std::size_t>(received) > capacity) {
        return Receive::Skipped;
    }
    size = static_cast<std::size_t>(received);
    return Receive::Datagram;
}

NetEndpoint UdpDatagramSocket::LocalEndpoint() const
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return {};
    }
    return NetEndpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

} // namespace platform
