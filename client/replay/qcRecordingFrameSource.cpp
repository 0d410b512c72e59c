/*
 * Lets cameras read ahead in the recording being played and then puts its ring back. A scan calls
 * GetReadPosition, then ReadFrame as often as it needs, then SetReadPosition with the position it
 * was given. The recording is borrowed, not owned, so it must be replaced through Set before it is
 * destroyed. Without one, the queries on it answer zero or false.
 */
#include "client/replay/qcRecordingFrameSource.h"

#include "client/replay/qcRaceReplay.h"

void qcRecordingFrameSource::Set(qcRaceReplay* recording, float sampleRate)
{
    m_recording = recording;
    m_sampleRate = sampleRate;
}

float qcRecordingFrameSource::GetPlaybackSpeed() const
{
    return m_recording != nullptr ? m_recording->playback_speed : 0.0f;
}

float qcRecordingFrameSource::GetPreviousSpeed() const
{
    return m_recording != nullptr ? m_recording->previous_playback_speed : 0.0f;
}

bool qcRecordingFrameSource::IsPlayingBackwards() const
{
    return m_recording != nullptr && !m_recording->data.IsForward();
}

float qcRecordingFrameSource::GetEarliestTime() const
{
    return m_recording != nullptr ? m_recording->data.GetEarliestTime() : 0.0f;
}

u32 qcRecordingFrameSource::GetLapCount() const
{
    return m_recording != nullptr ? m_recording->lap_count : 0u;
}

u32 qcRecordingFrameSource::GetReadPosition() const
{
    if (m_recording == nullptr) {
        return 0;
    }
    // One position is remembered at a time: a second call before the restore overwrites the first,
    // whose read state is then lost.
    m_savedPosition = m_recording->data.GetReadIndex();
    m_savedState = m_recording->data.GetReadState();
    return m_savedPosition;
}

void qcRecordingFrameSource::SetReadPosition(u32 position)
{
    if (m_recording == nullptr || !m_recording->data.SetReadIndex(position)) {
        return;
    }
    // The playback reads on from where the scan found it, at the end of the
    // recording too.
    if (position == m_savedPosition) {
        m_recording->data.SetReadState(static_cast<qsReplayFrameRing::ReadState>(m_savedState));
    }
}

bool qcRecordingFrameSource::ReadFrame(qsServerKeyframe& frame,
                                       qsReplayRaceRecord (&records)[qsServerKeyframe::kMaxBlades])
{
    if (m_recording == nullptr) {
        return false;
    }
    qsReplayFrameRing& ring = m_recording->data;
    qsReplayBladeInfo infos[qsServerKeyframe::kMaxBlades] = {};
    // The read keeps the ring's end and start marks as playback does, but no
    // frame reaches the session.
    qiReplayFrameListener* listener = ring.GetListener();
    ring.SetListener(nullptr);
    // With the listener off, the frame must come back through the argument, which is why
    // ReadPrevious is given its address here.
    const bool read = ring.IsForward() ? ring.ReadNext(frame, infos, true) : ring.ReadPrevious(infos, true, &frame);
    // Put back before the result is looked at, so a failed read also leaves playback connected.
    ring.SetListener(listener);
    if (!read) {
        return false;
    }
    for (u32 i = 0; i < qsServerKeyframe::kMaxBlades; ++i) {
        // A blade without a recorded lap (-1) has completed none.
        records[i].race_position = infos[i].race_position > 0 ? static_cast<u32>(infos[i].race_position) : 0u;
        // Cast without the test, -1 would become lap 4294967295.
        records[i].lap = infos[i].lap > 0 ? static_cast<u32>(infos[i].lap) : 0u;
        records[i].collision = infos[i].collided;
    }
    return true;
}
