#pragma once

#include "core/CoreTypes.h"
#include "platform/input/PadCalls.h"

// What the input device keeps of one controller port, shared by the device
// and the port's controller. Cleared when the device starts and when the
// port's pad is pulled out.
struct FsInputPortRecord {
    // Digital buttons, as the pad reports them.
    u16 buttons = 0;
    // A, B, X, Y, black, white, left trigger, right trigger: 0 to 255.
    u8 analog[8] = {};
    // Left x, left y, right x, right y, as the pad reports them.
    s16 sticks[4] = {};
    // The same after the dead zone and the circle-to-square correction, -1 to 1.
    float normalised[4] = {};
    u16 previous_buttons = 0;
    // 1 while the analog button is above kAnalogHeld.
    u32 analog_held[8] = {};
    // Digital buttons pressed since the poll before (one poll).
    u16 new_buttons = 0;
    // 1 for the poll in which the analog button became held.
    u32 analog_pressed[8] = {};
    platform::PadRumble rumble;
    platform::PadCapabilities capabilities;
    // 0 while no pad is open on the port.
    platform::PadHandle handle = 0;
    // 1 in the update in which the pad was plugged in.
    u32 inserted = 0;

    // An analog button above this counts as held.
    static constexpr u8 kAnalogHeld = 30;

    void Clear() { *this = FsInputPortRecord(); }
};
