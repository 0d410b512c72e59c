#pragma once

#include <cstdint>
#include <string>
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

// Our instruction set for programs of our own (custom vertex programs), four
// words an instruction:
//   word 0: opcode (bits 0-7), destination file (8-11), destination index
//           (12-19), write mask x y z w (20-23; 0 writes all four);
//   words 1-3: sources 0-2: file (bits 0-3), index (4-11), swizzle (12-19),
//           negate (bit 20).
// The swizzle's two-bit fields, x first, pick the component read for x, y,
// z and w (0 x, 1 y, 2 z, 3 w): 0xE4 reads .xyzw as it stands, 0 .xxxx.
// Files: 1 temporaries r0-r11, 2 inputs v0-v15, 3 constants c0-c191 (the
// console's registers -96 to 95), 4 outputs (destination only): 0 the
// position, 1-2 the colours, 3-6 the texture coordinates 0-3.
// Opcodes: 0 nop, 1 mov, 2 add, 3 mul, 4 mad (s0 × s1 + s2), 5 dp3, 6 dp4,
// 7 min, 8 max, 9 rcp and 10 rsq (of s0.x, in every component), 11 slt,
// 12 sge (1 where s0 < s1, or >=, else 0).
enum VertexOpcode : std::uint32_t {
    OpNop, OpMov, OpAdd, OpMul, OpMad, OpDp3, OpDp4, OpMin, OpMax, OpRcp, OpRsq, OpSlt, OpSge,
};
enum VertexFile : std::uint32_t { FileNone, FileTemp, FileInput, FileConstant, FileOutput };

std::uint32_t VertexInstructionWord(std::uint32_t opcode, std::uint32_t file, std::uint32_t index,
                                    std::uint32_t mask = 0);
constexpr std::uint32_t kSwizzleIdentity = 0xE4;
std::uint32_t VertexSourceWord(std::uint32_t file, std::uint32_t index, std::uint32_t swizzle = kSwizzleIdentity,
                               bool negate = false);

// The body of GLSL (after the shared head) of a program of our instruction
// set: words as the program memory holds them (type word first). False, with
// the reason, for words outside the set.
bool TranslateVertexProgram(const std::uint32_t* words, std::uint32_t wordCount, std::string& body,
                            std::string& error);

} // namespace platform
