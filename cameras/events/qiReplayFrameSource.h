#pragma once

#include "cameras/events/qsReplayEvent.h"
#include "sim/state/qsServerKeyframe.h"

// The recording being played, as the event-driven director reads it: the
// playback speed and direction, the frames ahead of the read position and
// the read position itself (restored after a scan).
class qiReplayFrameSource {
public:
    virtual ~qiReplayFrameSource() = default;

    virtual float GetPlaybackSpeed() const = 0;
    virtual float GetPreviousSpeed() const = 0;
    virtual bool IsPlayingBackwards() const = 0;
    virtual float GetEarliestTime() const = 0;
    virtual u32 GetLapCount() const = 0;
    // Seconds between recorded frames.
    virtual float GetSampleRate() const = 0;

    virtual u32 GetReadPosition() const = 0;
    virtual void SetReadPosition(u32 position) = 0;
    // Decodes the frame at the read position with its race records (one per
    // blade of the frame) and moves on one frame in the playback direction;
    // false at the end of what was recorded.
    virtual bool ReadFrame(qsServerKeyframe& frame, qsReplayRaceRecord (&records)[qsServerKeyframe::kMaxBlades]) = 0;
};
