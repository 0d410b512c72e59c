#pragma once

#include "sim/state/qsBladeKeySample.h"
#include "sim/state/qsServerKeyframe.h"

// The race state as the race server sends it to a remote console every tick:
// the server time and a key sample for each of the eight blade slots,
// whatever the keyframe's blade count (349 bytes on the wire without
// collisions).
struct qsCompactKeyframe {
    static constexpr u32 kSlots = qsServerKeyframe::kMaxBlades;

    float server_time = 0.0f;
    qsBladeKeySample samples[kSlots];

    bool operator==(const qsCompactKeyframe&) const = default;
};

// Quantises every slot of the keyframe, with the power move latched for each
// slot in place of the state's own; every byte that the sample encoding does
// not set is 0.
void QuantiseKeyframe(qsCompactKeyframe& out, const qsServerKeyframe& keyframe, const u32 (&powerMoves)[8]);
// The keyframe a console builds from what it received: eight blades, each
// state expanded from its sample at the server time.
void ExpandCompactKeyframe(qsServerKeyframe& out, const qsCompactKeyframe& compact);

// Float32 server time, then the eight samples in their wire form.
FiOutputArchive& Write(FiOutputArchive& archive, const qsCompactKeyframe& compact);
// Starts from a cleared block (time 0, every sample byte 0).
FiInputArchive& Read(FiInputArchive& archive, qsCompactKeyframe& compact);
