#pragma once
// What both of racesim's consoles (the local one and the one that joins over
// system link) print of the players at the results.
#include "core/CoreTypes.h"
#include "server/race/qiPlayer.h"
#include "server/race/qsPlayerInfo.h"
#include "services/locale/FcLocalisedStringRegistry.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// The name the player gave, else the pilot's short name in the language.
inline FcString ResultsPilotName(const qsPlayerInfo& info)
{
    if (!info.name.IsEmpty()) {
        return info.name;
    }
    return GetLocalisedStringRegistry().Lookup(FcString("player_short_") + GetPilotName(info.character));
}

// Placed players by place, then the others in player order; spectators are
// left out.
template <class Player>
std::vector<u32> ResultsOrder(const Player (&results)[8])
{
    std::vector<u32> order;
    for (u32 i = 0; i < 8; ++i) {
        if (results[i].present && results[i].state != qiPlayer::kStateSpectator) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&results](u32 a, u32 b) {
        const u32 pa = results[a].place != 0 ? results[a].place : 1000u;
        const u32 pb = results[b].place != 0 ? results[b].place : 1000u;
        return pa < pb;
    });
    return order;
}

// The place column: the place, or "-" for a player without one.
struct ResultsPlace {
    explicit ResultsPlace(u8 place)
    {
        if (place != 0) {
            std::snprintf(text, sizeof text, "%u", place);
        }
    }
    char text[8] = "-";
};
