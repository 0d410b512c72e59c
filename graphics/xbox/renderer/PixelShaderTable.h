#pragma once

#include "core/CoreTypes.h"
#include "platform/graphics/CombinerProgram.h"

// The built-in pixel programs, numbered 1 to 41 (0 is no program), built on
// first use. A program not yet defined answers null.
class PixelShaderTable {
public:
    static constexpr u32 kEntries = 42;
    // The vertex colour as it is.
    static constexpr u32 kDiffuse = 24;
    // Texture stage 0 times the vertex colour, colour and alpha.
    static constexpr u32 kTextureTimesDiffuse = 26;

    static PixelShaderTable& Instance();

    const platform::CombinerProgram* Get(u32 index) const;
    // Selects the entry through the state cache; false when it has no program.
    bool Select(u32 index) const;

private:
    PixelShaderTable();

    platform::CombinerProgram m_programs[kEntries];
    bool m_defined[kEntries] = {};
};
