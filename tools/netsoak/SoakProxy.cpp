/*
 * Relays UDP datagrams between a host and its clients and spoils the traffic on the way. Open
 * binds the sockets and builds one link per client, with a direction each way; Pump then empties
 * every socket, finds the link by the sender's address or by the receiving socket, and lets Pass
 * forward, drop or hold each data-port datagram. Nothing runs between calls, so Open must have
 * succeeded first and Pump has to be called often. Discovery datagrams bypass Pass and are neither
 * spoiled nor counted.
 */
#include "tools/netsoak/SoakProxy.h"

#include "platform/net/NetEndpoint.h"
#include "services/network/systemlink/SystemLinkProtocol.h"

namespace {

// A datagram held back longer than this goes on even when nothing follows.
constexpr auto kLongestHold = std::chrono::milliseconds(5);

// Returns null and fills why when the socket cannot be opened or bound. Open asks for a shared
// binding only on the discovery ports.
std::unique_ptr<platform::DatagramSocket> BindSide(std::uint32_t address, std::uint16_t port, bool shared,
                                                   std::string& why)
{
    auto socket = platform::OpenDatagramSocket(platform::NetSettings::Backend::Udp);
    if (socket == nullptr || !socket->Bind(platform::NetEndpoint{address, port}, shared)) {
        why = "the proxy cannot bind " + platform::FormatNetEndpoint({address, port});
        return nullptr;
    }
    return socket;
}

} // namespace

SoakProxy::SoakProxy() = default;

SoakProxy::~SoakProxy() = default;

bool SoakProxy::Open(const sSettings& settings, std::string& why)
{
    m_settings = settings;
    // Zero means the same port as the clients': port 31000 with host_port 0 gives 31000 on both
    // sides. Only the copy in m_settings is completed, so later code must read the ports from
    // there.
    if (m_settings.host_port == 0) {
        m_settings.host_port = m_settings.port;
    }
    if (m_settings.host_discovery_port == 0) {
        m_settings.host_discovery_port = m_settings.discovery_port;
    }
    // The same seed gives the same row of choices, though which datagram meets which choice still
    // depends on arrival.
    m_random.Reset(settings.seed);
    m_links.clear();
    const bool discovery = m_settings.discovery_port != 0;
    m_clientSide = BindSide(settings.client_side, m_settings.port, false, why);
    if (m_clientSide == nullptr) {
        return false;
    }
    if (discovery) {
        m_clientSideDiscovery = BindSide(settings.client_side, m_settings.discovery_port, true, why);
        if (m_clientSideDiscovery == nullptr) {
            return false;
        }
    }
    for (const sClient& client : settings.clients) {
        auto link = std::make_unique<sLink>();
        link->client = client;
        // Bound to the host's port, while the client side has the clients' port: each party sees
        // its peer at the port number it uses itself.
        link->data = BindSide(client.host_side, m_settings.host_port, false, why);
        if (link->data == nullptr) {
            return false;
        }
        if (discovery) {
            link->discovery = BindSide(client.host_side, m_settings.host_discovery_port, true, why);
            if (link->discovery == nullptr) {
                return false;
            }
        }
        // The sockets cross over: what goes to the host leaves from this client's own host side,
        // so the host can tell clients apart, and what goes to the client leaves from the address
        // it takes for the host. The pointers are borrowed from link->data and m_clientSide.
        link->to_host.out = link->data.get();
        link->to_host.to = {settings.host, m_settings.host_port};
        link->to_client.out = m_clientSide.get();
        link->to_client.to = {client.address, m_settings.port};
        m_links.push_back(std::move(link));
    }
    return true;
}

const SoakProxy::sCounts& SoakProxy::ToHost(std::size_t client) const
{
    // An index beyond the clients given to Open throws std::out_of_range.
    return m_links.at(client)->to_host.counts;
}

const SoakProxy::sCounts& SoakProxy::ToClient(std::size_t client) const
{
    return m_links.at(client)->to_client.counts;
}

// At 20, remainders 0 to 19 of 100 say yes; 0 never does and 100 always does. Each call uses up
// one random number, whatever the percentage.
bool SoakProxy::Chance(std::uint32_t percent)
{
    return m_random.NextU32() % 100 < percent;
}

// Null for an address that is no client's, and callers then ignore the datagram.
SoakProxy::sLink* SoakProxy::LinkOf(std::uint32_t client)
{
    for (auto& link : m_links) {
        if (link->client.address == client) {
            return link.get();
        }
    }
    return nullptr;
}

// Reads until the socket has nothing more or reports an error; other results are skipped. The
// buffer is used again for the next datagram, so carry must copy what it wants to keep.
template <typename Carry>
void SoakProxy::Drain(platform::DatagramSocket* in, Carry carry)
{
    std::uint8_t buffer[4096];
    for (;;) {
        std::size_t size = 0;
        platform::NetEndpoint from;
        const auto received = in->ReceiveFrom(buffer, sizeof(buffer), size, from);
        if (received == platform::DatagramSocket::Receive::Nothing ||
            received == platform::DatagramSocket::Receive::Error) {
            break;
        }
        if (received == platform::DatagramSocket::Receive::Datagram) {
            carry(from, buffer, size);
        }
    }
}

// Loss is decided first, then holding. With loss 20 and reorder 10, 20 of 100 are dropped and,
// while nothing is held, about 8 of the other 80 are held back.
void SoakProxy::Pass(sDirection& d, const std::uint8_t* data, std::size_t size)
{
    u8 type = 0;
    // A datagram whose type cannot be read counts as control, not as data.
    const bool control = !ReadSystemLinkPacketType(data, static_cast<u32>(size), type) || type != kSystemLinkData;
    if (m_settings.data_only && control) {
        d.out->SendTo(data, size, d.to);
        ++d.counts.carried;
        return;
    }
    if (Chance(m_settings.loss)) {
        ++d.counts.dropped;
        if (control) {
            ++d.counts.dropped_control;
        }
        return;
    }
    // One datagram at most is held per direction. While one is, the next that is not dropped goes
    // straight on and takes the held one along.
    if (!d.holding && Chance(m_settings.reorder)) {
        d.held.assign(data, data + size);
        d.holding = true;
        d.held_since = std::chrono::steady_clock::now();
        ++d.counts.reordered;
        return;
    }
    d.out->SendTo(data, size, d.to);
    ++d.counts.carried;
    // The held one follows the newer one: A held, then B arriving, leaves as B, A.
    if (d.holding) {
        d.out->SendTo(d.held.data(), d.held.size(), d.to);
        ++d.counts.carried;
        d.holding = false;
    }
}

// Without this the last datagram of a burst would stay held until more traffic came. The limit is
// real time, looked at only when Pump runs, and the datagram faces no second chance of loss.
void SoakProxy::ReleaseHeld(sDirection& d)
{
    if (d.holding && std::chrono::steady_clock::now() - d.held_since > kLongestHold) {
        d.out->SendTo(d.held.data(), d.held.size(), d.to);
        ++d.counts.carried;
        d.holding = false;
    }
}

void SoakProxy::Pump()
{
    Drain(m_clientSide.get(), [&](const platform::NetEndpoint& from, const std::uint8_t* data, std::size_t size) {
        if (sLink* link = LinkOf(from.address); link != nullptr && from.port == m_settings.port) {
            Pass(link->to_host, data, size);
        }
    });
    // Released after draining, so that a datagram which has just arrived can still overtake the
    // held one.
    for (auto& link : m_links) {
        ReleaseHeld(link->to_host);
    }
    for (auto& link : m_links) {
        sLink& l = *link;
        Drain(l.data.get(), [&](const platform::NetEndpoint& from, const std::uint8_t* data, std::size_t size) {
            // The socket already tells which client is meant; the check keeps out senders other
            // than the host.
            if (from.address == m_settings.host && from.port == m_settings.host_port) {
                Pass(l.to_client, data, size);
            }
        });
        ReleaseHeld(l.to_client);
    }
    if (m_clientSideDiscovery == nullptr) {
        return;
    }
    Drain(m_clientSideDiscovery.get(),
          [&](const platform::NetEndpoint& from, const std::uint8_t* data, std::size_t size) {
              if (sLink* link = LinkOf(from.address); link != nullptr) {
                  link->discovery->SendTo(data, size, {m_settings.host, m_settings.host_discovery_port});
              }
          });
    for (auto& link : m_links) {
        const std::uint32_t client = link->client.address;
        Drain(link->discovery.get(),
              [&](const platform::NetEndpoint& from, const std::uint8_t* data, std::size_t size) {
                  if (from.address == m_settings.host) {
                      // Goes to the client's discovery port, whatever port its probe came from.
                      m_clientSideDiscovery->SendTo(data, size, {client, m_settings.discovery_port});
                  }
              });
    }
}
