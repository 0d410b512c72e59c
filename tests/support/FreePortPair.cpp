/*
 * Finds two neighbouring UDP ports by binding a socket to each and keeping the first pair where
 * both succeed.
 */
#include "tests/support/FreePortPair.h"

#include "platform/net/UdpDatagramSocket.h"

#include <random>

#include <unistd.h>

int FreeUdpPortPair()
{
    std::random_device random;
    std::uniform_int_distribution<int> pick(20000, 29998);
    for (int attempt = 0; attempt < 500; ++attempt) {
        const int data = pick(random);
        auto first = platform::UdpDatagramSocket::Open();
        auto second = platform::UdpDatagramSocket::Open();
        if (first && second && first->Bind(platform::NetEndpoint{0, static_cast<std::uint16_t>(data)}, false) &&
            second->Bind(platform::NetEndpoint{0, static_cast<std::uint16_t>(data + 1)}, false)) {
            return data;
        }
    }
    // Even offsets keep pairs from overlapping: process 5000 gives 20002, and the highest possible
    // is 29996.
    return 20000 + static_cast<int>(getpid() % 4999) * 2;
}

int FreeUdpPortPairApartFrom(int port)
{
    int other = FreeUdpPortPair();
    // Pairs share a port when their first ports differ by less than 2: against 25000, both 24999
    // and 25001 are drawn again.
    while (other >= port - 1 && other <= port + 1) {
        other = FreeUdpPortPair();
    }
    return other;
}
