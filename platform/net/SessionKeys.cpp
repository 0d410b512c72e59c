/*
 * Makes session keys from kernel randomness and keeps a process-wide table of registered ones,
 * counted per key id. Create only fills the caller's buffers; a key enters the table through
 * RegisterKey and leaves when Unregister has undone its last registration. The methods that search
 * the table lock m_mutex and then call Find, which does not lock, so Find needs the lock already
 * held.
 */
#include "platform/net/SessionKeys.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace platform {

bool KernelRandomBytes(std::uint8_t* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // getrandom may deliver fewer bytes than asked, so each pass asks for the rest; a call
        // interrupted by a signal is simply repeated.
        const ssize_t n = getrandom(buffer + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

SessionKeys& SessionKeys::Instance()
{
    static SessionKeys keys;
    return keys;
}

bool SessionKeys::Create(std::uint8_t* keyId, std::uint8_t* key)
{
    if (!KernelRandomBytes(keyId, kKeyIdBytes) || !KernelRandomBytes(key, kKeyBytes)) {
        return false;
    }
    // The mask is 0x3F, so a first byte of 0xE5 becomes 0x25 and IsSystemLinkKeyId holds.
    keyId[0] &= static_cast<std::uint8_t>(~kOnlineKeyIdBits);
    return true;
}

bool SessionKeys::IsSystemLinkKeyId(const std::uint8_t* keyId)
{
    return (keyId[0] & kOnlineKeyIdBits) == 0;
}

SessionKeys::sEntry* SessionKeys::Find(const std::uint8_t* keyId) const
{
    for (sEntry& entry : m_entries) {
        if (std::memcmp(entry.key_id, keyId, kKeyIdBytes) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

int SessionKeys::RegisterKey(const std::uint8_t* keyId, const std::uint8_t* key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    sEntry* found = Find(keyId);
    if (found != nullptr) {
        if (std::memcmp(found->key, key, kKeyBytes) != 0) {
            return kOtherKey;
        }
        ++found->registrations;
        return kRegistered;
    }
    if (m_entries.size() >= kCapacity) {
        return kTableFull;
    }
    sEntry entry{};
    std::memcpy(entry.key_id, keyId, kKeyIdBytes);
    std::memcpy(entry.key, key, kKeyBytes);
    entry.registrations = 1;
    m_entries.push_back(entry);
    return kRegistered;
}

void SessionKeys::Unregister(const std::uint8_t* keyId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    sEntry* found = Find(keyId);
    // After two registrations the first call leaves a count of 1 and the entry in place; the
    // second erases it.
    if (found != nullptr && --found->registrations == 0) {
        m_entries.erase(m_entries.begin() + (found - m_entries.data()));
    }
}

bool SessionKeys::IsRegistered(const std::uint8_t* keyId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Find(keyId) != nullptr;
}

bool SessionKeys::KeyOf(const std::uint8_t* keyId, std::uint8_t* key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const sEntry* found = Find(keyId);
    if (found == nullptr) {
        return false;
    }
    // Copied under the lock, since the entry may move or go once the lock is released.
    std::memcpy(key, found->key, kKeyBytes);
    return true;
}

std::size_t SessionKeys::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Distinct ids, however often each was registered.
    return m_entries.size();
}

} // namespace platform
