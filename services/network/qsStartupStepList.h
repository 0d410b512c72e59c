#pragma once

#include "core/CoreTypes.h"

// One named step of a start-up: its start action, an optional stop action
// and whether the start-up fails without it.
struct qsStartupStep {
    bool (*start)(void* owner) = nullptr;
    // Null when the step has nothing to undo.
    void (*stop)(void* owner) = nullptr;
    const char* name = "";
    bool required = false;
};

// A start-up: the steps run in order on their owner. Used by programs and
// devices that start in stages (the stand-alone server, the system-link
// client device).
struct qsStartupStepList {
    void* owner = nullptr;
    u32 count = 0;
    const qsStartupStep* steps = nullptr;
};

// Starts the steps in order. A failing optional step is passed over; at a
// failing required step the start-up ends, the steps before it are stopped
// from the last to the first (every one with a stop action, whether it
// started or not) and the answer is false. True when every required step
// started.
bool RunStartupSteps(const qsStartupStepList& list);

// The owner's shut-down: every stop action that exists, last step first.
void StopStartupSteps(const qsStartupStepList& list);
