#pragma once

#include "core/CoreTypes.h"
#include "core/object/FiObject.h"

#include <typeinfo>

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

// The current track's lap length in track units (0 without a track).
float CurrentLapLength();

// A difference of lap distances brought into (-L/2, L/2] by adding or
// taking one lap of length L (unchanged without a lap length). Inline for
// the loops that wrap every obstacle with the one length.
inline float WrapHalfLap(float difference, float length)
{
    if (!(length > 0.0f)) {
        return difference;
    }
    const float half = length * 0.5f;
    if (difference > half) {
        return difference - length;
    }
    if (difference <= -half) {
        return difference + length;
    }
    return difference;
}

// The same on the current track.
float WrapHalfLap(float difference);

// A lap distance brought into [0, L) by adding or taking one lap.
float WrapLap(float distance);

// std::fmax and std::fmin without the library call: the larger (smaller)
// of two floats, the second on a tie, the other when one is not a number.
inline float Larger(float a, float b)
{
    return b != b ? a : (a > b ? a : b);
}
inline float Smaller(float a, float b)
{
    return b != b ? a : (a < b ? a : b);
}

// The object as a T when it is one, as CastObject gives it. The object's
// type is asked first: an object of T's own class, the common case in the
// driver's loops, is told without the class search; derived classes and
// others still go through the cast.
template <typename T, typename From>
T* CastToClass(From* object)
{
    if (object != nullptr && typeid(*object) == typeid(T)) {
        return static_cast<T*>(object);
    }
    return CastObject<T>(object);
}

// The blade's player when it is a race server's player; null for a blade
// without a player (one whose player has gone) or with another kind.
const qcServerPlayer* ServerPlayerOf(const qcBladeSim& blade);

// Whether the blade is one of the track's blades (a blade that has been
// taken off the track, or destroyed, is not).
bool IsBladeOnTrack(const qcBladeSim* blade, const qcServerTrack* track);
