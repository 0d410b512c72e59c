#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "graphics/interfaces/qsDisplayMode.h"

// The display modes of an adapter, in the platform's order.
using qsDisplayModeArray = FcArray<qsDisplayMode>;

// One graphics adapter: its description and its usable display modes. A copy
// shares the name and copies the modes (capacity = count).
struct qsAdapterInfo {
    FcString name;
    qsDisplayModeArray modes;
};

// The mode the application picks among the adapter's modes of width 640 and
// 32 bits per pixel: each scores +1 for widescreen, +1 for progressive, -1
// for field-rendered and +1 for 60 Hz, and the first with the highest score
// wins. False (out unchanged) when no mode qualifies.
bool ChooseDisplayMode(const qsAdapterInfo& adapter, qsDisplayMode& out);
