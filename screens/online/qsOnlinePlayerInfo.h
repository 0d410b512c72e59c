#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

// An online account or signed-in player as the online service manager
// reports it. The pass code is four button values of the online service
// (1 up, 2 down, 3 left, 4 right, 5 X, 6 Y, 9 left trigger, 10 right
// trigger); it is read from the console's stored account records at run
// time and never shown or logged.
struct qsOnlinePlayerInfo {
    FcString name;
    u64 user_id = 0;
    u8 passcode[4] = {};
    u32 words[3] = {};  // the controller port among them
    // flags[0]: the account requires a pass code.
    u8 flags[4] = {};

    bool RequiresPasscode() const { return flags[0] != 0; }
};
