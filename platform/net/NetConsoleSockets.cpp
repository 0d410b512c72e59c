#include "platform/net/NetConsoleSockets.h"

namespace platform {

bool NetConsoleSockets::Open(const NetSettings& settings, std::string& why)
{
    Close();
    m_settings = settings;

    m_discovery = OpenDatagramSocket(settings.backend);
    if (m_discovery != nullptr) {
        bool ready = false;
        switch (settings.discovery) {
        case NetSettings::Discovery::Broadcast:
            // Broadcasts reach only sockets bound to every address.
            ready = m_discovery->Bind(NetEndpoint{kNetAnyAddress, settings.discovery_port}, true) &&
                    m_discovery->EnableBroadcast();
            break;
        case NetSettings::Discovery::Multicast:
            // Bound to the group, so that only its traffic arrives.
            ready = m_discovery->Bind(NetEndpoint{settings.targets.front().address, settings.discovery_port}, true) &&
                    m_discovery->JoinGroup(settings.targets.front().address, settings.bind_address);
            break;
        case NetSettings::Discovery::Unicast:
            ready = m_discovery->Bind(NetEndpoint{settings.bind_address, settings.discovery_port}, true);
            break;
        }
        if (!ready) {
            m_discovery.reset();
        }
    }

    m_data = OpenDatagramSocket(settings.backend);
    if (m_data == nullptr) {
        why = "no socket could be opened";
        return false;
    }
    const NetEndpoint local{settings.bind_address, settings.data_port};
    if (!m_data->Bind(local, false)) {
        why = "the data port " + FormatNetEndpoint(local) + " could not be bound (taken, or not an address here)";
        m_data.reset();
        return false;
    }
    return true;
}

void NetConsoleSockets::Close()
{
    m_discovery.reset();
    m_data.reset();
}

void NetConsoleSockets::SendProbe(const std::uint8_t* data, std::size_t size)
{
    if (m_discovery == nullptr) {
        return;
    }
    for (const NetEndpoint& target : m_settings.targets) {
        m_discovery->SendTo(data, size, target);
    }
}

void NetConsoleSockets::SendReply(const std::uint8_t* data, std::size_t size, const NetEndpoint& prober)
{
    if (m_discovery == nullptr) {
        return;
    }
    if (m_settings.discovery == NetSettings::Discovery::Unicast) {
        m_discovery->SendTo(data, size, prober);
        return;
    }
    // Straight back to the prober as well: a broadcast does not reach a
    // console bound to an address of its own (on loopback it comes back only
    // to this machine's sockets on every address). It leaves from the data
    // socket, whose address is this console's own: the discovery socket is
    // bound to every address, and the prober checks that a reply comes from
    // the console it names. A multicast prober listens on the group only.
    if (m_settings.discovery == NetSettings::Discovery::Broadcast && m_data != nullptr) {
        m_data->SendTo(data, size, prober);
    }
    for (const NetEndpoint& target : m_settings.targets) {
        m_discovery->SendTo(data, size, target);
    }
}

bool NetConsoleSockets::SendData(const std::uint8_t* data, std::size_t size, std::uint32_t address)
{
    return m_data != nullptr && m_data->SendTo(data, size, NetEndpoint{address, m_settings.data_port});
}

} // namespace platform
