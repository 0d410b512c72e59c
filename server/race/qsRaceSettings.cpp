/*
 * Turns one mode number into four flags, rewriting each so nothing lingers from an earlier mode.
 */
#include "server/race/qsRaceSettings.h"

void qsRaceSettings::SetMultiplayerMode(u32 mode)
{
    multiplayer = mode <= kModeElimination ? 1 : 0;
    hot_lap = mode == kModeHotLap ? 1 : 0;
    challenge = mode == kModeChallenge ? 1 : 0;
    elimination = mode == kModeElimination ? 1 : 0;
}
