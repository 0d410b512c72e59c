// Pad scripts that follow the program: a wait for a trace line.
#include "platform/input/ScriptedPadCalls.h"

#include <gtest/gtest.h>

#include <string>

// A pad script that waits for trace lines: its updates count from the one
// after the line, and a text must end where a word ends.
TEST(ScriptedPadWaitTest, UpdatesCountFromTheTraceLineWaitedFor)
{
    platform::ScriptedPadCalls pads;
    std::string error;
    ASSERT_TRUE(pads.Parse("0 insert 0\nwait screen 2\n1 state 0 a=255\n", error)) << error;
    ASSERT_FALSE(pads.Parse("wait\n", error));
    ASSERT_TRUE(pads.Init());
    std::uint32_t inserted = 0;
    std::uint32_t removed = 0;
    auto pressed = [&] {
        platform::PadState state;
        const platform::PadHandle handle = pads.Open(0);
        const bool read = pads.GetState(handle, state);
        pads.Close(handle);
        return read && state.analog[0] != 0;
    };
    pads.GetChanges(inserted, removed);  // update 0: the pad
    EXPECT_EQ(inserted, 1u);
    for (int i = 0; i < 5; ++i) {
        pads.GetChanges(inserted, removed);
    }
    platform::ScriptedPadCalls::ReportTraceLine("gui 40 screen 25");  // not "screen 2"
    pads.GetChanges(inserted, removed);
    pads.GetChanges(inserted, removed);
    EXPECT_FALSE(pressed());
    platform::ScriptedPadCalls::ReportTraceLine("gui 41 screen 2");
    pads.GetChanges(inserted, removed);  // the update after the line
    EXPECT_FALSE(pressed());
    pads.GetChanges(inserted, removed);  // one more: the press
    EXPECT_TRUE(pressed());
    pads.Shutdown();
}
