#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qvonline {

using Bytes = std::vector<std::uint8_t>;

// The service's secrets: random values, their digests, the pepper-keyed
// hashes of pass codes and the sealing of session keys. Every random value
// comes from libsodium; nothing here logs or keeps a secret.
class Secrets {
public:
    static constexpr std::size_t kSecretBytes = 32;

    // Starts libsodium; false when it cannot.
    static bool Initialise();
    static Bytes Random(std::size_t count);
    static std::uint64_t RandomUserId(); // non-zero, below 2^63
    static Bytes Sha256(const Bytes& data);
    static std::string Hex(const Bytes& data);
    // False unless text is exactly 2 * size lowercase or uppercase hex digits.
    static bool FromHex(const std::string& text, std::size_t size, Bytes& out);
    // Compares in constant time.
    static bool Same(const Bytes& a, const Bytes& b);

    // The pepper: read from a file that only its owner may read (0600),
    // at least 32 bytes. False with a reason otherwise.
    bool LoadPepper(const std::string& path, std::string& error);
    void SetPepperForTests(const Bytes& pepper) { m_pepper = pepper; }
    // "min", "interactive", "moderate" or "default" (2 passes, 16 MiB).
    bool SetCost(const std::string& cost);

    // Argon2id over HMAC-SHA256(pepper, user id (8 bytes, little-endian) +
    // the four presses); the stored string carries its own parameters.
    bool HashPassCode(std::uint64_t userId, const std::array<std::uint8_t, 4>& presses, std::string& out) const;
    bool VerifyPassCode(std::uint64_t userId, const std::array<std::uint8_t, 4>& presses, const std::string& stored) const;

    // Session keys must go back to searchers, so they are sealed under a key
    // derived from the pepper rather than digested.
    Bytes Seal(const Bytes& plain) const;
    bool Open(const Bytes& sealed, Bytes& plain) const;

private:
    std::array<std::uint8_t, 32> PeppedPassCode(std::uint64_t userId, const std::array<std::uint8_t, 4>& presses) const;
    std::array<std::uint8_t, 32> SealingKey() const;

    Bytes m_pepper;
    unsigned long long m_opsLimit = 2;
    std::size_t m_memLimit = 16u << 20;
};

} // namespace qvonline
