#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Compiled vertex programs as the device's program memory holds them: the
// word kVertexProgramType | instructions << 16, then four words per
// instruction. The built-in programs carry their number in their first
// instruction (tag 0x42490000 | number, the rest zero): the device runs its
// own program of that number; the instruction count gives the program's
// length in program memory.

// The words of built-in program number (0-20) with that instruction count.
std::vector<std::uint32_t> BuiltInVertexProgramWords(std::uint32_t number, std::uint32_t instructions);
// True, with the number, for the words of a built-in program.
bool BuiltInVertexProgramNumber(const std::uint32_t* words, std::uint32_t wordCount, std::uint32_t& number);

} // namespace platform
