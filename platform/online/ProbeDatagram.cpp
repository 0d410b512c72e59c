/*
 * Turns probe fields into fixed 32-byte datagrams and back, and signs and checks them with a
 * shortened HMAC. Parse judges only the shape, so a receiver takes the session id from it, finds
 * that session's key, and calls Verify before relying on the fields.
 */
#include "platform/online/ProbeDatagram.h"

#include <sodium.h>

#include <cstring>

namespace platform::online {

namespace {

constexpr std::uint8_t kMagic[4] = {'Q', 'V', 'Q', 'P'};
constexpr std::size_t kSigned = 24;

// Reads exactly kSigned bytes, so data must hold at least 24, and keeps the first 8 of the 32 hash
// bytes.
void Mac(const std::uint8_t* data, const std::uint8_t (&key)[16], std::uint8_t (&out)[8])
{
    std::uint8_t full[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key, sizeof(key));
    crypto_auth_hmacsha256_update(&state, data, kSigned);
    crypto_auth_hmacsha256_final(&state, full);
    std::memcpy(out, full, sizeof(out));
}

} // namespace

std::array<std::uint8_t, ProbeDatagram::kSize> ProbeDatagram::Encode(const std::uint8_t (&key)[16]) const
{
    std::array<std::uint8_t, kSize> bytes = {};
    std::memcpy(bytes.data(), kMagic, 4);
    bytes[4] = kVersion;
    bytes[5] = kind;
    // Low byte first: 0x0102 goes out as 02 01, and Parse puts it together the same way.
    bytes[6] = static_cast<std::uint8_t>(sequence);
    bytes[7] = static_cast<std::uint8_t>(sequence >> 8);
    std::memcpy(bytes.data() + 8, nonce.data(), 8);
    std::memcpy(bytes.data() + 16, session_id.data(), 8);
    std::uint8_t mac[8];
    // The MAC covers bytes 0 to 23, so it is computed only after all of them are in place.
    Mac(bytes.data(), key, mac);
    std::memcpy(bytes.data() + kSigned, mac, 8);
    return bytes;
}

bool ProbeDatagram::Parse(const std::uint8_t* data, std::size_t size, ProbeDatagram& out)
{
    if (data == nullptr || size != kSize || std::memcmp(data, kMagic, 4) != 0 || data[4] != kVersion ||
        data[5] < kProbe || data[5] > kEnded) {
        return false;
    }
    out.kind = data[5];
    out.sequence = static_cast<std::uint16_t>(data[6] | data[7] << 8);
    std::memcpy(out.nonce.data(), data + 8, 8);
    std::memcpy(out.session_id.data(), data + 16, 8);
    return true;
}

bool ProbeDatagram::Verify(const std::uint8_t* data, std::size_t size, const std::uint8_t (&key)[16])
{
    if (data == nullptr || size != kSize) {
        return false;
    }
    std::uint8_t mac[8];
    Mac(data, key, mac);
    return sodium_memcmp(mac, data + kSigned, sizeof(mac)) == 0;
}

} // namespace platform::online
