#include "sim/bodies/SimRaceLinks.h"

#include "sim/ai/qcAICatchup.h"
#include "sim/ai/qcAIDrivingLine.h"
#include "sim/ai/qcAIRuntimeTuning.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/server/qcServerTrack.h"

// The server track answers for itself. No race server, player or AI tuning
// exists in the program yet, so no blade is owned by a player and no track
// has a race server: each answer about them is the defined default of a sim
// without them. The race server and the AI replace these bodies with the
// real calls.

void RemoveSimFromTrack(qcServerTrack* track, qiSim* sim)
{
    if (track != nullptr) {
        track->RemoveSim(sim);
    }
}

u32 GetTrackSimCount(const qcServerTrack* track)
{
    return track != nullptr ? track->sims.count : 0;
}

qiSim* GetTrackSim(const qcServerTrack* track, u32 index)
{
    return track != nullptr && index < track->sims.count ? track->sims[index] : nullptr;
}

bool HasRaceServer(const qcServerTrack* track)
{
    return track != nullptr && track->race_server != nullptr;
}

bool IsStartCountdownRunning(const qcServer*)
{
    return false;
}

bool GetRaceModeByte(const qcServerTrack*, u32)
{
    return false;
}

bool IsSpecialRaceMode(const qcServerTrack*)
{
    return false;
}

float GetRaceServerTime(const qcServerTrack*)
{
    return 0.0f;
}

float GetRaceSkill(const qcServerTrack*, u32)
{
    return 1.0f;
}

const qcYoke* GetSharedInputYoke(const qcServerTrack*)
{
    return nullptr;
}

float GetTrackRaceTime(const qcServerTrack* track)
{
    return track != nullptr ? track->race_time : 0.0f;
}

bool GetTrackCatchup(const qcServerTrack* track, float& acceleration_factor_multiplier,
                     float& braking_factor_constant, float& hold_off_time)
{
    const qcAICatchup* catchup = track != nullptr ? track->GetCatchup() : nullptr;
    if (catchup == nullptr) {
        return false;
    }
    acceleration_factor_multiplier = catchup->acceleration_factor_multiplier;
    braking_factor_constant = catchup->braking_factor_constant;
    hold_off_time = catchup->hold_off_time;
    return true;
}

bool SampleBestLinePoint(const qcServerTrack* track, qsAISegmentCursor& cursor, float distance, FcVector& out)
{
    if (track == nullptr || track->best_lines.count == 0 || cursor.p_segment == nullptr) {
        return false;
    }
    float offsets[2];
    float radius;
    track->best_lines[0]->Sample(distance, offsets, radius);
    PointAtTrackDistance(cursor, distance, offsets, out);
    return true;
}

void RecordBladeLapTime(qcBladeSim& blade, float dt)
{
    qcAIRuntimeTuning::Instance().UpdateRecording(blade, dt);
}

s32 GetPlayerControlMethod(const qiPlayer*)
{
    return 2;
}

u32 GetPlayerCharacter(const qiPlayer*)
{
    return 0;
}

bool GetPlayerAutomaticGears(const qiPlayer*)
{
    return true;
}

bool GetServerPlayerLapCount(const qiPlayer*, s32&)
{
    return false;
}

bool GetServerPlayerLapProgress(const qiPlayer*, s32&)
{
    return false;
}

bool IsServerPlayerFinished(const qiPlayer*)
{
    return false;
}

bool GetServerPlayerLastLapTime(const qiPlayer*, float&)
{
    return false;
}

void ClearServerPlayerBlade(qiPlayer*) {}
