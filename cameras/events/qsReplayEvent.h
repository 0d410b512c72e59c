#pragma once

#include "core/CoreTypes.h"

// Something about to happen in a recording, found ahead of the playback
// position: the time its shot list should start (the event's time less the
// kind's lead time), its kind, the blade's player index and that of the
// nearest other blade (the blade itself when there is none).
struct qsReplayEvent {
    enum Kind : u32 {
        kOvertake,
        kLeaderChange,
        kGesture,
        kWin,
        kCompletedLap,
        kPowerBoost,
        kPowerSlamLeft,
        kPowerSlamRight,
        kCollision,
        kDestroyed,
        kKindCount
    };
    // Events of one kind and blade pair closer than this are one event.
    static constexpr float kMergeWindow = 3.0f;

    float time = 0.0f;
    u32 kind = 0;
    u8 blade = 0;
    u8 other = 0;

    // Shot list of a kind: 12 + kind.
    static s32 ShotList(u32 kind) { return 12 + static_cast<s32>(kind); }
    // The ranking of a kind for a human's (or a computer's) blade, and how
    // long before the event its shots start; 0 for a kind out of range.
    static u32 Priority(u32 kind, bool human);
    static float LeadTime(u32 kind);
    // A short name of a kind for traces ("none" out of range).
    static const char* KindName(u32 kind);
};

// One blade's standing in a decoded frame of a recording.
struct qsReplayRaceRecord {
    u32 race_position = 0;  // 1 leading
    u32 lap = 0;
    u8 collision = 0;
};
