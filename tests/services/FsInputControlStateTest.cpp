#include "services/input/FsInputControlState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// One control driven through a sequence of values, as the AI driver fills
// its controls; each step shows the state after the write.
TEST(FsInputControlState, UpdateFollowsTheEntryRule)
{
    struct Step {
        float written;
        float value;
        u8 changed;
        u8 pressed;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Step steps[] = {
        {0.7f, 0.7f, 1, 1},
        {0.7f, 0.7f, 0, 1},     // the same value again: no change, still pressed
        {0.6f, 0.6f, 1, 1},     // the press threshold is inclusive
        {0.3f, 0.3f, 1, 0},
        {nan, 0.0f, 1, 0},      // NaN reads as released rather than spreading
        {nan, 0.0f, 0, 0},      // and is a steady value, not a change every frame
        {INFINITY, 1.0f, 1, 1}, // infinities read as full travel
        {-INFINITY, -1.0f, 1, 0},
        {4.0f, 4.0f, 1, 1},     // finite values are kept (the strip-finish brake)
    };
    FsInputControlState state;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.written);
        state.Update(step.written);
        EXPECT_EQ(state.value, step.value);
        EXPECT_EQ(state.changed, step.changed);
        EXPECT_EQ(state.pressed, step.pressed);
    }
}
