/*
 * Starts steps in order and stops them in reverse, with one helper for both a failed start and the
 * shut-down.
 */
#include "services/network/qsStartupStepList.h"

namespace {

// Stops steps [0, end) from the last to the first.
void StopBefore(const qsStartupStepList& list, u32 end)
{
    // Tested before the decrement: k goes from end - 1 to 0, and end = 0 stops nothing.
    for (u32 k = end; k-- > 0;) {
        if (list.steps[k].stop != nullptr) {
            list.steps[k].stop(list.owner);
        }
    }
}

} // namespace

bool RunStartupSteps(const qsStartupStepList& list)
{
    for (u32 i = 0; i < list.count; ++i) {
        const qsStartupStep& step = list.steps[i];
        const bool started = step.start == nullptr || step.start(list.owner);
        if (!started && step.required) {
            // Step i itself is not stopped, so whatever its failed start left is its own to undo.
            StopBefore(list, i);
            return false;
        }
    }
    return true;
}

void StopStartupSteps(const qsStartupStepList& list)
{
    StopBefore(list, list.count);
}
