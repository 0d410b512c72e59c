#pragma once

#include "cameras/events/qiReplayFrameSource.h"

class qcRaceReplay;

// The recording the session plays, as the event-driven cameras read ahead
// in it: its speeds and direction from the recording, its frames from the
// frame ring (without reaching the session), its spacing from the session's
// sample rate. A scan leaves the ring's cursor and read state as it found
// them.
class qcRecordingFrameSource : public qiReplayFrameSource {
public:
    // recording may be null (every read then fails); sampleRate is seconds
    // between recorded frames.
    void Set(qcRaceReplay* recording, float sampleRate);
    qcRaceReplay* GetRecording() const { return m_recording; }

    float GetPlaybackSpeed() const override;
    float GetPreviousSpeed() const override;
    bool IsPlayingBackwards() const override;
    float GetEarliestTime() const override;
    u32 GetLapCount() const override;
    float GetSampleRate() const override { return m_sampleRate; }

    // The ring's cursor; the read state is remembered with it so that
    // SetReadPosition restores both.
    u32 GetReadPosition() const override;
    void SetReadPosition(u32 position) override;
    bool ReadFrame(qsServerKeyframe& frame, qsReplayRaceRecord (&records)[qsServerKeyframe::kMaxBlades]) override;

private:
    qcRaceReplay* m_recording = nullptr;
    float m_sampleRate = 0.0f;
    mutable u32 m_savedPosition = 0;
    mutable u8 m_savedState = 0;
};
