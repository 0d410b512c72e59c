#pragma once

#include "client/replay/qiReplayFrameListener.h"
#include "client/replay/qsReplayFrameRing.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"

#include "blades/TcProxyRing.h"

class qcBladeProxy;

// Empties a blade proxy's ring of received snapshots by stepping its write
// index back once per snapshot held (wrapping from 0 to the last slot), so
// the next snapshot goes where the oldest of them went.
template <typename T, u32 N>
void RewindRingIndex(TcProxyRing<T, N>& ring)
{
    while (ring.count != 0) {
        --ring.count;
        ring.write = ring.write == 0 ? N - 1 : ring.write - 1;
    }
}
class FiShader;
class fiShaderXbox;
class qcClient;
class qcClientTrack;
class qiPlayer;
struct sLapData;

// The time trial's ghost: every lap is recorded into one ring while the best
// lap so far plays from the other; a lap that beats the best swaps them. The
// ghost proxy shows the playing ring from the line of each new lap and leaves
// the track when its lap ends before the player's.
class qcTimeTrial : public FiObject, public qiReplayFrameListener {
    FC_DECLARE_CLASS(qcTimeTrial);

public:
    static constexpr float kNoLapTime = 3.40282347e38f;
    // A lap that filled the ring lost its start: never a ghost.
    static constexpr float kLongestGhostLap = 1000.0f;
    static constexpr u32 kStartSnapshots = 4;

    qcTimeTrial();
    qcTimeTrial(const qcTimeTrial&) = delete;
    qcTimeTrial& operator=(const qcTimeTrial&) = delete;
    ~qcTimeTrial() override;

    // The shader every ghost is drawn with, loaded by the first live time
    // trial and released by the last (null without the file).
    static constexpr const char* kGhostShaderFile = "graphics/sfx/ghost.fab";
    static FiShader* GetGhostShader();
    static u32 GetLiveCount();

    // The ghost's proxy (owned) and the track it shows on (not owned; null
    // keeps the ghost off any track).
    void SetGhostProxy(qcBladeProxy* proxy);
    void SetClientTrack(qcClientTrack* track) { m_track = track; }
    // The session the ghost races in (not owned): its track is the ghost's,
    // its pause flag stops the glow.
    void SetClient(qcClient* client) { m_client = client; }
    qcClient* GetClient() const { return m_client; }

    // The ghost proxy of p_player's character, dressed in the ghost's look:
    // the character's hull in the ghost shader, its glow read from the
    // proxy's "glow" channel. False without a player, or when the proxy or
    // its scene could not be made.
    bool CreateGhostProxy();
    // Takes the ghost off its track before the track goes (the track would
    // destroy a proxy it holds); the time trial keeps the ghost.
    void LeaveTrack();

    // A lap record of the time-trial player: lapTime its last lap, the
    // player's blade state at the line and the server time of the crossing.
    void CompleteLap(float lapTime, const qsBladeState& playerState, float crossingTime);
    // The session's form: the lap record's last lap, the player's blade
    // state at the line, and the crossing time as the newest state's server
    // time plus the proxy's clock since it arrived.
    void CompleteLap(const sLapData& lap, qcBladeProxy* playerProxy);
    // Once a frame: the glow is refreshed unless paused; a ghost whose lap
    // has played to its end leaves the track.
    void Update(bool paused);
    // With the session's pause flag.
    void Update();

    void OnReplayFrame(const qsServerKeyframe& frame) override;

    qsReplayFrameRing& GetRecordingRing() { return *m_recording; }
    qsReplayFrameRing& GetPlayingRing() { return *m_playing; }
    qcBladeProxy* GetGhostProxy() const { return m_ghost; }
    bool IsGhostVisible() const { return m_ghostVisible != 0; }
    bool IsRecordingStarted() const { return m_recordingStarted != 0; }
    float GetBestLapTime() const { return m_bestLapTime; }
    s32 GetLapRecords() const { return m_lapRecords; }

    // Reflected.
    qiPlayer* p_player = nullptr;  // owned
    FcString track_name;
    qsReplayFrameRing fastest_lap{1, 3};

private:
    static void RewindToLeadIn(qsReplayFrameRing& ring);
    qcClientTrack* GetTrack() const;
    // The hull of the ghost's character in the ghost shader, put into the
    // first empty model item of the ghost's avatar.
    void DressGhost(u32 blade);
    // The ghost's pilot in a copy of the ghost passes whose vertex shaders
    // run the skinned program.
    void DressGhostPilot(fiShaderXbox* shader);
    static constexpr u32 kSkinnedProgram = 5;

    qsReplayFrameRing m_rings[2] = {qsReplayFrameRing(1), qsReplayFrameRing(1)};
    qsReplayFrameRing* m_recording = &m_rings[0];
    qsReplayFrameRing* m_playing = &m_rings[1];
    qcBladeProxy* m_ghost = nullptr;
    qcClientTrack* m_track = nullptr;
    qcClient* m_client = nullptr;
    u8 m_ghostVisible = 0;
    u8 m_recordingStarted = 0;
    s32 m_lapRecords = 0;
    float m_bestLapTime = kNoLapTime;
};
