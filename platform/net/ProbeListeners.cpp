/*
 * Keeps a process-wide table of session ids, each either answering or ended, and changes it by
 * flag value. An id absent from the table reads as kNone. Listen and GetState lock m_mutex before
 * they search through Find, which takes no lock itself.
 */
#include "platform/net/ProbeListeners.h"

#include <cstring>

namespace platform {

ProbeListeners& ProbeListeners::Instance()
{
    static ProbeListeners s_listeners;
    return s_listeners;
}

// The pointer goes straight into m_entries, so it holds only under the caller's lock and until an
// entry is added or erased.
ProbeListeners::sEntry* ProbeListeners::Find(const std::uint8_t* sessionId) const
{
    for (sEntry& entry : m_entries) {
        if (std::memcmp(entry.id, sessionId, kIdBytes) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

int ProbeListeners::Listen(const std::uint8_t* sessionId, std::uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    sEntry* found = Find(sessionId);
    switch (flags) {
    case kStartAnswering:
        if (found != nullptr) {
            // Also brings an ended id back, without needing room in the table.
            found->state = eState::kAnswering;
            return kDone;
        }
        if (m_entries.size() >= kCapacity) {
            return kTableFull;
        } else {
            sEntry entry{};
            std::memcpy(entry.id, sessionId, kIdBytes);
            entry.state = eState::kAnswering;
            m_entries.push_back(entry);
        }
        return kDone;
    case kStopAnswering:
        if (found != nullptr) {
            // The entry stays and keeps its place in kCapacity until it is released.
            found->state = eState::kEnded;
        }
        return kDone;
    case kRelease:
        if (found != nullptr) {
            m_entries.erase(m_entries.begin() + (found - m_entries.data()));
        }
        return kDone;
    default:
        return kBadFlags;
    }
}

ProbeListeners::eState ProbeListeners::GetState(const std::uint8_t* sessionId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const sEntry* found = Find(sessionId);
    return found != nullptr ? found->state : eState::kNone;
}

std::size_t ProbeListeners::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

} // namespace platform
