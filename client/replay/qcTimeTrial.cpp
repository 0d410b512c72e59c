#include "client/replay/qcTimeTrial.h"

#include "blades/qcBladeProxy.h"
#include "client/replay/qcRaceReplay.h"
#include "core/text/CrcOfName.h"
#include "server/race/qiPlayer.h"
#include "track/qcClientTrack.h"

FC_DEFINE_CLASS(qcTimeTrial, FiObject, GetGameModule)
{
    FC_FIELD(p_player);
    FC_FIELD(track_name);
    FC_FIELD(fastest_lap);
}

qcTimeTrial::qcTimeTrial()
{
    m_rings[0].SetListener(this);
    m_rings[1].SetListener(this);
}

qcTimeTrial::~qcTimeTrial()
{
    if (p_player != nullptr) {
        p_player->Destroy();
    }
    if (m_ghost != nullptr) {
        if (m_ghostVisible && m_track != nullptr) {
            m_track->RemoveProxy(m_ghost);
        }
        m_ghost->Destroy();
    }
}

void qcTimeTrial::SetGhostProxy(qcBladeProxy* proxy)
{
    if (m_ghost != nullptr && m_ghost != proxy) {
        m_ghost->Destroy();
    }
    m_ghost = proxy;
    m_ghostVisible = 0;
}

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
    if (!m_ghostVisible && m_lapRecords >= 2 && acceptable && m_ghost != nullptr) {
        if (m_track != nullptr) {
            m_track->AddProxy(m_ghost);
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
    if (m_lapRecords > 1) {
        m_recording->Add(crossing, places);
    }
    if (m_track != nullptr) {
        m_track->playback_accumulator = 0.0f;
    }
    if (m_recording->GetStoredCount() != 0) {
        qsServerKeyframe trailing = m_recording->GetLastFrame();
        trailing.server_time += 1.0f;
        m_recording->Add(trailing, places);
    }
    if (m_lapRecords > 1 && m_bestLapTime > lapTime && acceptable) {
        std::swap(m_recording, m_playing);
        m_bestLapTime = lapTime;
    }
    RewindToLeadIn(*m_playing);
    m_recording->Reset();
    m_recording->Add(crossing, places);
    if (m_ghostVisible && m_ghost != nullptr) {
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

void qcTimeTrial::Update(bool paused)
{
    if (m_ghost == nullptr || !m_ghostVisible) {
        return;
    }
    if (!paused) {
        m_ghost->channels.Set(CrcOfName("glow"), 100.0f);
    }
    if (m_playing->GetReadState() == qsReplayFrameRing::kAtEnd) {
        m_ghostVisible = 0;
        if (m_track != nullptr) {
            m_track->RemoveProxy(m_ghost);
        }
    }
}

void qcTimeTrial::OnReplayFrame(const qsServerKeyframe& frame)
{
    if (m_ghost != nullptr && m_ghostVisible) {
        m_ghost->ReceiveState(frame.blades[0], frame.server_time);
    }
}
