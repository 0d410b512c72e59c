/*
 * Turns a plain number into a control state, flagging a change when the cleaned value differs from
 * the stored one.
 */
#include "services/input/FsInputControlState.h"

#include <cmath>

float FiniteControlValue(float value)
{
    if (std::isnan(value)) {
        return 0.0f;
    }
    if (std::isinf(value)) {
        return value > 0.0f ? 1.0f : -1.0f;
    }
    return value;
}

void FsInputControlState::Update(float newValue)
{
    // NaN differs even from itself, so unfiltered it would report a change every time.
    newValue = FiniteControlValue(newValue);
    if (newValue != value) {
        value = newValue;
        pressed = newValue >= 0.6f ? 1 : 0;
        changed = 1;
    } else {
        changed = 0;
    }
}
