#pragma once

// The server's frame-time record handed to every sim's step: dt and its
// inverse (the largest float when dt is 0, so that dividing by dt never
// yields infinity or NaN).
struct qsSimFrame {
    float dt = 0.0f;
    float inverse_dt = 3.40282347e38f;

    static qsSimFrame FromSeconds(float seconds)
    {
        return {seconds, seconds != 0.0f ? 1.0f / seconds : 3.40282347e38f};
    }
};

// The frame record of the race server's per-frame update: the same record.
using FsFrameTime = qsSimFrame;
