#pragma once

#include "core/CoreTypes.h"

#include <string>
#include <vector>

// Profiling markers of the render passes. Markers nest; when a trace is
// attached, each begin is recorded as its text indented by its depth, so a
// test can read the order in which one frame ran its passes.
class RenderMarkers {
public:
    static void Begin(u32 colour, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void End();
    // Null detaches; the trace is the caller's.
    static void Attach(std::vector<std::string>* trace);
};
