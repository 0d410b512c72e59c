#include "platform/graphics/CombinerProgram.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace platform {

FinalCombiner CombinerProgram::ShowR0()
{
    // A×B + (1 - A)×C + D with A = 0, C = R0: the colour of R0; G its alpha.
    FinalCombiner f;
    f.c.reg = CombinerRegister::R0;
    f.c.alpha = false;
    f.g.reg = CombinerRegister::R0;
    return f;
}

float Quantise(float value)
{
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    if (value >= 1.0f) {
        return 1.0f;
    }
    return std::floor(value * 255.0f + 0.5f) / 255.0f;
}

namespace {

void Mix(std::uint64_t& hash, std::uint64_t value)
{
    hash ^= value;
    hash *= 0x100000001B3ull;
}

void MixInput(std::uint64_t& hash, const CombinerInput& input)
{
    Mix(hash, static_cast<std::uint64_t>(input.reg) | static_cast<std::uint64_t>(input.mapping) << 8 |
                  static_cast<std::uint64_t>(input.alpha) << 16);
}

void MixPortion(std::uint64_t& hash, const CombinerPortion& p)
{
    MixInput(hash, p.a);
    MixInput(hash, p.b);
    MixInput(hash, p.c);
    MixInput(hash, p.d);
    Mix(hash, static_cast<std::uint64_t>(p.ab_output) | static_cast<std::uint64_t>(p.cd_output) << 8 |
                  static_cast<std::uint64_t>(p.sum_output) << 16 | static_cast<std::uint64_t>(p.ab_dot) << 24 |
                  static_cast<std::uint64_t>(p.cd_dot) << 25 | static_cast<std::uint64_t>(p.mux) << 26 |
                  static_cast<std::uint64_t>(p.bias) << 27 | static_cast<std::uint64_t>(p.scale) << 28);
}

} // namespace

std::uint64_t CombinerProgramKey(const CombinerProgram& program)
{
    // FNV-1a over the definition, field by field (constants are uniforms and
    // take no part).
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const std::uint32_t stages = program.stage_count < kCombinerStages ? program.stage_count : kCombinerStages;
    Mix(hash, stages);
    for (std::uint32_t i = 0; i < stages; ++i) {
        MixPortion(hash, program.stages[i].colour);
        MixPortion(hash, program.stages[i].alpha);
    }
    const FinalCombiner& f = program.final_combiner;
    for (const CombinerInput* input : {&f.a, &f.b, &f.c, &f.d, &f.e, &f.f, &f.g}) {
        MixInput(hash, *input);
    }
    return hash;
}

} // namespace platform
