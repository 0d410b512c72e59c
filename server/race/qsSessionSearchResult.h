#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

class FcNetworkSessionInfo;

// One session a session search found, as the online manager lists it: how
// to reach it (the address record of an online session, null for system
// link, where index names the device's found session; 255 online), the
// host's name and what the host advertises as (value, name) pairs:
// "players", "max_players", "skill level", "track", "ping".
struct qsSessionSearchResult {
    static constexpr u8 kOnlineIndex = 255;

    struct sAttribute {
        FcString value;
        FcString name;
    };

    // Owned by the manager that made the result.
    const FcNetworkSessionInfo* address = nullptr;
    u8 index = kOnlineIndex;
    FcUnicodeString name;
    FcArray<sAttribute> attributes;
};
