#include "tools/netsoak/SoakProxy.h"

#include "platform/net/NetEndpoint.h"

namespace {

// A datagram held back longer than this goes on even when nothing follows.
constexpr auto kLongestHold = std::chrono::milliseconds(5);

} // namespace

bool SoakProxy::Open(const sSettings& settings, std::string& why)
{
    m_settings = settings;
    m_random.Reset(settings.seed);
    m_clientSide = platform::OpenDatagramSocket(platform::NetSettings::Backend::Udp);
    m_hostSide = platform::OpenDatagramSocket(platform::NetSettings::Backend::Udp);
    for (auto* side : {&m_clientSide, &m_hostSide}) {
        const std::uint32_t address = side == &m_clientSide ? settings.client_side : settings.host_side;
        if (*side == nullptr || !(*side)->Bind(platform::NetEndpoint{address, settings.port}, false)) {
            why = "the proxy cannot bind " + platform::FormatNetEndpoint({address, settings.port});
            return false;
        }
    }
    m_toHost.in = m_clientSide.get();
    m_toHost.out = m_hostSide.get();
    m_toHost.from = settings.client;
    m_toHost.to = settings.host;
    m_toClient.in = m_hostSide.get();
    m_toClient.out = m_clientSide.get();
    m_toClient.from = settings.host;
    m_toClient.to = settings.client;
    return true;
}

bool SoakProxy::Chance(std::uint32_t percent)
{
    return m_random.NextU32() % 100 < percent;
}

void SoakProxy::Carry(sDirection& d)
{
    const platform::NetEndpoint to{d.to, m_settings.port};
    std::uint8_t buffer[4096];
    for (;;) {
        std::size_t size = 0;
        platform::NetEndpoint from;
        const auto received = d.in->ReceiveFrom(buffer, sizeof(buffer), size, from);
        if (received == platform::DatagramSocket::Receive::Nothing ||
            received == platform::DatagramSocket::Receive::Error) {
            break;
        }
        if (received != platform::DatagramSocket::Receive::Datagram || from.address != d.from) {
            continue;
        }
        if (Chance(m_settings.loss)) {
            ++d.counts.dropped;
            continue;
        }
        if (!d.holding && Chance(m_settings.reorder)) {
            d.held.assign(buffer, buffer + size);
            d.holding = true;
            d.held_since = std::chrono::steady_clock::now();
            ++d.counts.reordered;
            continue;
        }
        d.out->SendTo(buffer, size, to);
        ++d.counts.carried;
        if (d.holding) {
            d.out->SendTo(d.held.data(), d.held.size(), to);
            ++d.counts.carried;
            d.holding = false;
        }
    }
    if (d.holding && std::chrono::steady_clock::now() - d.held_since > kLongestHold) {
        d.out->SendTo(d.held.data(), d.held.size(), to);
        ++d.counts.carried;
        d.holding = false;
    }
}

void SoakProxy::Pump()
{
    Carry(m_toHost);
    Carry(m_toClient);
}
