#pragma once

#include "core/CoreTypes.h"

// What a race search looks for: the values whose flag is set, or the one
// session an invitation names. The screens hand it on to the session
// browser, which gives it to the online manager.
struct qsSessionSearchRequest {
    u8 match_skill = 0;
    u8 match_track = 0;
    u8 match_players = 0;
    // Look up session_id instead of searching.
    u8 join_invitation = 0;
    // Join a found session at once instead of listing the results.
    u8 auto_join = 0;
    // The track_index (0-26) of the track's display record.
    s32 track = 0;
    u32 skill = 0;  // 1-3
    u8 session_id[8] = {};
    u32 players = 0;  // at least this many, 1-7

    // No criterion and no invitation: a quick match.
    bool IsQuickMatch() const { return !match_skill && !match_track && !match_players && !join_invitation; }
};
