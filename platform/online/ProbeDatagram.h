#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::online {

// The quality-of-service probe between a searching console and a session's
// host, on the host's data port + 1: "QVQP", version, kind, sequence, an
// 8-byte nonce, the 8-byte session id and the first 8 bytes of
// HMAC-SHA256(session key, the 24 bytes before). Only a console that holds
// the session's key makes or checks one; answers are the size of the probe.
struct ProbeDatagram {
    static constexpr std::size_t kSize = 32;
    static constexpr std::uint8_t kVersion = 1;
    static constexpr std::uint8_t kProbe = 1;
    static constexpr std::uint8_t kAnswer = 2;
    static constexpr std::uint8_t kEnded = 3;

    std::uint8_t kind = kProbe;
    std::uint16_t sequence = 0;
    std::array<std::uint8_t, 8> nonce = {};
    std::array<std::uint8_t, 8> session_id = {};

    // The datagram with its MAC under the key.
    std::array<std::uint8_t, kSize> Encode(const std::uint8_t (&key)[16]) const;
    // The fields of a well-formed datagram of this version, MAC unchecked:
    // false for any other bytes.
    static bool Parse(const std::uint8_t* data, std::size_t size, ProbeDatagram& out);
    // The datagram's MAC is right under the key (compared in constant time).
    static bool Verify(const std::uint8_t* data, std::size_t size, const std::uint8_t (&key)[16]);
};

} // namespace platform::online
