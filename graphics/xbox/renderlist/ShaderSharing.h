#pragma once

#include "core/CoreTypes.h"

#include <vector>

class fiModelXbox;
class fiShaderXbox;

// Makes the surfaces of a list's models share equivalent shaders, so that
// the opaque pipeline applies a shader once for a run of surfaces. Also
// marks water surfaces and hands each surface's scroll speeds to its shader.
class ShaderSharing {
public:
    static constexpr u32 kMaxShaders = 4096;

    void ShareModel(fiModelXbox* model);
    u32 GetSharedCount() const { return static_cast<u32>(m_table.size()); }

    // Both plain single-pass shaders with equal blending, culling, groups,
    // scroll speeds, vertex shader and pixel shader values.
    static bool AreEquivalent(fiShaderXbox* a, fiShaderXbox* b);

private:
    std::vector<fiShaderXbox*> m_table;
};
