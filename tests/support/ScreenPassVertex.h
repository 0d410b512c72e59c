#pragma once

#include "platform/graphics/GraphicsTypes.h"

// A screen pass's vertex as the device's tests and probes draw it: the
// position in pixels of the target, then stage 0's coordinates.
struct ScreenPassVertex {
    float x, y, u, v;
};

inline platform::VertexLayout ScreenPassLayout()
{
    platform::VertexLayout layout;
    layout.elements[0] = {0, platform::VertexElementType::Float2, 0};
    layout.elements[1] = {4, platform::VertexElementType::Float2, 8};
    layout.count = 2;
    layout.stride = sizeof(ScreenPassVertex);
    return layout;
}
