#pragma once

#include "graphics/camera/FsViewport.h"

// One entry of a view record's flare-slot table (twelve bytes on the
// console).
struct fsViewSlot {
    void* first = nullptr;
    u32 second = 0;
    u32 third = 0;
};

// The post-processing state of one recently drawn view, found by its
// viewport: the metered luminance levels, faded at the adaptation rate and at
// half of it, the view's exposures (read by the render list), the render
// list's previous view-projection, and the view's lens-flare slots (base
// slot 0, 128, 256 or 384 and a table of 128 made when the device opens).
struct fsViewRecord {
    static constexpr u32 kSlots = 128;
    // The levels of a record given to a new view.
    static constexpr float kStartLow = 0.0f;
    static constexpr float kStartHigh = 1.0f;
    static constexpr float kStartMean = 0.5f;

    FsViewport viewport;
    // The device's frame_count at the last lookup.
    u32 last_frame = 0;
    float low_level = 0.0f;
    float high_level = 0.0f;
    float mean_level = 0.0f;
    float slow_low_level = 0.0f;
    float slow_high_level = 0.0f;
    float slow_mean_level = 0.0f;
    float exposure = 0.0f;
    float sky_exposure = 0.0f;
    float previous_view_projection[16] = {};
    u32 base_slot = 0;
    fsViewSlot* slots = nullptr;

    // Zeroes everything from the viewport to the previous view-projection
    // (the device does this when it opens).
    void Reset();
};

inline void fsViewRecord::Reset()
{
    viewport = FsViewport{0, 0, 0, 0, 0.0f, 0.0f, 0.0f};
    last_frame = 0;
    low_level = high_level = mean_level = 0.0f;
    slow_low_level = slow_high_level = slow_mean_level = 0.0f;
    exposure = sky_exposure = 0.0f;
    for (float& m : previous_view_projection) {
        m = 0.0f;
    }
}
