#pragma once

#include "core/CoreTypes.h"

// What a race search looks for: the values whose flag is set, or the one
// session an invitation names.
struct qsSessionSearchRequest {
    u8 match_skill = 0;
    u8 match_track = 0;
    u8 match_players = 0;
    // Look up session_id instead of searching.
    u8 join_invitation = 0;
    s32 track = 0;
    u32 skill = 0;
    u8 session_id[8] = {};
    u32 players = 0;
};
