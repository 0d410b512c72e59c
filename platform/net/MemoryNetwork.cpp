/*
 * Carries datagrams between sockets of one process by copying them straight into the receivers'
 * queues. Sockets forward bind, send and close to the network, which keeps a list of the bound
 * ones and searches it for each delivery. One mutex guards that list, the counters, the loss rule
 * and the queues. The list holds plain pointers, so a socket takes itself off it when destroyed,
 * and the network must outlive its sockets.
 */
#include "platform/net/MemoryNetwork.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

constexpr std::uint32_t kLocalHost = 0x7F000001u;

} // namespace

MemoryNetwork& MemoryNetwork::Instance()
{
    static MemoryNetwork network;
    return network;
}

std::unique_ptr<DatagramSocket> MemoryNetwork::Open()
{
    return std::make_unique<Socket>(*this);
}

std::uint64_t MemoryNetwork::GetSendsToAddressZero() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sendsToZero;
}

std::uint64_t MemoryNetwork::GetSendCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sends;
}

void MemoryNetwork::SetLossRule(LossRule rule)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lossRule = std::move(rule);
}

bool MemoryNetwork::Bind(Socket* socket, const NetEndpoint& local, bool shared)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A socket binds once only, which also keeps it from being listed twice and receiving
    // broadcasts twice.
    if (socket->m_bound) {
        return false;
    }
    NetEndpoint chosen = local;
    if (chosen.port == 0) {
        // A free port of the dynamic range.
        for (std::uint32_t port = 49152; port <= 65535 && chosen.port == 0; ++port) {
            // A port counts as taken whatever address it is bound to and whether or not it is
            // shared. With 49152 in use, the next choice is 49153.
            const bool taken = std::any_of(m_bound.begin(), m_bound.end(),
                                           [&](const Socket* s) { return s->m_local.port == port; });
            if (!taken) {
                chosen.port = static_cast<std::uint16_t>(port);
            }
        }
        if (chosen.port == 0) {
            return false;
        }
    }
    for (const Socket* other : m_bound) {
        // The any-address overlaps every address at its port. So a socket on any-address blocks a
        // later bind of that port to one address, unless both sides asked to share.
        const bool overlaps = other->m_local.port == chosen.port &&
                              (other->m_local.address == chosen.address || other->m_local.address == kNetAnyAddress ||
                               chosen.address == kNetAnyAddress);
        if (overlaps && !(shared && other->m_shared)) {
            return false;
        }
    }
    socket->m_local = chosen;
    socket->m_shared = shared;
    socket->m_bound = true;
    m_bound.push_back(socket);
    return true;
}

void MemoryNetwork::Close(Socket* socket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A socket that was never bound is not in the list, and then nothing is removed.
    m_bound.erase(std::remove(m_bound.begin(), m_bound.end(), socket), m_bound.end());
}

void MemoryNetwork::Deliver(Socket* to, const NetEndpoint& source, const std::uint8_t* data, std::size_t size)
{
    // A full queue drops the new datagram and keeps the older ones; the sender is not told.
    if (to->m_queue.size() < kQueueLimit) {
        to->m_queue.push_back(Socket::sDatagram{source, std::vector<std::uint8_t>(data, data + size)});
    }
}

bool MemoryNetwork::Send(Socket* from, const std::uint8_t* data, std::size_t size, const NetEndpoint& to)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted before any check, so sends that are refused or lost are included.
    ++m_sends;
    if (!from->m_bound || to.port == 0) {
        return false;
    }
    NetEndpoint source = from->m_local;
    // The receiver needs a concrete address to reply to, so a wildcard or multicast one is
    // replaced: by the joined interface's address if there is one, else by loopback.
    if (IsMulticastAddress(to.address) || source.address == kNetAnyAddress || IsMulticastAddress(source.address)) {
        source.address = from->m_groupSource != kNetAnyAddress ? from->m_groupSource : kLocalHost;
    }
    // A lost datagram still reports success, as the sender of a real one would not know. The rule
    // sees the destination as given, before address 0 is rewritten.
    if (m_lossRule && m_lossRule(source, to, data, size)) {
        return true;
    }
    if (to.address == kNetBroadcastAddress) {
        if (!from->m_broadcast) {
            return false;
        }
        // The sender is not left out: if it is bound to every address at this port, it receives
        // its own broadcast.
        for (Socket* s : m_bound) {
            if (s->m_local.port == to.port && s->m_local.address == kNetAnyAddress) {
                Deliver(s, source, data, size);
            }
        }
        return true;
    }
    if (IsMulticastAddress(to.address)) {
        for (Socket* s : m_bound) {
            // A socket bound to one particular interface address gets no multicasts, even as a
            // member of the group.
            if (s->m_local.port == to.port && s->m_group == to.address &&
                (s->m_local.address == kNetAnyAddress || s->m_local.address == to.address)) {
                Deliver(s, source, data, size);
            }
        }
        return true;
    }
    NetEndpoint destination = to;
    if (destination.address == kNetAnyAddress) {
        ++m_sendsToZero;
        destination.address = kLocalHost;
    }
    Socket* exact = nullptr;
    Socket* wildcard = nullptr;
    for (Socket* s : m_bound) {
        if (s->m_local.port != destination.port) {
            continue;
        }
        // A socket bound to the exact address is preferred to a wildcard one. Among equals that
        // share a port, the one bound first gets the datagram, and only that one.
        if (s->m_local.address == destination.address && exact == nullptr) {
            exact = s;
        } else if (s->m_local.address == kNetAnyAddress && wildcard == nullptr) {
            wildcard = s;
        }
    }
    Socket* target = exact != nullptr ? exact : wildcard;
    if (target != nullptr) {
        Deliver(target, source, data, size);
    }
    // True even when no socket was found: a datagram nobody listens for is simply lost.
    return true;
}

MemoryNetwork::Socket::~Socket()
{
    m_network.Close(this);
}

bool MemoryNetwork::Socket::Bind(const NetEndpoint& local, bool sharedPort)
{
    return m_network.Bind(this, local, sharedPort);
}

bool MemoryNetwork::Socket::EnableBroadcast()
{
    m_broadcast = true;
    return true;
}

bool MemoryNetwork::Socket::JoinGroup(std::uint32_t group, std::uint32_t interfaceAddress)
{
    if (!IsMulticastAddress(group)) {
        return false;
    }
    // Holds a single group: joining another replaces the first, along with the source address used
    // for sends.
    m_group = group;
    m_groupSource = interfaceAddress;
    return true;
}

bool MemoryNetwork::Socket::SendTo(const std::uint8_t* data, std::size_t size, const NetEndpoint& to)
{
    return m_network.Send(this, data, size, to);
}

DatagramSocket::Receive MemoryNetwork::Socket::ReceiveFrom(std::uint8_t* buffer, std::size_t capacity,
                                                           std::size_t& size, NetEndpoint& from)
{
    // The network's own mutex, because senders push into this queue while holding it.
    std::lock_guard<std::mutex> lock(m_network.m_mutex);
    if (m_queue.empty()) {
        return Receive::Nothing;
    }
    sDatagram datagram = std::move(m_queue.front());
    m_queue.pop_front();
    from = datagram.from;
    // The datagram has already left the queue, so one that is too long cannot block those behind
    // it. The sender's address is filled in, but size is left unchanged.
    if (datagram.bytes.size() > capacity) {
        return Receive::Skipped;
    }
    std::copy(datagram.bytes.begin(), datagram.bytes.end(), buffer);
    size = datagram.bytes.size();
    return Receive::Datagram;
}

} // namespace platform
