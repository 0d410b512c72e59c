#pragma once

struct qsServerKeyframe;

// Receives every frame that a replay ring delivers while it plays.
class qiReplayFrameListener {
public:
    virtual ~qiReplayFrameListener() = default;
    virtual void OnReplayFrame(const qsServerKeyframe& frame) = 0;
};
