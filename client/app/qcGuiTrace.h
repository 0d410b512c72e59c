#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

#include <string>

class qcGUI;
class qiScreen;
class qcMessageWidget;

// The GUI's road on standard output, one line each with the frame number:
// each screen entered, each film started and ended, each message box opened
// (the screen, its dialog state and title) and each GUI sound. A scripted
// pad set hears every line, so that a pad script can wait for one.
class qcGuiTrace {
public:
    // Compares the GUI with what it saw last and prints the changes.
    void Observe(const qcGUI& gui, u64 frame);
    // The lines of one change, without the frame (for the tests).
    static std::string ScreenLine(s32 index);

private:
    void Print(u64 frame, const std::string& text);

    const qiScreen* m_screen = nullptr;
    FcString m_film;
    const qcMessageWidget* m_box = nullptr;
    u32 m_sounds = 0;
};
