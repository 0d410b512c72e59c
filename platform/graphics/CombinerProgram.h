#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// A pixel program as the console's graphics processor runs it: up to eight
// general combiner stages and a final combiner, working on a few registers.
//
// Each stage has a colour portion and an alpha portion. A portion reads four
// inputs A, B, C and D, each a register with an input mapping, and computes
// A×B (or the dot product of A and B), C×D (or their dot product) and their
// sum (or a choice between the two by the alpha of R0); each result may be
// written to a register after (x + bias) × scale, clamped to [-1, 1]. Every
// stage reads its inputs before it writes. The final combiner then computes
// the colour A×B + (1 - A)×C + D and the alpha G from unsigned inputs, and
// the output is clamped to [0, 1].
//
// Constants are 32-bit colours on the console: a value given as floats keeps
// only 8 bits per channel (Quantise).
enum class CombinerRegister : std::uint8_t {
    Zero,
    Constant0, Constant1, Constant2, Constant3, Constant4, Constant5, Constant6, Constant7,
    Fog,
    Diffuse,  // the vertex colour
    Specular, // the vertex's second colour
    Texture0, Texture1, Texture2, Texture3,
    R0,       // starts with texture 0's alpha in its alpha, 0 elsewhere
    R1,       // starts at 0
    EF,       // final combiner only: E × F
    SpareSum, // final combiner only: R0 + Specular, clamped to [0, 1]
    Discard,  // as an output: the result is dropped
};

constexpr std::uint32_t kCombinerConstants = 8;
constexpr std::uint32_t kCombinerStages = 8;

enum class InputMapping : std::uint8_t {
    UnsignedIdentity, // max(0, x)
    UnsignedInvert,   // 1 - clamp(x, 0, 1)
    ExpandNormal,     // 2 max(0, x) - 1
    ExpandNegate,     // 1 - 2 max(0, x)
    HalfBiasNormal,   // max(0, x) - 0.5
    HalfBiasNegate,   // 0.5 - max(0, x)
    SignedIdentity,   // x
    SignedNegate,     // -x
};

struct CombinerInput {
    CombinerRegister reg = CombinerRegister::Zero;
    InputMapping mapping = InputMapping::UnsignedIdentity;
    // In a colour portion: the register's alpha in all three channels instead
    // of its colour. In an alpha portion: its alpha instead of its blue.
    bool alpha = true;
};

enum class CombinerScale : std::uint8_t { One, Two, Four, Half };

struct CombinerPortion {
    CombinerInput a, b, c, d;
    CombinerRegister ab_output = CombinerRegister::Discard;
    CombinerRegister cd_output = CombinerRegister::Discard;
    CombinerRegister sum_output = CombinerRegister::Discard;
    bool ab_dot = false;  // colour portion only
    bool cd_dot = false;  // colour portion only
    bool mux = false;     // sum = R0 alpha >= 0.5 ? C×D : A×B
    bool bias = false;    // subtract 0.5 before scaling
    CombinerScale scale = CombinerScale::One;
};

struct CombinerStage {
    CombinerPortion colour;
    CombinerPortion alpha;
};

struct FinalCombiner {
    CombinerInput a, b, c, d, e, f, g;
};

struct CombinerProgram {
    std::uint32_t stage_count = 0;
    CombinerStage stages[kCombinerStages];
    FinalCombiner final_combiner;
    // Default constants, replaced by the device's pixel constants while the
    // program is selected.
    float constants[kCombinerConstants][4] = {};

    // A final combiner that shows R0 (colour and alpha) unchanged.
    static FinalCombiner ShowR0();
};

// A colour channel as the console keeps it: clamped to [0, 1] and rounded to
// the nearest of 256 steps.
float Quantise(float value);

// A stable key of the program's definition, for caching what a backend builds
// from it.
std::uint64_t CombinerProgramKey(const CombinerProgram& program);

// A program as 32-bit words, the form pixel-program resources store:
//   word 0: 0x50430000 | stage count (0 to 8);
//   per stage, colour portion then alpha portion, two words each:
//     inputs A, B, C, D one byte each (low first): register (5 bits) and
//     mapping (3 bits);
//     the four inputs' alpha flags (bits 0-3), outputs AB, CD and sum
//     (5 bits each from bit 4), the AB dot, CD dot, mux and bias flags
//     (bits 19-22) and the scale (bits 23-24);
//   the final combiner: inputs A-D in one word, E-G in the next (bytes as
//   above), their alpha flags in a third (bits 0-6);
//   the eight constants as ARGB words.
std::vector<std::uint32_t> EncodeCombinerProgram(const CombinerProgram& program);
// False, with program untouched, for words that are not such a program
// (length, header, a register or mapping out of range).
bool DecodeCombinerProgram(const std::uint32_t* words, std::uint32_t count, CombinerProgram& program);

} // namespace platform
