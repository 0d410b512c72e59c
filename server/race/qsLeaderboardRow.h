#pragma once

#include "core/CoreTypes.h"
#include "server/race/qsOnlinePlayerInfo.h"

// One row of the online service's statistics lists: a player's results on
// one leaderboard (the track number + 1).
struct qsLeaderboardRow {
    qsOnlinePlayerInfo player;
    u32 leaderboard = 0;
    u32 reserved1 = 0;
    // Best lap in seconds and top speed; 0 when the player has none.
    float lap_time = 0.0f;
    float top_speed = 0.0f;
    u32 reserved2 = 0;
    // From 1; 0 when unranked.
    u32 rank = 0;
    // Rows on the whole board, reported with every row.
    u32 board_size = 0;

};
