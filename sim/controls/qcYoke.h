#pragma once

#include "services/input/FsInputControlState.h"

class FiInputArchive;
class FiOutputArchive;

// One player's control state: where controller input lands each frame and
// from which the GUI, the cameras, the client and (after the trip to the race
// server) the blade simulation read it. A plain value, copied and reset whole.
// An entry's press edge is a frame in which both its changed and its pressed
// bytes are set.
class qcYoke {
public:
    // The entries by number, in member order (gesture is not an entry):
    // what a controller binding names as its target.
    enum Entry : u32 {
        kThrottle,
        kBrake,
        kPitch,
        kSteer,
        kGearUp,
        kGearDown,
        kPower,
        kRepair,
        kLookX,
        kLookY,
        kGlanceLeft,
        kGlanceRight,
        kMenuA,
        kMenuStart,
        kMenuB,
        kMenuBack,
        kRespawn,
        kCycleCamera,
        kMenuX,
        kMenuY,
        kMenuLeftTrigger,
        kMenuRightTrigger,
        kMenuStickX,
        kMenuStickY,
        kMenuRightStickY,
        kMenuRightStickX,
        kPause,
        kDpadLeft,
        kDpadRight,
        kDpadUp,
        kDpadDown,
        kMenuWhite,
        kMenuBlack,
        kEntryCount
    };

    FsInputControlState throttle;     // 0..1
    FsInputControlState brake;        // 0..1
    FsInputControlState pitch;        // -1..1, stick up positive
    FsInputControlState steer;        // -1..1
    FsInputControlState gear_up;
    FsInputControlState gear_down;
    FsInputControlState power;        // held state and edge both count
    FsInputControlState repair;
    FsInputControlState look_x;       // -1..1
    FsInputControlState look_y;       // -1..1, pulled down looks behind
    FsInputControlState glance_left;
    FsInputControlState glance_right;
    // 0 none, 1 glancing left, 2 glancing right, 3 to 6 the gesture buttons
    // (d-pad left, right, up, down).
    u32 gesture = 0;
    FsInputControlState menu_a;
    FsInputControlState menu_start;
    FsInputControlState menu_b;
    FsInputControlState menu_back;
    FsInputControlState respawn;
    FsInputControlState cycle_camera;
    FsInputControlState menu_x;
    FsInputControlState menu_y;
    FsInputControlState menu_left_trigger;
    FsInputControlState menu_right_trigger;
    FsInputControlState menu_stick_x;
    FsInputControlState menu_stick_y;
    FsInputControlState menu_right_stick_y;
    FsInputControlState menu_right_stick_x;
    FsInputControlState pause;
    FsInputControlState dpad_left;
    FsInputControlState dpad_right;
    FsInputControlState dpad_up;
    FsInputControlState dpad_down;
    FsInputControlState menu_white;
    FsInputControlState menu_black;

    // The entry of a number; null for a number past the last.
    FsInputControlState* GetEntry(u32 entry);
    const FsInputControlState* GetEntry(u32 entry) const;

    // Neutral controls: every entry released with value 0, gesture 0.
    void Reset();

    // A press edge in either direction.
    static bool IsPressEdge(const FsInputControlState& entry) { return entry.changed != 0 && entry.pressed != 0; }
    // A press edge with pressed exactly 1 (a button, or a stick pushed the
    // positive way).
    static bool IsPositivePressEdge(const FsInputControlState& entry)
    {
        return entry.changed != 0 && entry.pressed == 1;
    }

    // The wire form, block "qcYoke": Float32 throttle, brake, steer, pitch
    // (values only), Nat8 the low byte of gesture, Nat8 "digital_vals" (bit 0
    // an accept press of A or START, 1 START, 2 pause, 3 gear up, 4 gear
    // down, 5 power held, 6 power changed, 7 repair). The four values travel
    // held to their ranges, NaN as 0.
    FiOutputArchive& Write(FiOutputArchive& archive) const;
    // Reads the wire form: the four values (held to their ranges, NaN as 0),
    // the gesture and the eight button entries; every other member is left as
    // it was, and nothing changes when the block is absent or the archive
    // fails while reading it.
    FiInputArchive& Read(FiInputArchive& archive);

    bool operator==(const qcYoke&) const = default;
};
