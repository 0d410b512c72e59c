/*
 * Tracks marker nesting in one global depth, counted even without a trace, and appends the
 * indented text of each marker begun to the attached trace.
 */
#include "graphics/xbox/renderlist/RenderMarkers.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::vector<std::string>* g_trace = nullptr;
u32 g_depth = 0;

} // namespace

void RenderMarkers::Begin(u32, const char* format, ...)
{
    ++g_depth;
    if (g_trace == nullptr) {
        return;
    }
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_trace->push_back(std::string(2 * (g_depth - 1), ' ') + text);
}

void RenderMarkers::End()
{
    // Attach zeroes the depth, so a marker left open across it ends here at 0 and must not wrap.
    if (g_depth > 0) {
        --g_depth;
    }
}

void RenderMarkers::Attach(std::vector<std::string>* trace)
{
    g_trace = trace;
    g_depth = 0;
}
