#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

// The sessions whose quality-of-service probes this console answers: the
// network library's listening table. A host starts answering for a session
// id (13), stops (10: probes are then answered "ended" until the id is
// released) and releases it (16: no answer at all).
class ProbeListeners {
public:
    static constexpr std::uint32_t kStartAnswering = 13;
    static constexpr std::uint32_t kStopAnswering = 10;
    static constexpr std::uint32_t kRelease = 16;
    static constexpr std::size_t kIdBytes = 8;
    // Sessions listened for at once, as many as keys can be registered.
    static constexpr std::size_t kCapacity = 64;
    // Answers of Listen: 0 done; the others the library's failure codes.
    static constexpr int kDone = 0;
    static constexpr int kTableFull = 10102;
    static constexpr int kBadFlags = 10022;

    enum class eState { kNone, kAnswering, kEnded };

    static ProbeListeners& Instance();

    // Applies a flag value to a session id; releasing an unknown id is done.
    int Listen(const std::uint8_t* sessionId, std::uint32_t flags);
    eState GetState(const std::uint8_t* sessionId) const;
    std::size_t GetCount() const;

    ProbeListeners() = default;

private:
    struct sEntry {
        std::uint8_t id[kIdBytes];
        eState state;
    };
    sEntry* Find(const std::uint8_t* sessionId) const;

    mutable std::mutex m_mutex;
    mutable std::vector<sEntry> m_entries;
};

} // namespace platform
