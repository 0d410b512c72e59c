#pragma once

#include "cameras/shots/qsCameraShot.h"
#include "core/containers/FcArray.h"

// One of the director's fixed shot lists: its title, the index of the shot
// last begun from it (by any shot state), its shots, and the seconds the
// list lasts when played through (0 when it ends on an endless shot).
struct qsCameraShotList {
    FcString title;
    s32 current = -1;
    FcArray<qsCameraShot> shots;
    float total_duration = 0.0f;

    // Appends a copy of the shot (the strings shared); false when the list
    // could not grow.
    bool Add(const qsCameraShot& shot);
    // From the shots' durations: a shot of duration exactly 0 restarts the
    // sum, every shot adds its duration.
    void ComputeTotalDuration();
};

// The director's lists, by index.
constexpr u32 kCameraShotListCount = 27;

// Builds the 27 lists (titles, shots, totals) into lists, which must be
// empty. False when memory ran out.
bool BuildCameraShotLists(qsCameraShotList (&lists)[kCameraShotListCount]);
