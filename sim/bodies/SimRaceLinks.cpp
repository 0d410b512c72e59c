/*
 * Answers the sims' questions about the race with free functions that accept null. Questions about
 * the track are read straight from qcServerTrack; those about the race server or a player are
 * passed to the one installed qiSimRaceLinks, held in s_links. Each function tests its pointers
 * before it dereferences them and otherwise gives a fixed fallback, so a sim can ask before any
 * links are installed.
 */
#include "sim/bodies/SimRaceLinks.h"

#include "sim/ai/qcAICatchup.h"
#include "core/string/FcString.h"
#include "sim/ai/qcAIDrivingLine.h"
#include "sim/ai/qcAIRuntimeTuning.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/server/qcServerTrack.h"

// The server track answers for itself and for its driving lines, the AI
// tuning for its recordings; the race server and its players through the
// installed links.

namespace {

const qiSimRaceLinks* s_links = nullptr;

// The race server behind a track, when the links are there to ask it.
const qcServer* ServerOf(const qcServerTrack* track)
{
    // A result that is not null also proves s_links is set, so callers test the server alone and
    // then use s_links freely.
    return s_links != nullptr && track != nullptr ? track->race_server : nullptr;
}

}  // namespace

void InstallSimRaceLinks(const qiSimRaceLinks* links)
{
    // Only the pointer is kept: nothing here deletes the links.
    s_links = links;
}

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
    // An index at or past the count gives null too: with 3 sims, index 3 does.
    return track != nullptr && index < track->sims.count ? track->sims[index] : nullptr;
}

qiSim* const* GetTrackSims(const qcServerTrack* track, u32& count)
{
    count = track != nullptr ? track->sims.count : 0;
    // Element 0 is addressed only when there is one, so an empty track gives null just as a
    // missing track does.
    return count != 0 ? &track->sims[0] : nullptr;
}

bool HasRaceServer(const qcServerTrack* track)
{
    // The links are not asked here, so this can be true while GetRaceServerTime still answers 0
    // because none are installed.
    return track != nullptr && track->race_server != nullptr;
}

bool IsStartCountdownRunning(const qcServer* server)
{
    // Takes the server itself, not a track, so it cannot go through ServerOf and tests the links
    // on its own.
    return s_links != nullptr && server != nullptr && s_links->IsStartCountdownRunning(*server);
}

bool GetRaceModeByte(const qcServerTrack* track, u32 index)
{
    const qcServer* server = ServerOf(track);
    return server != nullptr && s_links->GetRaceModeByte(*server, index);
}

bool IsSpecialRaceMode(const qcServerTrack* track)
{
    const qcServer* server = ServerOf(track);
    return server != nullptr && s_links->IsSpecialRaceMode(*server);
}

float GetRaceServerTime(const qcServerTrack* track)
{
    const qcServer* server = ServerOf(track);
    return server != nullptr ? s_links->GetRaceServerTime(*server) : 0.0f;
}

float GetRaceSkill(const qcServerTrack* track, u32 character)
{
    const qcServer* server = ServerOf(track);
    // 1 is the neutral value for a factor: scaling by it changes nothing.
    return server != nullptr ? s_links->GetRaceSkill(*server, character) : 1.0f;
}

const qcYoke* GetSharedInputYoke(const qcServerTrack* track)
{
    const qcServer* server = ServerOf(track);
    return server != nullptr ? s_links->GetSharedInputYoke(*server) : nullptr;
}

const FcString& GetRaceTrackName(const qcServerTrack* track)
{
    const qcServer* server = ServerOf(track);
    return server != nullptr ? s_links->GetRaceTrackName(*server) : FcString::GetEmpty();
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
        // Returns before any output is written, so the caller's own defaults survive.
        return false;
    }
    acceleration_factor_multiplier = catchup->acceleration_factor_multiplier;
    braking_factor_constant = catchup->braking_factor_constant;
    hold_off_time = catchup->hold_off_time;
    return true;
}

bool SampleBestLinePoint(const qcServerTrack* track, qsAISegmentCursor& cursor, float distance, FcVector& out)
{
    // The search needs a segment to start from, so an unplaced cursor fails like a track without
    // lines.
    if (track == nullptr || track->best_lines.count == 0 || cursor.p_segment == nullptr) {
        return false;
    }
    float offsets[2];
    float radius;
    // The line stores offsets by distance, not world points; PointAtTrackDistance turns them into
    // a point from the cursor's segment. The radius is not used.
    track->best_lines[0]->Sample(distance, offsets, radius);
    PointAtTrackDistance(cursor, distance, offsets, out);
    return true;
}

void RecordBladeLapTime(qcBladeSim& blade, float dt)
{
    qcAIRuntimeTuning::Instance().UpdateRecording(blade, dt);
}

// A blade without a player is driven by the AI.
s32 GetPlayerControlMethod(const qiPlayer* player)
{
    return s_links != nullptr && player != nullptr ? s_links->GetPlayerControlMethod(*player) : 2;
}

u32 GetPlayerCharacter(const qiPlayer* player)
{
    // The fallback 0 cannot be told from a player whose character is 0.
    return s_links != nullptr && player != nullptr ? s_links->GetPlayerCharacter(*player) : 0;
}

bool GetPlayerAutomaticGears(const qiPlayer* player)
{
    // Joined with "or", unlike its neighbours: without links or a player the answer is true.
    return s_links == nullptr || player == nullptr || s_links->GetPlayerAutomaticGears(*player);
}

bool GetServerPlayerLapCount(const qiPlayer* player, s32& laps)
{
    // Without links or a player the call is skipped and laps keeps the caller's value, so read it
    // only after true. The lap progress and last lap time work the same way.
    return s_links != nullptr && player != nullptr && s_links->GetServerPlayerLapCount(*player, laps);
}

bool GetServerPlayerLapProgress(const qiPlayer* player, s32& progress)
{
    return s_links != nullptr && player != nullptr && s_links->GetServerPlayerLapProgress(*player, progress);
}

bool IsServerPlayerFinished(const qiPlayer* player)
{
    return s_links != nullptr && player != nullptr && s_links->IsServerPlayerFinished(*player);
}

bool GetServerPlayerLastLapTime(const qiPlayer* player, float& seconds)
{
    return s_links != nullptr && player != nullptr && s_links->GetServerPlayerLastLapTime(*player, seconds);
}

void ClearServerPlayerBlade(qiPlayer* player, const qcBladeSim& blade)
{
    if (s_links != nullptr && player != nullptr) {
        s_links->ClearServerPlayerBlade(*player, blade);
    }
}
