#pragma once

#include "sim/state/qsBladeState.h"

// A blade state in 23 bytes on the wire, against a reference state: position
// and velocity as differences held to -5000..5000 and scaled by 32767/5000,
// the orientation absolute, a few flags, and the event age byte; everything
// else comes from the reference. A replay group stores five per blade after
// its key sample.
//   data: bits 0-7 the user's own byte (the replay's lap byte), never
//         written or read here; 8 flags bit 0x08; 9 flags bit 0x10;
//         10 a collision is present; 11-12 power_move; 13-15 gesture.
struct qsBladeDeltaSample {
    s16 x = 0;
    s16 y = 0;
    s16 z = 0;
    s16 vx = 0;
    s16 vy = 0;
    s16 vz = 0;
    s16 ow = 0;
    s16 ox = 0;
    s16 oy = 0;
    s16 oz = 0;
    u16 data = 0;
    // The event age byte.
    u8 accurate_event_timestamp = 0;

    bool operator==(const qsBladeDeltaSample&) const = default;
};

// Encodes current against reference. To keep errors from piling up along a
// chain, the reference is the state a reader will reconstruct, not the exact
// previous state. Bits 0-7 of data keep their value; a NaN difference encodes
// as 0.
void MakeDeltaSample(const qsBladeState& reference, const qsBladeState& current, qsBladeDeltaSample& out,
                     float sampleTime);
// The reference with the sample applied. Flag bits 0x08 and 0x10 are only
// ever set, never cleared. out may be the reference itself.
void ApplyDeltaSample(qsBladeState& out, const qsBladeDeltaSample& sample, const qsBladeState& reference,
                      float sampleTime);

// No block of its own: Int16 x to oz, Nat16 data, Nat8 the event age byte
// (23 bytes in a binary archive).
FiOutputArchive& WriteDeltaSample(FiOutputArchive& archive, const qsBladeDeltaSample& sample);
FiInputArchive& ReadDeltaSample(FiInputArchive& archive, qsBladeDeltaSample& sample);
