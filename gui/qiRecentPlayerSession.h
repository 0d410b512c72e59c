#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

struct qsRecentPlayerRing;

// What an overlay menu's players-met selectors ask of the client session:
// the ring of players met, and which of them sit in the session's player
// slots now.
class qiRecentPlayerSession {
public:
    // A player of the session as the selectors show it.
    struct sSessionPlayer {
        FcString name;
        bool communicator = false;
        // Heard talking now (its voice glyph pulses).
        bool talking = false;
    };

    virtual const qsRecentPlayerRing& GetRecentPlayers() const = 0;
    // The session's player with that online id; false when none of its
    // slots holds one.
    virtual bool FindSessionPlayer(u64 user_id, sSessionPlayer& out) const = 0;

protected:
    ~qiRecentPlayerSession() = default;
};
