#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

// An online account or player as the online service reports it: the
// signed-in local players, friends and the entries of player lists.
struct qsOnlinePlayerInfo {
    FcString name;
    u64 user_id = 0;
    // Pass-code button values; never filled: the online service alone keeps
    // an account's pass code (requires_pass_code says there is one).
    u8 pass_code[4] = {};
    // 1-3 for a guest of the account, else 0.
    u32 guest = 0;
    u32 port = 0;
    // 1 when the service has a message waiting; a friend's state flags; the
    // automatic sign-in record's status.
    u32 flags = 0;
    u8 requires_pass_code = 0;
    // A microphone and a headphone are plugged into the port, voice allowed.
    u8 communicator = 0;
    u8 voice_allowed = 1;
    // The automatic sign-in record: the console allows automatic sign-in.
    u8 sign_in_allowed = 0;
};
