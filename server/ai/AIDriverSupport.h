#pragma once

#include "core/CoreTypes.h"

class qcBladeSim;
class qcServerPlayer;
class qcServerTrack;

// What the AI driver, its tactics and its avoidance share.

// Flags of an AI section that the driver reads: the driver holds its own
// offsets on a free section, draws a mood on a mood section, and collects
// no obstacles on a track segment whose first section has the last flag.
inline constexpr u32 kFreeSectionFlag = 0x1;
inline constexpr u32 kMoodSectionFlag = 0x2;
inline constexpr u32 kNoObstaclesSectionFlag = 0x100;

// A difference of lap distances brought into (-L/2, L/2] on the current
// track by adding or taking one lap (unchanged without a lap length).
float WrapHalfLap(float difference);

// A lap distance brought into [0, L) by adding or taking one lap.
float WrapLap(float distance);

// The blade's player when it is a race server's player; null for a blade
// without a player (one whose player has gone) or with another kind.
const qcServerPlayer* ServerPlayerOf(const qcBladeSim& blade);

// Whether the blade is one of the track's blades (a blade that has been
// taken off the track, or destroyed, is not).
bool IsBladeOnTrack(const qcBladeSim* blade, const qcServerTrack* track);
