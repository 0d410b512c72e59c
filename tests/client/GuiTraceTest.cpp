// The GUI trace's lines that a script driving the game from outside waits
// on: a screen entered, and the end of its fade-in, once per entry.
#include "client/app/qcGuiTrace.h"
#include "gui/qcGUI.h"

#include <gtest/gtest.h>

#include <string>

TEST(GuiTrace, TellsOnceWhenEachEntryOfAScreenTakesInput)
{
    qcGUI gui;
    ASSERT_NE(gui.screens[qcGUI::kScreenMainMenu], nullptr);
    qcGuiTrace trace;
    struct sFrame {
        u32 screen;
        u32 transition;
    };
    // Entered, faded in over two frames, shown for two, faded out and in
    // again (the same screen shown anew), then another screen shown at once.
    const sFrame frames[] = {
        {qcGUI::kScreenMainMenu, qcGUI::kFadingIn}, {qcGUI::kScreenMainMenu, qcGUI::kFadingIn},
        {qcGUI::kScreenMainMenu, qcGUI::kShown},    {qcGUI::kScreenMainMenu, qcGUI::kShown},
        {qcGUI::kScreenMainMenu, qcGUI::kFadingOut}, {qcGUI::kScreenMainMenu, qcGUI::kFadingIn},
        {qcGUI::kScreenMainMenu, qcGUI::kShown},    {qcGUI::kScreenGallery, qcGUI::kShown},
    };
    testing::internal::CaptureStdout();
    u64 number = 0;
    for (const sFrame& frame : frames) {
        gui.current_screen = gui.screens[frame.screen];
        gui.transition = frame.transition;
        trace.Observe(gui, number++);
    }
    const std::string lines = testing::internal::GetCapturedStdout();
    gui.current_screen = nullptr;
    EXPECT_EQ(lines, "gui 0 screen 1\ngui 2 shown 1\ngui 6 shown 1\ngui 7 screen 19\ngui 7 shown 19\n");
}
