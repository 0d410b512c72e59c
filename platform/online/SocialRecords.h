#pragma once

#include <array>
#include <cstdint>

namespace platform::online {

// Counts the library never exceeds in one answer.
constexpr int kMaxFriendRecords = 100;
constexpr int kMaxMuteEntries = 250;
constexpr int kMaxSearchResults = 25;
constexpr int kMaxReadRows = 100;
constexpr int kMaxWriteRows = 4;
constexpr int kMaxPageRows = 100;
constexpr int kStatsPerRead = 6;
constexpr int kStatsPerPageRow = 4;

// Notification kinds of the per-port query.
constexpr std::uint32_t kFriendRequestNotice = 0;
constexpr std::uint32_t kInviteNotice = 1;
constexpr std::uint32_t kInviteAnswerNotice = 2;

// The social calls that go out without waiting for the service's answer.
enum class eSocialCall : std::uint32_t {
    kNone,
    kFriendRequest,
    kFriendAnswer,
    kFriendRemove,
    kInvite,
    kRevoke,
    kInviteAnswer,
    kMuteAdd,
    kMuteRemove
};

// A social call the service turned down after the call had returned: the
// port it was made for, which call, and the code of the service's answer.
struct SocialRefusal {
    std::uint32_t port = 0;
    eSocialCall call = eSocialCall::kNone;
    std::int32_t code = 0;
};

// One entry of a port's mute list: user flags bits 0-1 the guest number.
struct MuteEntry {
    std::uint64_t user_id = 0;
    std::uint32_t user_flags = 0;
};

// A statistic as written, asked for or read back. Type 0 means it did not
// come back; 2 an integer, 3 a real, 4 a text (an attachment's name).
struct StatValue {
    std::uint16_t id = 0;
    std::uint32_t type = 0;
    std::int64_t integer = 0;
    double real = 0.0;
    char text[41] = {};
};
constexpr std::uint32_t kStatInteger = 2;
constexpr std::uint32_t kStatReal = 3;
constexpr std::uint32_t kStatText = 4;
constexpr std::uint16_t kStatLapTime = 0;
constexpr std::uint16_t kStatTopSpeed = 1;
constexpr std::uint16_t kStatAttachment = 0xFFFA;
constexpr std::uint16_t kStatAttachmentSize = 0xFFFB;
constexpr std::uint16_t kStatExtra = 0xFFFC;
constexpr std::uint16_t kStatRating = 0xFFFE;
constexpr std::uint16_t kStatRank = 0xFFFF;

// One row of a statistics write or read: whose, which board, its values.
struct StatsRequest {
    std::uint64_t user_id = 0;
    std::uint32_t leaderboard = 0;
    std::uint32_t count = 0;
    StatValue* values = nullptr;
};

// A user of an enumerated page.
struct BoardUser {
    std::uint64_t user_id = 0;
    std::uint32_t user_flags = 0;
    char name[16] = {};
};

// A parameter of a match search: type 0 with a value, or kNoValue.
struct SearchParameter {
    std::uint32_t type = 0;
    std::int64_t value = 0;
};
constexpr std::uint32_t kNoValue = 0x00F00000;
constexpr std::uint32_t kMatchProcedure = 3;
constexpr std::uint32_t kLookupProcedure = 4;

// An advertised session as a search finds it. The slot counts are in the
// service's order: the two open counts, then the public and private filled.
struct SearchRecord {
    std::int64_t skill = 0;
    std::int64_t unused = 0;
    std::int64_t track = 0;
    char16_t name[17] = {};
    std::array<std::uint8_t, 8> session_id = {};
    std::array<std::uint8_t, 16> key = {};
    std::array<std::uint8_t, 36> host_address = {};
    std::uint32_t slots[4] = {};
};

// What the probes learnt of one host: flags 2 reached, 4 ended or refused,
// 1 round-trip time measured.
struct ProbeResult {
    std::uint32_t flags = 0;
    std::uint16_t round_trip_ms = 0;
};
constexpr std::uint32_t kProbeTimed = 1;
constexpr std::uint32_t kProbeReached = 2;
constexpr std::uint32_t kProbeRefused = 4;

// A probe request: one host's address record, session id and key.
struct ProbeTarget {
    const std::uint8_t* address = nullptr;
    const std::uint8_t* session_id = nullptr;
    const std::uint8_t* key = nullptr;
};

// Presence flags the console publishes.
constexpr std::uint32_t kPresenceOnline = 1;
constexpr std::uint32_t kPresenceVoice = 8;
constexpr std::uint32_t kPresenceInSession = 0x12;

} // namespace platform::online
