#pragma once

#include "tools/qvonline/Secrets.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qvonline {

// The requests' contents once read and checked (RequestReader).
struct ReadError {
    std::string field;
    std::string message;
};

struct PortEntry {
    std::uint8_t port = 0;
    std::uint64_t userId = 0;
    Bytes credential;
    std::uint8_t guest = 0;
    Bytes unlockTicket; // empty when not sent
};

struct SignInRequest {
    std::uint32_t titleId = 0;
    std::uint32_t titleVersion = 0;
    std::vector<std::uint64_t> services;
    std::vector<PortEntry> ports; // in port order
};

struct AccountAuth {
    std::uint64_t userId = 0;
    Bytes credential;
};

struct PassCodeRequest {
    AccountAuth account;
    bool clear = false;
    std::array<std::uint8_t, 4> presses {};
    // A change or a clear of a code that is set proves it knows it: the
    // current code, or the account's recovery code (set only).
    bool hasCurrent = false;
    std::array<std::uint8_t, 4> current {};
    Bytes recoveryCode;
};

struct NameRequest {
    std::string name;
    Bytes recoveryCode; // link only
};

struct PresenceRequest {
    std::uint8_t port = 0;
    std::uint32_t flags = 0;
    Bytes sessionId; // 8 bytes, zeros for none
};

// A session's advertised values; `has` tells which a change sends.
struct SessionFields {
    enum Field { PublicFilled, PublicOpen, PrivateFilled, PrivateOpen, Skill, Track, Name, Players, DataPort, Count };
    std::array<bool, Count> has {};
    std::array<std::int64_t, Count> value {};
    std::string name;
};

struct SearchRequest {
    int procedure = 3;
    Bytes sessionId;
    bool hasSkill = false, hasTrack = false, hasMinPlayers = false;
    std::int64_t skill = 0, track = 0, minPlayers = 0;
};

struct EventCursors {
    std::array<std::uint64_t, 4> after {};
};

} // namespace qvonline
