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

// The combiner program as a fragment shader. It samples only the stages the
// program reads and those before them, whose samples may move the next
// stage's coordinates (CombinerSampledStages, bit j for stage j); without
// alphaTest it has no alpha comparison, for draws with the test off.
std::string CombinerFragmentSource(const CombinerProgram& program, bool alphaTest = true);
std::uint32_t CombinerSampledStages(const CombinerProgram& program);

// Without a pixel program: each stage with a texture multiplies the colour
// (starting at the vertex colour) by its texel, as the default stage states.
std::string FixedFragmentSource();

} // namespace platform
