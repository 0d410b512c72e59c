/*
 * Wraps distances by the current track's length, looked up afresh on each call, and answers whose
 * blade it is and whether it is still listed.
 */
#include "server/ai/AIDriverSupport.h"

#include "server/race/qcServerPlayer.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"

float CurrentLapLength()
{
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    return common != nullptr ? common->ai_track_length : 0.0f;
}

float WrapHalfLap(float difference)
{
    return WrapHalfLap(difference, CurrentLapLength());
}

float WrapLap(float distance)
{
    const float length = CurrentLapLength();
    // Negated so that a NaN length also returns the distance unchanged.
    if (!(length > 0.0f)) {
        return distance;
    }
    // With length 1000, 1000 gives 0 but 2030 gives 1030, still out of range.
    if (distance >= length) {
        return distance - length;
    }
    if (distance < 0.0f) {
        return distance + length;
    }
    return distance;
}

const qcServerPlayer* ServerPlayerOf(const qcBladeSim& blade)
{
    return blade.player != nullptr ? CastToClass<qcServerPlayer>(blade.player) : nullptr;
}

bool IsBladeOnTrack(const qcBladeSim* blade, const qcServerTrack* track)
{
    if (blade == nullptr || track == nullptr) {
        return false;
    }
    // Only addresses are compared; blade is never dereferenced, so it may dangle.
    for (const qcBladeSim* listed : track->blades) {
        if (listed == blade) {
            return true;
        }
    }
    return false;
}
