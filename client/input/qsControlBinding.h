#pragma once

#include "core/string/FcString.h"
#include "sim/controls/qcYoke.h"

class fcGamepadControlXbox;

// One route from a named control of a controller entry into one entry of a
// player's qcYoke. The same record is the template in the class tables and
// configurations, where the control is always null.
struct qsControlBinding {
    // The device control's name, such as "left-x", "dpad-up", "a".
    FcString control_name;
    // The control that name resolved to on the bound device; not owned;
    // null when the device has none of that name (the binding then does
    // nothing).
    fcGamepadControlXbox* control = nullptr;
    // The qcYoke entry written (qcYoke::Entry).
    u32 target = qcYoke::kEntryCount;

    // A template row of the static tables.
    static qsControlBinding Template(const char* name, u32 target);

    // The shared empty binding: what out-of-range lookups answer (its name
    // is the empty string).
    static const qsControlBinding& GetEmpty();
};
