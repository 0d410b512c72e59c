#pragma once

#include "core/CoreTypes.h"

struct qsBoardScreen;

// Where the controller prompt box goes: two thirds of the safe area wide,
// one line for the title and one per wrapped line of the message, centred
// on the display.
struct qsPromptBox {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float title_y = 0.0f;       // the title's top, centred on the box
    float first_line_y = 0.0f;  // the first message line's top

    // lines: the wrapped lines (0 when the message is shown unwrapped).
    static qsPromptBox Make(const qsBoardScreen& screen, u32 lines, float lineHeight);
};
