#pragma once

#include "platform/net/DatagramSocket.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// The in-process network behind the "memory" backend: datagrams pass between
// the sockets of this process without the system's sockets, so that tests and
// fuzz targets drive consoles deterministically. It keeps the rules of UDP
// on this machine that the consoles rely on: a bind of an address and port
// taken by another socket fails unless both share the port; a datagram goes
// to the socket bound to its destination (or to every address at that port);
// a broadcast reaches every socket bound to every address at its port, a
// multicast every member of its group at its port; a datagram to address 0
// reaches this machine, as on Linux. Each socket holds a bounded queue, as
// a socket's buffer; what does not fit is lost.
class MemoryNetwork {
public:
    static constexpr std::size_t kQueueLimit = 256;

    static MemoryNetwork& Instance();

    std::unique_ptr<DatagramSocket> Open();

    // Datagrams sent so far to address 0 (a slot that holds no console).
    std::uint64_t GetSendsToAddressZero() const;
    // Every datagram sent so far, whether delivered or not.
    std::uint64_t GetSendCount() const;

    // A lossy network: each datagram sent is first shown to the rule, and one
    // it answers true for is lost (it still counts as sent). The rule runs
    // under the network's lock and must not use the network. An empty rule
    // loses nothing.
    using LossRule = std::function<bool(const NetEndpoint& from, const NetEndpoint& to, const std::uint8_t* data,
                                        std::size_t size)>;
    void SetLossRule(LossRule rule);

    // What follows is for the sockets.
    class Socket;
    bool Bind(Socket* socket, const NetEndpoint& local, bool shared);
    void Close(Socket* socket);
    bool Send(Socket* from, const std::uint8_t* data, std::size_t size, const NetEndpoint& to);

private:
    MemoryNetwork() = default;
    void Deliver(Socket* to, const NetEndpoint& source, const std::uint8_t* data, std::size_t size);

    mutable std::mutex m_mutex;
    std::vector<Socket*> m_bound;
    std::uint64_t m_sendsToZero = 0;
    std::uint64_t m_sends = 0;
    LossRule m_lossRule;
};

class MemoryNetwork::Socket : public DatagramSocket {
public:
    explicit Socket(MemoryNetwork& network) : m_network(network) {}
    ~Socket() override;

    bool Bind(const NetEndpoint& local, bool sharedPort) override;
    bool EnableBroadcast() override;
    bool JoinGroup(std::uint32_t group, std::uint32_t interfaceAddress) override;
    bool SendTo(const std::uint8_t* data, std::size_t size, const NetEndpoint& to) override;
    Receive ReceiveFrom(std::uint8_t* buffer, std::size_t capacity, std::size_t& size, NetEndpoint& from) override;
    NetEndpoint LocalEndpoint() const override { return m_local; }

private:
    friend class MemoryNetwork;
    struct sDatagram {
        NetEndpoint from;
        std::vector<std::uint8_t> bytes;
    };

    MemoryNetwork& m_network;
    NetEndpoint m_local;
    bool m_bound = false;
    bool m_shared = false;
    bool m_broadcast = false;
    std::uint32_t m_group = 0;
    // The source address of multicasts (the joined interface's address).
    std::uint32_t m_groupSource = 0;
    std::deque<sDatagram> m_queue;
};

} // namespace platform
