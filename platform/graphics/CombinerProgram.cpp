/*
 * Turns a CombinerProgram into a 64-bit cache key, into 32-bit words and back. The encoder and the
 * decoder share one bit layout, so a change to InputByte or EncodePortion needs its match in
 * ByteInput or DecodePortion. The key and the encoder cut a stage count above kCombinerStages,
 * while the decoder refuses it. Decoding fills a local program that replaces the caller's only
 * once every check has passed.
 */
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
    // CombinerInput sets alpha to true by default, which would spread R0's alpha over all three
    // colour channels; g keeps that default on purpose.
    f.c.alpha = false;
    f.g.reg = CombinerRegister::R0;
    return f;
}

float Quantise(float value)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    if (value >= 1.0f) {
        return 1.0f;
    }
    // Adding a half before floor rounds to the nearest step: 0.5 gives floor(128.0) = 128, so 128
    // / 255.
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
    // Each field has bits of its own, so inputs that differ in any field mix different values.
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
    // Keeps the loop inside stages[]. Stages past the count stay out of the key, so leftovers in
    // them do not make equal programs look different.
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

namespace {

constexpr std::uint32_t kCombinerWordsTag = 0x50430000u;

std::uint32_t InputByte(const CombinerInput& in)
{
    // The highest register, Discard, is 20 and fits 5 bits. R0 (16) with UnsignedInvert (1) gives
    // 16 | 1 << 5 = 48. The alpha flag travels in a separate word.
    return static_cast<std::uint32_t>(in.reg) | static_cast<std::uint32_t>(in.mapping) << 5;
}

bool ByteInput(std::uint32_t byte, CombinerInput& in)
{
    const std::uint32_t reg = byte & 31;
    // Five bits can also hold 21 to 31, which name no register. The three mapping bits need no
    // such check, as all eight values exist.
    if (reg > static_cast<std::uint32_t>(CombinerRegister::Discard)) {
        return false;
    }
    in.reg = static_cast<CombinerRegister>(reg);
    in.mapping = static_cast<InputMapping>((byte >> 5) & 7);
    return true;
}

bool Register(std::uint32_t value, CombinerRegister& reg)
{
    if (value > static_cast<std::uint32_t>(CombinerRegister::Discard)) {
        return false;
    }
    reg = static_cast<CombinerRegister>(value);
    return true;
}

void EncodePortion(std::vector<std::uint32_t>& out, const CombinerPortion& p)
{
    out.push_back(InputByte(p.a) | InputByte(p.b) << 8 | InputByte(p.c) << 16 | InputByte(p.d) << 24);
    out.push_back(static_cast<std::uint32_t>(p.a.alpha) | static_cast<std::uint32_t>(p.b.alpha) << 1 |
                  static_cast<std::uint32_t>(p.c.alpha) << 2 | static_cast<std::uint32_t>(p.d.alpha) << 3 |
                  static_cast<std::uint32_t>(p.ab_output) << 4 | static_cast<std::uint32_t>(p.cd_output) << 9 |
                  static_cast<std::uint32_t>(p.sum_output) << 14 | static_cast<std::uint32_t>(p.ab_dot) << 19 |
                  static_cast<std::uint32_t>(p.cd_dot) << 20 | static_cast<std::uint32_t>(p.mux) << 21 |
                  static_cast<std::uint32_t>(p.bias) << 22 | static_cast<std::uint32_t>(p.scale) << 23);
}

// Reads two words, so the caller must have checked the length. On failure p may already be partly
// filled.
bool DecodePortion(const std::uint32_t* w, CombinerPortion& p)
{
    CombinerInput* inputs[4] = {&p.a, &p.b, &p.c, &p.d};
    // Byte k of the first word and bit k of the second belong to the same input.
    for (std::uint32_t k = 0; k < 4; ++k) {
        if (!ByteInput((w[0] >> (8 * k)) & 0xFF, *inputs[k])) {
            return false;
        }
        inputs[k]->alpha = ((w[1] >> k) & 1) != 0;
    }
    if (!Register((w[1] >> 4) & 31, p.ab_output) || !Register((w[1] >> 9) & 31, p.cd_output) ||
        !Register((w[1] >> 14) & 31, p.sum_output)) {
        return false;
    }
    p.ab_dot = ((w[1] >> 19) & 1) != 0;
    p.cd_dot = ((w[1] >> 20) & 1) != 0;
    p.mux = ((w[1] >> 21) & 1) != 0;
    p.bias = ((w[1] >> 22) & 1) != 0;
    p.scale = static_cast<CombinerScale>((w[1] >> 23) & 3);
    return true;
}

std::uint32_t ConstantWord(const float c[4])
{
    // Quantise gives k / 255, and multiplying back can land just below k; the added half makes the
    // truncating cast return k.
    auto channel = [](float v) { return static_cast<std::uint32_t>(Quantise(v) * 255.0f + 0.5f); };
    // The array is in R, G, B, A order and the word is ARGB: opaque red {1, 0, 0, 1} becomes
    // 0xFFFF0000.
    return channel(c[3]) << 24 | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

} // namespace

std::vector<std::uint32_t> EncodeCombinerProgram(const CombinerProgram& program)
{
    const std::uint32_t stages = program.stage_count < kCombinerStages ? program.stage_count : kCombinerStages;
    std::vector<std::uint32_t> out;
    out.push_back(kCombinerWordsTag | stages);
    for (std::uint32_t i = 0; i < stages; ++i) {
        EncodePortion(out, program.stages[i].colour);
        EncodePortion(out, program.stages[i].alpha);
    }
    const FinalCombiner& f = program.final_combiner;
    out.push_back(InputByte(f.a) | InputByte(f.b) << 8 | InputByte(f.c) << 16 | InputByte(f.d) << 24);
    out.push_back(InputByte(f.e) | InputByte(f.f) << 8 | InputByte(f.g) << 16);
    std::uint32_t flags = 0;
    std::uint32_t bit = 0;
    for (const CombinerInput* in : {&f.a, &f.b, &f.c, &f.d, &f.e, &f.f, &f.g}) {
        flags |= static_cast<std::uint32_t>(in->alpha) << bit++;
    }
    out.push_back(flags);
    for (const auto& c : program.constants) {
        out.push_back(ConstantWord(c));
    }
    return out;
}

bool DecodeCombinerProgram(const std::uint32_t* words, std::uint32_t count, CombinerProgram& program)
{
    if (words == nullptr || count < 1 || (words[0] & 0xFFFF0000u) != kCombinerWordsTag) {
        return false;
    }
    const std::uint32_t stages = words[0] & 0xFFFFu;
    // The stage count is tested first, which bounds the product. One stage needs 1 + 4 + 3 + 8 =
    // 16 words, and eight stages need 44.
    if (stages > kCombinerStages || count != 1 + 4 * stages + 3 + kCombinerConstants) {
        return false;
    }
    CombinerProgram p;
    p.stage_count = stages;
    const std::uint32_t* w = words + 1;
    for (std::uint32_t i = 0; i < stages; ++i, w += 4) {
        if (!DecodePortion(w, p.stages[i].colour) || !DecodePortion(w + 2, p.stages[i].alpha)) {
            return false;
        }
    }
    FinalCombiner& f = p.final_combiner;
    CombinerInput* inputs[7] = {&f.a, &f.b, &f.c, &f.d, &f.e, &f.f, &f.g};
    for (std::uint32_t k = 0; k < 7; ++k) {
        // Inputs A to D lie in w[0] and E to G in w[1]: F, with k = 5, is bits 8 to 15 of w[1].
        const std::uint32_t byte = (w[k / 4] >> (8 * (k % 4))) & 0xFF;
        if (!ByteInput(byte, *inputs[k])) {
            return false;
        }
        inputs[k]->alpha = ((w[2] >> k) & 1) != 0;
    }
    w += 3;
    for (std::uint32_t i = 0; i < kCombinerConstants; ++i) {
        const std::uint32_t c = w[i];
        p.constants[i][0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
        p.constants[i][1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
        p.constants[i][2] = static_cast<float>(c & 0xFF) / 255.0f;
        p.constants[i][3] = static_cast<float>(c >> 24) / 255.0f;
    }
    program = p;
    return true;
}

} // namespace platform
