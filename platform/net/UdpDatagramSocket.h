#pragma once

#include "platform/net/DatagramSocket.h"

namespace platform {

// A POSIX UDP socket, non-blocking.
class UdpDatagramSocket : public DatagramSocket {
public:
    // Null when the system gives no socket.
    static std::unique_ptr<DatagramSocket> Open();

    ~UdpDatagramSocket() override;
    UdpDatagramSocket(const UdpDatagramSocket&) = delete;
    UdpDatagramSocket& operator=(const UdpDatagramSocket&) = delete;

    bool Bind(const NetEndpoint& local, bool sharedPort) override;
    bool EnableBroadcast() override;
    bool JoinGroup(std::uint32_t group, std::uint32_t interfaceAddress) override;
    bool SendTo(const std::uint8_t* data, std::size_t size, const NetEndpoint& to) override;
    Receive ReceiveFrom(std::uint8_t* buffer, std::size_t capacity, std::size_t& size, NetEndpoint& from) override;
    NetEndpoint LocalEndpoint() const override;

    // The index of the interface whose network holds the address (the
    // loopback interface for 127.0.0.N); 0 when none does.
    static unsigned InterfaceOf(std::uint32_t address);

private:
    explicit UdpDatagramSocket(int descriptor);

    int m_descriptor;
};

} // namespace platform
