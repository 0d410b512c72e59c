#pragma once

#include "core/CoreTypes.h"

// One control's reading: whether it changed in this read, whether it is
// pressed, and its value (0..1 for buttons and triggers, -1..1 for sticks).
struct FsInputControlState {
    // pressed of a stick pushed past its negative threshold.
    static constexpr u8 kPressedNegative = 255;

    // 1 when this read reports a change (a press or a release).
    u8 changed = 0;
    // 1 pressed, 0 released, kPressedNegative for a stick pushed the other way.
    u8 pressed = 0;
    float value = 0.0f;

    // Fills the state as if a device had read the value (the AI drives its
    // controls this way): a new value is stored with pressed = (value >= 0.6)
    // and changed = 1; the same value again only clears changed. A non-finite
    // value is taken as FiniteControlValue gives it, so it cannot spread into
    // the controls.
    void Update(float value);

    bool operator==(const FsInputControlState&) const = default;
};

// A finite stand-in for a control value: NaN reads as released (0), an
// infinity as full travel (1 or -1); finite values are kept.
float FiniteControlValue(float value);
