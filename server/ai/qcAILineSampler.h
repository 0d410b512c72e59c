#pragma once

#include "core/CoreTypes.h"
#include "core/envelopes/FcEnvelope.h"

class qcAIDrivingLine;

// Samples one driving line at lap distances that move a little from one
// step to the next, as an AI driver asks them: each channel's search for
// its key starts from the key the last sample found instead of searching
// all the keys. The values are the line's own (Sample's). A channel's keys
// are checked to be ascending once per key array (a track's lines do not
// change while it is raced); a channel whose keys are not is sampled by the
// plain search.
class qcAILineSampler {
public:
    // qcAIDrivingLine::SampleLateral, SampleOffsets and Sample.
    float Lateral(const qcAIDrivingLine& line, float distance);
    void Offsets(const qcAIDrivingLine& line, float distance, float offsets[2]);
    void Sample(const qcAIDrivingLine& line, float distance, float offsets[2], float& radius);

private:
    struct sChannel {
        const FcEnvelope::sKeyframe* keys = nullptr;
        u32 count = 0;
        bool ascending = false;
        u32 hint = 0;
    };
    void Bind(const qcAIDrivingLine& line);
    static float Channel(const FcEnvelope& envelope, sChannel& channel, float distance);

    const qcAIDrivingLine* m_line = nullptr;
    sChannel m_channels[3];
};
