#pragma once

#include "core/CoreTypes.h"

class qcTapeMenuWidget;

// The tape position a menu returns to: its selected entry (from the left),
// scroll and cursor row.
struct qsTapeMemory {
    u32 index = 0;
    float scroll = 0.0f;
    u32 cursor = 0;

    void Save(const qcTapeMenuWidget& tape);
    void Restore(qcTapeMenuWidget& tape) const;
};
