/*
 * Chooses the socket's implementation: the Memory backend gets one on the in-process network, and
 * any other value gets a UDP socket.
 */
#include "platform/net/DatagramSocket.h"

#include "platform/net/MemoryNetwork.h"
#include "platform/net/UdpDatagramSocket.h"

namespace platform {

DatagramSocket::~DatagramSocket() = default;

std::unique_ptr<DatagramSocket> OpenDatagramSocket(NetSettings::Backend backend)
{
    if (backend == NetSettings::Backend::Memory) {
        return MemoryNetwork::Instance().Open();
    }
    return UdpDatagramSocket::Open();
}

} // namespace platform
