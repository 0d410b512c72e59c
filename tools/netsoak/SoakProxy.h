#pragma once

#include "core/random/FcRandomGenerator.h"
#include "platform/net/DatagramSocket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A bad network between one host and its clients: it sits at an address of
// its own that the clients take for the host (the client side), and at one
// address per client that the host takes for that client (its host side),
// and carries their data-port datagrams across, dropping some and holding
// some back behind the next (so that they arrive out of order). Its choices
// come from one seeded generator.
//
// The host may listen on other ports than the clients use (then the client
// side can be the host's own address, and clients that find the host by
// discovery reach the proxy). With discovery ports, probes and replies are
// carried too, whole: a console probes again anyway.
class SoakProxy {
public:
    struct sClient {
        std::uint32_t address = 0;
        // The client as the host sees it.
        std::uint32_t host_side = 0;
    };
    struct sSettings {
        std::uint32_t host = 0;
        std::vector<sClient> clients;
        // The host as the clients see it.
        std::uint32_t client_side = 0;
        // The clients' data port, and the host's (0: the same).
        std::uint16_t port = 0;
        std::uint16_t host_port = 0;
        // The clients' discovery port and the host's (0: not carried).
        std::uint16_t discovery_port = 0;
        std::uint16_t host_discovery_port = 0;
        // Percent of datagrams dropped, and held back.
        std::uint32_t loss = 0;
        std::uint32_t reorder = 0;
        std::uint32_t seed = 1;
        // Only the connections' data frames are dropped and held back; the
        // requests, acceptances and refusals that open and close them go
        // whole (for peers that ask only once).
        bool data_only = false;
    };
    struct sCounts {
        std::uint64_t carried = 0;
        std::uint64_t dropped = 0;
        // Of those dropped, the requests, acceptances and refusals.
        std::uint64_t dropped_control = 0;
        std::uint64_t reordered = 0;
    };

    SoakProxy();
    ~SoakProxy();
    SoakProxy(const SoakProxy&) = delete;
    SoakProxy& operator=(const SoakProxy&) = delete;

    // False with why when a side cannot be bound.
    bool Open(const sSettings& settings, std::string& why);
    // Carries everything that waits, both ways.
    void Pump();
    // The data datagrams of one client (in the settings' order).
    const sCounts& ToHost(std::size_t client = 0) const;
    const sCounts& ToClient(std::size_t client = 0) const;

private:
    struct sDirection {
        platform::DatagramSocket* out = nullptr;
        platform::NetEndpoint to;
        std::vector<std::uint8_t> held;
        bool holding = false;
        std::chrono::steady_clock::time_point held_since;
        sCounts counts;
    };
    struct sLink {
        sClient client;
        std::unique_ptr<platform::DatagramSocket> data;
        std::unique_ptr<platform::DatagramSocket> discovery;
        sDirection to_host;
        sDirection to_client;
    };
    // Every datagram waiting at a socket, handed to carry with where it
    // came from.
    template <typename Carry>
    void Drain(platform::DatagramSocket* in, Carry carry);
    sLink* LinkOf(std::uint32_t client);
    // One data-port datagram through the bad network.
    void Pass(sDirection& direction, const std::uint8_t* data, std::size_t size);
    void ReleaseHeld(sDirection& direction);
    bool Chance(std::uint32_t percent);

    sSettings m_settings;
    std::unique_ptr<platform::DatagramSocket> m_clientSide;
    std::unique_ptr<platform::DatagramSocket> m_clientSideDiscovery;
    std::vector<std::unique_ptr<sLink>> m_links;
    FcRandomGenerator m_random;
};
