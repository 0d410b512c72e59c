#pragma once

#include "platform/net/NetEndpoint.h"
#include "platform/net/NetSettings.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// A non-blocking datagram socket: our stand-in for the console network
// library's UDP and voice-and-data sockets (both are plain UDP here; nothing
// on this platform encrypts). Made by OpenDatagramSocket from the backend the
// settings choose.
class DatagramSocket {
public:
    enum class Receive {
        Nothing,   // no datagram waits
        Datagram,  // one datagram was taken into the buffer
        Skipped,   // one datagram was taken and dropped: it did not fit the buffer
        Error,     // the socket failed
    };

    virtual ~DatagramSocket();

    // Binds to a local address and port (address 0: every address). A shared
    // port may be bound by several sockets of this machine at once (the
    // discovery port, where broadcasts and multicasts reach all of them).
    virtual bool Bind(const NetEndpoint& local, bool sharedPort) = 0;
    // Lets the socket send to the broadcast address.
    virtual bool EnableBroadcast() = 0;
    // Joins a multicast group on the interface that holds interfaceAddress
    // (0: the default interface), and sends multicasts from that interface
    // and address, looped back to this machine's other members.
    virtual bool JoinGroup(std::uint32_t group, std::uint32_t interfaceAddress) = 0;
    // One datagram; false when it could not be handed over (no room, no
    // route): the caller treats it as lost.
    virtual bool SendTo(const std::uint8_t* data, std::size_t size, const NetEndpoint& to) = 0;
    // Takes one waiting datagram of at most capacity bytes. A longer datagram
    // is taken and dropped whole (Skipped), never cut short.
    virtual Receive ReceiveFrom(std::uint8_t* buffer, std::size_t capacity, std::size_t& size, NetEndpoint& from) = 0;
    // The bound address and port (port 0 before a bind).
    virtual NetEndpoint LocalEndpoint() const = 0;
};

// A new socket of the backend, or null when none can be made.
std::unique_ptr<DatagramSocket> OpenDatagramSocket(NetSettings::Backend backend);

} // namespace platform
