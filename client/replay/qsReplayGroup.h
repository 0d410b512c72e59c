#pragma once

#include "core/CoreTypes.h"
#include "sim/state/qsBladeDeltaSample.h"
#include "sim/state/qsBladeKeySample.h"

class FiInputArchive;
class FiOutputArchive;

// Six consecutive race frames packed together: the first frame of each blade
// as a key sample, the other five as deltas chained one after another.
struct qsReplayGroup {
    static constexpr u32 kFrames = 6;
    static constexpr u32 kDeltas = kFrames - 1;
    static constexpr u32 kMaxSlots = 8;
    // The byte after the blade count that marks the form with a frame count.
    static constexpr u8 kMarker = 255;

    struct Slot {
        qsBladeKeySample key;
        qsBladeDeltaSample deltas[kDeltas];  // deltas[j - 1] holds frame slot j
    };

    s32 blade_count = 0;
    u8 frames_in_group = 0;
    float frame_times[kFrames] = {};
    Slot slots[kMaxSlots];
};

// The stored group record: Nat32 blade count, the marker, Nat8 frames in the
// group, every slot's key sample and five deltas, six Float32 times. slotCount
// is the ring's blade slots per group (8 or 1).
void WriteReplayGroup(FiOutputArchive& archive, const qsReplayGroup& group, u32 slotCount);
// Reads either form (with the marker, or the older one whose byte is the frame
// count and which stores only that many deltas and times). The group is
// outside input: a blade count beyond the slots or a frame count beyond six
// fails the archive with the reason, and nothing past the group's slots is
// written. Deltas and times that the record does not carry keep their values.
void ReadReplayGroup(FiInputArchive& archive, qsReplayGroup& group, u32 slotCount);
