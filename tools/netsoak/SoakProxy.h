#pragma once

#include "core/random/FcRandomGenerator.h"
#include "platform/net/DatagramSocket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// A bad network between one host and one client: it sits at two addresses
// of its own, one that the client takes for the host and one that the host
// takes for the client, and carries their data-port datagrams across,
// dropping some and holding some back behind the next (so that they arrive
// out of order). Its choices come from a seeded generator.
class SoakProxy {
public:
    struct sSettings {
        std::uint32_t host = 0;
        std::uint32_t client = 0;
        // The client's side (the host as the client sees it) and the host's
        // side (the client as the host sees it).
        std::uint32_t client_side = 0;
        std::uint32_t host_side = 0;
        std::uint16_t port = 0;
        // Percent of datagrams dropped, and held back.
        std::uint32_t loss = 0;
        std::uint32_t reorder = 0;
        std::uint32_t seed = 1;
    };
    struct sCounts {
        std::uint64_t carried = 0;
        std::uint64_t dropped = 0;
        std::uint64_t reordered = 0;
    };

    // False with why when a side cannot be bound.
    bool Open(const sSettings& settings, std::string& why);
    // Carries everything that waits, both ways.
    void Pump();
    const sCounts& ToHost() const { return m_toHost.counts; }
    const sCounts& ToClient() const { return m_toClient.counts; }

private:
    struct sDirection {
        platform::DatagramSocket* in = nullptr;
        platform::DatagramSocket* out = nullptr;
        std::uint32_t from = 0;
        std::uint32_t to = 0;
        std::vector<std::uint8_t> held;
        bool holding = false;
        std::chrono::steady_clock::time_point held_since;
        sCounts counts;
    };
    void Carry(sDirection& direction);
    bool Chance(std::uint32_t percent);

    sSettings m_settings;
    std::unique_ptr<platform::DatagramSocket> m_clientSide;
    std::unique_ptr<platform::DatagramSocket> m_hostSide;
    sDirection m_toHost;
    sDirection m_toClient;
    FcRandomGenerator m_random;
};
