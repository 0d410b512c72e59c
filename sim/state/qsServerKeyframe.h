#pragma once

#include "sim/state/qsBladeState.h"

// Every racing blade at one server time, in the order the race server
// gathered them.
struct qsServerKeyframe {
    static constexpr u8 kMaxBlades = 8;

    // How many of the states are in use, 0 to 8.
    u8 blade_count = 0;
    qsBladeState blades[kMaxBlades];
    // Seconds of server time.
    float server_time = 0.0f;

    bool operator==(const qsServerKeyframe&) const = default;
};

// Block "qsServerKeyframe": Nat8 blade_count, the states in use, Float32
// server_time (805 bytes in a binary archive for eight blades without
// collisions).
FiOutputArchive& WriteServerKeyframe(FiOutputArchive& archive, const qsServerKeyframe& keyframe);
// Leaves the keyframe as it was when the block is absent, and the states
// beyond the count untouched. A count beyond eight cannot come from the
// writer: the archive is failed and the keyframe keeps its previous contents.
FiInputArchive& ReadServerKeyframe(FiInputArchive& archive, qsServerKeyframe& keyframe);
