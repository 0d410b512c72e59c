#pragma once

#include "platform/graphics/CombinerProgram.h"

#include <cstdint>
#include <string>

namespace platform {

// GLSL (version 3.30 core) of the device's programs.
//
// Vertex programs read inputs v0-v7 and the constant registers c[0-191], and
// give clip coordinates in the console's convention (y up, depth 0 to 1),
// which a shared ending turns into OpenGL's: y turned over so that rows run
// from the top as on the console, depth to -1..1, and the screen-space offset
// applied. Pixel programs get the colours vD0, vD1 and the coordinates vT0-vT3.

// The vertex program of that number; false for a number without one.
bool VertexProgramSource(std::uint32_t number, std::string& source);

// A vertex program of our own instruction set: the shared head and ending
// around a translated body (see VertexProgramWords.h).
std::string VertexSourceFromBody(const std::string& body);

// The draw state a pixel program is built for: what it leaves out is work
// a software rasteriser would otherwise do for every pixel. The defaults
// build the program for any state.
struct PixelProgramState {
    bool alpha_test = true;
    bool fog = true;
    std::uint8_t projected = 0xF; // bit j: stage j's coordinates may be projected
    std::uint8_t bumped = 0xE;    // bit j: stage j may move by stage j - 1's sample
    std::uint8_t regions = 0;     // bit j: stage j's texture is a region of a larger storage
    // bit j: stage j's coordinates never leave its region's edge texels'
    // centres, so the clamp to them is left out of the program.
    std::uint8_t inside = 0;

    // One number per state, for keying built programs.
    std::uint32_t Key() const
    {
        return (alpha_test ? 1u : 0u) | (fog ? 2u : 0u) | static_cast<std::uint32_t>(projected & 0xF) << 2 |
               static_cast<std::uint32_t>(bumped & 0xE) << 6 | static_cast<std::uint32_t>(regions & 0xF) << 10 |
               static_cast<std::uint32_t>(inside & regions & 0xF) << 14;
    }
};

// The combiner program as a fragment shader. It samples only the stages the
// program reads and those whose samples move a read stage's coordinates
// (CombinerSampledStages, bit j for stage j).
std::string CombinerFragmentSource(const CombinerProgram& program, const PixelProgramState& state = {});
std::uint32_t CombinerSampledStages(const CombinerProgram& program, const PixelProgramState& state = {});

// Without a pixel program: each stage with a texture multiplies the colour
// (starting at the vertex colour) by its texel, as the default stage states.
std::string FixedFragmentSource(const PixelProgramState& state = {});

} // namespace platform
