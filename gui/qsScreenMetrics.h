#pragma once

#include "core/CoreTypes.h"
#include "graphics/interfaces/qsDisplayMode.h"

// The screen metrics every widget places itself by: the display mode in use
// (its title-safe area), the screen's size and halves, the message box's
// width and the title bar's place. Set once at start-up
// (qiWidget::InitScreenMetrics); until then 640 x 480 with a zero safe area.
struct qsScreenMetrics {
    qsDisplayMode display_mode;
    u32 width = 640;
    u32 height = 480;
    u32 centre_x = 640 / 2;
    u32 centre_y = 480 / 2;
    u32 message_width = 640 / 2;
    u32 title_height = 70;
    u32 title_x = 0;
    u32 title_y = 0;

    // The widgets' shared metrics.
    static qsScreenMetrics& Get();
};
