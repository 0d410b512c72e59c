/*
 * Runs a ghost of the best lap beside the player. One ring records the current lap while the other
 * plays the best one, and CompleteLap closes the recording at the line, swaps the rings when the
 * lap was faster and starts both afresh. Frames read from the playing ring come back through
 * OnReplayFrame to the ghost's proxy. All live trials share one ghost shader, loaded by the first
 * and released with the last.
 */
#include "client/replay/qcTimeTrial.h"

#include "blades/qcBladeProxy.h"
#include "cameras/qcCameraDirector.h"
#include "client/replay/qcRaceReplay.h"
#include "client/session/qcClient.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/text/CrcOfName.h"
#include "graphics/xbox/resources/fiShaderXbox.h"
#include "server/race/qiPlayer.h"
#include "server/race/sLapData.h"
#include "track/qcClientTrack.h"

namespace {

// Shared by every live time trial.
FiShader* s_ghostShader = nullptr;
u32 s_liveTrials = 0;

void LoadGhostShader()
{
    s_ghostShader =
        CastObject<FiShader>(LoadBinaryObjectFile(qcTimeTrial::kGhostShaderFile, FiShader::GetStaticClass()));
    // The trials hold one counted reference between them, so the ghosts'
    // surfaces can take and drop theirs without destroying it.
    if (fiShaderXbox* counted = CastObject<fiShaderXbox>(s_ghostShader)) {
        counted->AddReference();
    }
}

void ReleaseGhostShader()
{
    if (s_ghostShader == nullptr) {
        return;
    }
    // A counted shader lives on while a surface still holds a reference; one of another kind has
    // no count here and is destroyed directly.
    if (fiShaderXbox* counted = CastObject<fiShaderXbox>(s_ghostShader)) {
        counted->ReleaseReference();
    } else {
        s_ghostShader->Destroy();
    }
    s_ghostShader = nullptr;
}

}  // namespace

FC_DEFINE_CLASS(qcTimeTrial, FiObject, GetGameModule)
{
    FC_FIELD(p_player);
    FC_FIELD(track_name);
    FC_FIELD(fastest_lap);
}

qcTimeTrial::qcTimeTrial()
{
    // The rings trade roles in CompleteLap, so both need the listener from the start.
    m_rings[0].SetListener(this);
    m_rings[1].SetListener(this);
    if (s_liveTrials++ == 0) {
        LoadGhostShader();
    }
}

qcTimeTrial::~qcTimeTrial()
{
    if (p_player != nullptr) {
        p_player->Destroy();
    }
    // The ghost goes before the shader is released, as its surfaces may still hold references to
    // it.
    SetGhostProxy(nullptr);
    if (--s_liveTrials == 0) {
        ReleaseGhostShader();
    }
}

FiShader* qcTimeTrial::GetGhostShader()
{
    return s_ghostShader;
}

u32 qcTimeTrial::GetLiveCount()
{
    return s_liveTrials;
}

qcClientTrack* qcTimeTrial::GetTrack() const
{
    return m_client != nullptr ? m_client->p_track : m_track;
}

// The ghost itself stays alive, and a later CompleteLap can put it back on the track. Clearing the
// flag makes a repeated call do nothing more.
void qcTimeTrial::LeaveTrack()
{
    if (m_ghost != nullptr && m_ghostVisible) {
        if (qcClientTrack* track = GetTrack()) {
            track->RemoveProxy(m_ghost);
        }
        // Its spray and force field hang in the track's scene, which may
        // go before the ghost does.
        m_ghost->StopEffects();
    }
    m_ghostVisible = 0;
}

// Takes ownership of the proxy. The previous ghost leaves the track and the director before it is
// destroyed, so neither is left pointing at it.
void qcTimeTrial::SetGhostProxy(qcBladeProxy* proxy)
{
    if (m_ghost != nullptr && m_ghost != proxy) {
        LeaveTrack();
        // A camera following the ghost must not keep it.
        if (qcCameraDirector* director = qcCameraDirector::Get()) {
            director->ForgetTarget(m_ghost);
        }
        m_ghost->Destroy();
    }
    m_ghost = proxy;
    m_ghostVisible = 0;
}

// In a full ring the oldest whole group follows the one being written. With groups of 10 in a ring
// of 100, write index 37 gives 40, and 95 gives 100, which wraps to 0.
void qcTimeTrial::RewindToLeadIn(qsReplayFrameRing& ring)
{
    // The playing ring back to its lead-in, keeping its frames.
    const u32 cursor = ring.IsFull() ? ((ring.GetWriteIndex() / qsReplayGroup::kFrames) + 1) *
                                               qsReplayGroup::kFrames % ring.GetCapacity()
                                         : 0;
    ring.SetReadIndex(cursor);
    ring.SetReadState(qsReplayFrameRing::kAtStart);
    ring.SetForward(true);
}

void qcTimeTrial::CompleteLap(float lapTime, const qsBladeState& playerState, float crossingTime)
{
    m_recordingStarted = 1;
    ++m_lapRecords;
    const bool acceptable = !(m_recording->IsFull() && m_bestLapTime > kLongestGhostLap);
    qcClientTrack* track = GetTrack();
    // The first crossing only starts a lap, so the ghost can appear from the second. It is made
    // visible before the reads at the end, because OnReplayFrame drops frames for a hidden ghost.
    if (!m_ghostVisible && m_lapRecords >= 2 && acceptable && m_ghost != nullptr) {
        if (track != nullptr) {
            track->AddProxy(m_ghost);
        }
        m_ghostVisible = 1;
    }
    qsServerKeyframe crossing;
    crossing.blade_count = 1;
    crossing.blades[0] = playerState;
    crossing.server_time = crossingTime;
    // One present player: the ghost's ring has one blade slot.
    qsReplayPlayerPlace places[qsReplayFrameRing::kPlayerSlots];
    places[0] = {true, 0, 1};
    // At the first crossing there is no lap to close yet.
    if (m_lapRecords > 1) {
        m_recording->Add(crossing, places);
    }
    if (track != nullptr) {
        track->playback_accumulator = 0.0f;
    }
    // The last frame is repeated a second later, so a lap closed at 61.2 runs on to 62.2.
    // GetLastFrame needs a stored frame, hence the test.
    if (m_recording->GetStoredCount() != 0) {
        qsServerKeyframe trailing = m_recording->GetLastFrame();
        trailing.server_time += 1.0f;
        m_recording->Add(trailing, places);
    }
    // An equal time keeps the old ghost. The swap must precede the Reset below, which would
    // otherwise wipe the new best lap instead of the beaten one.
    if (m_lapRecords > 1 && m_bestLapTime > lapTime && acceptable) {
        std::swap(m_recording, m_playing);
        m_bestLapTime = lapTime;
    }
    RewindToLeadIn(*m_playing);
    m_recording->Reset();
    // The same crossing frame that ended the old lap opens the new one.
    m_recording->Add(crossing, places);
    if (m_ghostVisible && m_ghost != nullptr) {
        // The snapshots are rewound first, then refilled from the lead-in through OnReplayFrame.
        RewindRingIndex(m_ghost->snapshots);
        qsServerKeyframe frame;
        for (u32 i = 0; i < kStartSnapshots; ++i) {
            const bool more =
                m_playing->IsForward() ? m_playing->ReadNext(frame, nullptr, true) : m_playing->ReadPrevious(nullptr, true);
            if (!more) {
                break;
            }
        }
    }
}

void qcTimeTrial::CompleteLap(const sLapData& lap, qcBladeProxy* playerProxy)
{
    qsBladeState state;
    float time = lap.server_time;
    if (playerProxy != nullptr) {
        state = playerProxy->display_state;
        if (playerProxy->snapshots.count != 0) {
            const qsBladeSnapshot& newest = playerProxy->snapshots.FromNewest(0);
            state = newest.state;
            // The newest snapshot's time is carried forward by the clock run since its keyframe:
            // 60.0 with clocks 10.25 and 10.20 gives 60.05. Without snapshots the lap's server
            // time stands.
            time = newest.time + (playerProxy->clock - playerProxy->keyframe_clock);
        }
    }
    CompleteLap(lap.last_lap_time, state, time);
}

void qcTimeTrial::Update()
{
    Update(m_client != nullptr && m_client->paused);
}

void qcTimeTrial::Update(bool paused)
{
    if (m_ghost == nullptr || !m_ghostVisible) {
        return;
    }
    if (!paused) {
        m_ghost->channels.Set(CrcOfName("glow"), 100.0f);
    }
    // Tested while paused too. A ghost whose frames have run out stays off the track until the
    // next lap is completed.
    if (m_playing->GetReadState() == qsReplayFrameRing::kAtEnd) {
        LeaveTrack();
    }
}

// The ghost's ring records a single blade, so its state is in entry 0.
void qcTimeTrial::OnReplayFrame(const qsServerKeyframe& frame)
{
    if (m_ghost != nullptr && m_ghostVisible) {
        m_ghost->ReceiveState(frame.blades[0], frame.server_time);
    }
}
