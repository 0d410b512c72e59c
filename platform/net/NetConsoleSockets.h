#pragma once

#include "platform/net/DatagramSocket.h"

#include <string>

namespace platform {

// The two sockets of a console in a system-link session, opened as the
// settings say: the discovery socket (probes and replies, on the discovery
// port, shared by the consoles of one machine) and the data socket
// (connections and frames, on the data port of the console's own address).
class NetConsoleSockets {
public:
    // Opens and binds both. A discovery socket that cannot be opened or bound
    // leaves it closed (the console then neither finds nor is found); a data
    // socket that cannot be opened or bound fails the whole: false with why.
    bool Open(const NetSettings& settings, std::string& why);
    void Close();

    DatagramSocket* Discovery() const { return m_discovery.get(); }
    DatagramSocket* Data() const { return m_data.get(); }
    const NetSettings& Settings() const { return m_settings; }

    // A probe goes to every discovery target.
    void SendProbe(const std::uint8_t* data, std::size_t size);
    // A reply goes back to the console that probed (with broadcast, from the
    // data socket, as well as to the broadcast address), or to the group.
    void SendReply(const std::uint8_t* data, std::size_t size, const NetEndpoint& prober);
    // A datagram to a console's data port.
    bool SendData(const std::uint8_t* data, std::size_t size, std::uint32_t address);

private:
    NetSettings m_settings;
    std::unique_ptr<DatagramSocket> m_discovery;
    std::unique_ptr<DatagramSocket> m_data;
};

} // namespace platform
