#pragma once

#include "client/input/qsControlBinding.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"

// A named controller configuration: the bindings of the twelve configurable
// qcYoke entries that a controller swaps in when the player chooses it.
struct qsControllerConfiguration {
    // Its text key, shown by the options screens.
    FcString name;
    // Throttle and brake both driven by one axis (forward throttle, back
    // brake).
    u8 shared_pedal_axis = 0;
    FcArray<qsControlBinding> bindings;
    // The stick dead zone handed to the device on selection; only the pads
    // of the other maker use it (kNoDeadZone: the device's stays).
    float dead_zone = kNoDeadZone;

    static constexpr float kNoDeadZone = -1.0f;

    // The shared empty configuration (empty name, no bindings): what an
    // index past the last answers.
    static const qsControllerConfiguration& GetEmpty();
};
