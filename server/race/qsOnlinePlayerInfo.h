#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

// An online account or player as the online service reports it: the
// signed-in local players, friends and the entries of player lists.
struct qsOnlinePlayerInfo {
    FcString name;
    u64 user_id = 0;
    // The account's pass code, four button values.
    u8 pass_code[4] = {};
    u32 port = 0;
    // The player's or friend's state as the service reports it.
    u32 state = 0;
    u32 ready_word = 0;
    u8 requires_pass_code = 0;
    u8 ready = 0;
    u8 guest = 0;
    u8 flag3 = 0;
};

// The silent sign-in attempt: status 2, 3 and 4 mean it failed.
struct qsSilentSignInState {
    FcString name;
    u32 status = 0;
    u8 allowed = 0;
};
