#include "sim/bodies/SimRaceLinks.h"

// No server track, race server, player or AI tuning exists in the program
// yet, so no sim can be attached to a track or owned by a player: every
// pointer handed in here is null, and each answer is the defined default of
// a sim without them. The race server, server track and AI replace these
// bodies with the real calls.

void RemoveSimFromTrack(qcServerTrack*, qiSim*) {}

u32 GetTrackSimCount(const qcServerTrack*)
{
    return 0;
}

qiSim* GetTrackSim(const qcServerTrack*, u32)
{
    return nullptr;
}

bool HasRaceServer(const qcServerTrack*)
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

float GetTrackRaceTime(const qcServerTrack*)
{
    return 0.0f;
}

bool GetTrackCatchup(const qcServerTrack*, float&, float&, float&)
{
    return false;
}

bool SampleBestLinePoint(const qcServerTrack*, qsAISegmentCursor&, float, FcVector&)
{
    return false;
}

void RecordBladeLapTime(qcBladeSim&, float) {}

void RespawnBladeAtSegment(qcTrackSegment*, qcBladeSim&) {}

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

bool IsServerPlayerFinished(const qiPlayer*)
{
    return false;
}

void ClearServerPlayerBlade(qiPlayer*) {}
