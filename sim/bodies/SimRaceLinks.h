#pragma once

#include "core/CoreTypes.h"
#include "core/maths/FcVector.h"

// What the sims ask of the race around them: the server track they are on,
// the race server behind that track, the owning player and the AI's shared
// tuning. The server track answers for itself. The race server and its
// players live above the simulation and answer through qiSimRaceLinks, which
// the race server's library installs; without them (and for a sim without a
// track, server or player) every answer is the one a blade gets on a
// client's prediction track (no race server, no player, no driving line).

class FcString;
class qcBladeSim;
class qcServer;
class qcServerTrack;
class qcYoke;
class qiPlayer;
class qiSim;
struct qsAISegmentCursor;
class qcTrackSegment;

// The race server's answers about itself and its players. Every call gets a
// server or a player that is not null.
class qiSimRaceLinks {
public:
    virtual ~qiSimRaceLinks() = default;
    virtual bool IsStartCountdownRunning(const qcServer& server) const = 0;
    virtual bool GetRaceModeByte(const qcServer& server, u32 index) const = 0;
    virtual bool IsSpecialRaceMode(const qcServer& server) const = 0;
    virtual float GetRaceServerTime(const qcServer& server) const = 0;
    virtual float GetRaceSkill(const qcServer& server, u32 character) const = 0;
    virtual const qcYoke* GetSharedInputYoke(const qcServer& server) const = 0;
    virtual const FcString& GetRaceTrackName(const qcServer& server) const = 0;
    virtual s32 GetPlayerControlMethod(const qiPlayer& player) const = 0;
    virtual u32 GetPlayerCharacter(const qiPlayer& player) const = 0;
    virtual bool GetPlayerAutomaticGears(const qiPlayer& player) const = 0;
    virtual bool GetServerPlayerLapCount(const qiPlayer& player, s32& laps) const = 0;
    virtual bool GetServerPlayerLapProgress(const qiPlayer& player, s32& progress) const = 0;
    virtual bool IsServerPlayerFinished(const qiPlayer& player) const = 0;
    virtual bool GetServerPlayerLastLapTime(const qiPlayer& player, float& seconds) const = 0;
    virtual void ClearServerPlayerBlade(qiPlayer& player, const qcBladeSim& blade) const = 0;
};

// Installs the race server's answers (null takes them away again); the
// links object must outlive every sim.
void InstallSimRaceLinks(const qiSimRaceLinks* links);

// The track's side of a sim being destroyed (qcServerTrack::RemoveSim).
void RemoveSimFromTrack(qcServerTrack* track, qiSim* sim);

// The sims on the track, for the wakes: count and the i-th (0 without a track).
u32 GetTrackSimCount(const qcServerTrack* track);
qiSim* GetTrackSim(const qcServerTrack* track, u32 index);
// All of them at once: the first, with their count in count (0 without a
// track). Valid until a sim joins or leaves the track.
qiSim* const* GetTrackSims(const qcServerTrack* track, u32& count);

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

// The track name of the race server's settings; empty without one.
const FcString& GetRaceTrackName(const qcServerTrack* track);

// Back on the track at the segment's centre line at hover height, nose along
// the track, through the blade's SetState (sim/server/BladePlacement.cpp).
// On the track "dezuze" a respawn asked for on segments 176 to 216 uses
// segment 175 (not for a client's prediction copy).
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
void ClearServerPlayerBlade(qiPlayer* player, const qcBladeSim& blade);
