#pragma once

#include "graphics/camera/FsViewport.h"

// One entry of a view record's flare-slot table.
struct fsViewSlot {
    void* first = nullptr;
    u32 second = 0;
    u32 third = 0;
};

// The post-processing state of one view, found by its viewport: a copy of
// the viewport at its head, the view's exposure state (filled by the
// post-processing of the frame), the base slot number of its flares
// (0, 128, 256, 384), the table of its 128 flare slots (made when the device
// opens) and three words of state at its end.
struct fsViewRecord {
    static constexpr u32 kSlots = 128;

    FsViewport viewport;
    u32 state[25] = {};
    u32 base_slot = 0;
    fsViewSlot* slots = nullptr;
    u32 tail[3] = {};
};
