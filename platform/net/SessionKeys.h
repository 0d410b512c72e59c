#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

// Session keys and their registration: the in-process table that stands in
// for the console library's key store. A key id names a session's key; an
// address record is resolved only for a session whose key id is registered.
// Keys are random bytes from the kernel. Nothing on this platform encrypts
// with them: they identify a session, they do not protect it.
class SessionKeys {
public:
    static constexpr std::size_t kKeyIdBytes = 8;
    static constexpr std::size_t kKeyBytes = 16;
    // Registrations held at once; the console's library holds a few dozen.
    static constexpr std::size_t kCapacity = 64;
    // A system-link key id keeps these bits of its first byte clear (the
    // online service's ids set them).
    static constexpr std::uint8_t kOnlineKeyIdBits = 0xC0;

    static SessionKeys& Instance();

    // A new system-link key: random bytes, the key id's first byte with the
    // top two bits clear. False when the kernel gives no random bytes.
    static bool Create(std::uint8_t* keyId, std::uint8_t* key);
    static bool IsSystemLinkKeyId(const std::uint8_t* keyId);

    // Answers of RegisterKey: the console library's codes.
    static constexpr int kRegistered = 0;
    static constexpr int kTableFull = 10102;
    static constexpr int kOtherKey = 10022;

    // Registers a key under its id. Registering an id again with the same
    // key counts once more (each registration is undone by one Unregister);
    // with another key (kOtherKey), or with the table full (kTableFull), it
    // fails.
    int RegisterKey(const std::uint8_t* keyId, const std::uint8_t* key);
    bool Register(const std::uint8_t* keyId, const std::uint8_t* key) { return RegisterKey(keyId, key) == kRegistered; }
    // Undoes one registration; an id that is not registered changes nothing.
    void Unregister(const std::uint8_t* keyId);
    bool IsRegistered(const std::uint8_t* keyId) const;
    // The registered key of an id (kKeyBytes into key); false when none.
    bool KeyOf(const std::uint8_t* keyId, std::uint8_t* key) const;
    std::size_t GetCount() const;

private:
    SessionKeys() = default;
    struct sEntry {
        std::uint8_t key_id[kKeyIdBytes];
        std::uint8_t key[kKeyBytes];
        std::uint32_t registrations;
    };
    // The entry of the key id, or null.
    sEntry* Find(const std::uint8_t* keyId) const;

    mutable std::mutex m_mutex;
    mutable std::vector<sEntry> m_entries;
};

// Fills the buffer with random bytes from the kernel; false when it gives
// none.
bool KernelRandomBytes(std::uint8_t* buffer, std::size_t size);

} // namespace platform
