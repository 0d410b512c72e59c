#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcVector.h"

// What the sims ask of the race around them: the server track they are on,
// the race server behind that track, the owning player and the AI's shared
// tuning. The server track answers for itself; the race server, its players
// and the AI arrive later, and until they do every answer about them is the
// one a blade gets on a client's prediction track (no race server, no
// player, no driving line). This file is the one place those classes will be
// wired in.

class qcBladeSim;
class qcServer;
class qcServerTrack;
class qcYoke;
class qiPlayer;
class qiSim;
struct qsAISegmentCursor;
class qcTrackSegment;

// The track's side of a sim being destroyed (qcServerTrack::RemoveSim).
void RemoveSimFromTrack(qcServerTrack* track, qiSim* sim);

// The sims on the track, for the wakes: count and the i-th (0 without a track).
u32 GetTrackSimCount(const qcServerTrack* track);
qiSim* GetTrackSim(const qcServerTrack* track, u32 index);

// The race server behind the track (none on a prediction track).
bool HasRaceServer(const qcServerTrack* track);
// Whether the race server's start countdown is running (its countdown
// flag); false without a race server.
bool IsStartCountdownRunning(const qcServer* server);
// Race-mode byte i (0..5) of the race server's settings; false without one.
bool GetRaceModeByte(const qcServerTrack* track, u32 index);
// qcServer::IsSpecialRaceMode; false without a race server.
bool IsSpecialRaceMode(const qcServerTrack* track);
// The race server's current time, for event stamps; 0 without one.
float GetRaceServerTime(const qcServerTrack* track);
// The race settings' AI skill times the skill factor of the character
// (both 1.0 without a race server).
float GetRaceSkill(const qcServerTrack* track, u32 character);
// The race server's shared input yoke (switch 0x40000); null without one.
const qcYoke* GetSharedInputYoke(const qcServerTrack* track);
// Seconds of racing on the track; 0 without a track.
float GetTrackRaceTime(const qcServerTrack* track);

// The three fields of the track's AI catch-up that the drag reads; false (and
// the fields untouched) when the track has no catch-up.
bool GetTrackCatchup(const qcServerTrack* track, float& acceleration_factor_multiplier,
                     float& braking_factor_constant, float& hold_off_time);

// The point of the track's first recorded driving line at a lap distance,
// searched from the cursor (which moves there); false when the track has no
// line.
bool SampleBestLinePoint(const qcServerTrack* track, qsAISegmentCursor& cursor, float distance, FcVector& out);

// The AI tuning's development recordings for the blade
// (qcAIRuntimeTuning::UpdateRecording on the one instance).
void RecordBladeLapTime(qcBladeSim& blade, float dt);

// Back on the track at the segment's centre line at hover height, nose along
// the track, through the blade's SetState (sim/server/BladePlacement.cpp).
void RespawnBladeAtSegment(qcTrackSegment* segment, qcBladeSim& blade);

// The player's profile: control method (0 human, 2 AI), character index and
// automatic gears.
s32 GetPlayerControlMethod(const qiPlayer* player);
u32 GetPlayerCharacter(const qiPlayer* player);
bool GetPlayerAutomaticGears(const qiPlayer* player);
// A server player's lap count (-1 before the first crossing) and finished
// flag; false when the player is not a server player.
bool GetServerPlayerLapCount(const qiPlayer* player, s32& laps);
// A server player's lap progress (track segments since it last crossed the
// start line, negative after driving back over it); false when the player
// is not a server player.
bool GetServerPlayerLapProgress(const qiPlayer* player, s32& progress);
bool IsServerPlayerFinished(const qiPlayer* player);
// A server player's time of its last completed lap (seconds); false when the
// player is not a server player.
bool GetServerPlayerLastLapTime(const qiPlayer* player, float& seconds);
// Clears a server player's blade pointer when its blade is destroyed.
void ClearServerPlayerBlade(qiPlayer* player);
