#include "platform/graphics/GlShaderSource.h"

#include "platform/graphics/GraphicsTypes.h"

#include <cstdio>

namespace platform {

namespace {

const char* const kVertexHead = R"(#version 330 core
uniform vec4 c[192];
// x, y: the shift in clip units of the screen-space offset plus the half pixel
// by which OpenGL's pixel centres differ; z, w: unused.
uniform vec4 uShift;
// The viewport in pixels: x, y, width, height.
uniform vec4 uViewport;
layout(location = 0) in vec4 v0;
layout(location = 1) in vec4 v1;
layout(location = 2) in vec4 v2;
layout(location = 3) in vec4 v3;
layout(location = 4) in vec4 v4;
layout(location = 5) in vec4 v5;
layout(location = 6) in vec4 v6;
layout(location = 7) in vec4 v7;
layout(location = 8) in vec4 v8;
layout(location = 9) in vec4 v9;
layout(location = 10) in vec4 v10;
layout(location = 11) in vec4 v11;
layout(location = 12) in vec4 v12;
layout(location = 13) in vec4 v13;
layout(location = 14) in vec4 v14;
layout(location = 15) in vec4 v15;
out vec4 vD0;
out vec4 vD1;
out vec4 vT0;
out vec4 vT1;
out vec4 vT2;
out vec4 vT3;
out float vFogDepth;
void main()
{
    vec4 p;
)";

const char* const kVertexTail = R"(
    gl_Position = vec4(p.x + uShift.x * p.w, -p.y + uShift.y * p.w, 2.0 * p.z - p.w, p.w);
    vFogDepth = p.w;
}
)";

// Positions through the matrix of constant group 0 (registers -92 to -89,
// stored transposed), colours and texture coordinates passed on.
const char* const kTransformBody = R"(
    vec4 pos = vec4(v0.xyz, 1.0);
    p = vec4(dot(pos, c[4]), dot(pos, c[5]), dot(pos, c[6]), dot(pos, c[7]));
    vD0 = v2;
    vD1 = v3;
    vT0 = v4;
    vT1 = v5;
    vT2 = v6;
    vT3 = v7;
)";

// Projected textures: positions as above, and on each stage j the position
// through the texture matrix of registers 28 + 4j (stored transposed).
const char* const kProjectorBody = R"(
    vec4 pos = vec4(v0.xyz, 1.0);
    p = vec4(dot(pos, c[4]), dot(pos, c[5]), dot(pos, c[6]), dot(pos, c[7]));
    vD0 = vec4(1.0);
    vD1 = vec4(0.0);
    vT0 = vec4(dot(pos, c[28]), dot(pos, c[29]), dot(pos, c[30]), dot(pos, c[31]));
    vT1 = vec4(dot(pos, c[32]), dot(pos, c[33]), dot(pos, c[34]), dot(pos, c[35]));
    vT2 = vec4(dot(pos, c[36]), dot(pos, c[37]), dot(pos, c[38]), dot(pos, c[39]));
    vT3 = vec4(dot(pos, c[40]), dot(pos, c[41]), dot(pos, c[42]), dot(pos, c[43]));
)";

// The lit model programs. Constant registers by the engine's slots: world
// rows c[15-17], diffuse colour and alpha c[19], light colour term c[20],
// luminous colour c[23], light direction c[24], global colour term c[25],
// texture scroll c[27], morph weights c[44], bones from c[48] (three rows
// each), the fixed (0, 0.5, 1, 2) in c[1]. The light: the colour term
// (a quarter of the light's colour, so four times it) all round, and the
// global term plus one half times the facing of the world-space normal
// towards the light direction.
const char* const kLitHead = R"(
    vec3 pos = v0.xyz;
    vec3 nrm = v1.xyz;
)";

const char* const kSkinBody = R"(
    pos += c[44].x * v10.xyz + c[44].y * v12.xyz + c[44].z * v14.xyz;
    nrm += c[44].x * v11.xyz + c[44].y * v13.xyz + c[44].z * v15.xyz;
    if (v9.x + v9.y > 0.0) {
        int b0 = 48 + 3 * clamp(int(v8.x), 0, 47);
        int b1 = 48 + 3 * clamp(int(v8.y), 0, 47);
        vec4 P = vec4(pos, 1.0);
        vec4 N = vec4(nrm, 0.0);
        pos = v9.x * vec3(dot(c[b0], P), dot(c[b0 + 1], P), dot(c[b0 + 2], P)) +
              v9.y * vec3(dot(c[b1], P), dot(c[b1 + 1], P), dot(c[b1 + 2], P));
        nrm = v9.x * vec3(dot(c[b0], N), dot(c[b0 + 1], N), dot(c[b0 + 2], N)) +
              v9.y * vec3(dot(c[b1], N), dot(c[b1 + 1], N), dot(c[b1 + 2], N));
    }
)";

const char* const kLitTail = R"(
    vec4 wp = vec4(pos, 1.0);
    p = vec4(dot(wp, c[4]), dot(wp, c[5]), dot(wp, c[6]), dot(wp, c[7]));
    vec3 wn = vec3(dot(c[15].xyz, nrm), dot(c[16].xyz, nrm), dot(c[17].xyz, nrm));
    float len = length(wn);
    float facing = len > 0.0 ? max(dot(wn / len, c[24].xyz), 0.0) : 0.0;
    vec3 light = c[20].rgb * 4.0 + (c[25].rgb + c[1].yyy) * facing;
    vD0 = vec4(c[19].rgb * light * VERTEX_COLOUR.rgb + c[23].rgb, c[19].a * VERTEX_COLOUR.a);
    vD0 = clamp(vD0, 0.0, 1.0);
    vD1 = vec4(0.0);
    vT0 = vec4(v4.xy + c[27].xy, 0.0, 1.0);
    vT1 = vec4(v5.xy + c[27].xy, 0.0, 1.0);
    vT2 = vec4(0.0);
    vT3 = vec4(0.0);
)";

// The background: positions as above, then moved to the depth the buffer
// is cleared to (register 28 holds it in the buffer's own steps: 16777215
// for 24 bits, 65535 for 16, else 1); the colour of slot 5 (register 19).
const char* const kBackgroundBody = R"(
    vec4 pos = vec4(v0.xyz, 1.0);
    p = vec4(dot(pos, c[4]), dot(pos, c[5]), dot(pos, c[6]), dot(pos, c[7]));
    float full = c[28].x > 65535.5 ? 16777215.0 : (c[28].x > 1.5 ? 65535.0 : 1.0);
    p.z = p.w * (c[28].x / full);
    vD0 = c[19];
    vD1 = vec4(0.0);
    vT0 = v4;
    vT1 = v5;
    vT2 = vec4(0.0);
    vT3 = vec4(0.0);
)";

// The water grid: (x, z) on the plane of the grid frame (world rows in
// registers 15-17), the eye in register 14, the water colour in 19. Stage 1
// (projected) reads the reflection at the point's place on the screen;
// stage 3 reads the fresnel ramp at the cosine of the view's angle to the
// surface; the second colour carries, for the sun's highlight, eight times
// the difference between the view direction mirrored in the surface and
// the direction toward the sun (register 29), clamped and packed as a
// colour, its world x and z in red and green (beside the ripple map's du
// and dv, which the pixel program adds to them) and y in blue: its length
// squared grows with the angle between the two.
const char* const kWaterGridBody = R"(
    vec4 pos = vec4(v0.x, 0.0, v0.y, 1.0);
    p = vec4(dot(pos, c[4]), dot(pos, c[5]), dot(pos, c[6]), dot(pos, c[7]));
    vec3 wp = vec3(dot(c[15], pos), dot(c[16], pos), dot(c[17], pos));
    // The ripple map's coordinates: rows of slot 2 (registers 8 and 10).
    vec2 ripple = vec2(dot(c[8], pos), dot(c[10], pos));
    vec3 toEye = c[14].xyz - wp;
    float len = length(toEye);
    float cosine = len > 0.0 ? clamp(toEye.y / len, 0.0, 1.0) : 1.0;
    vec3 mirrored = len > 0.0 ? vec3(-toEye.x, toEye.y, -toEye.z) / len : vec3(0.0, 1.0, 0.0);
    vD0 = vec4(c[19].rgb, 1.0);
    vD1 = vec4(0.5 + 0.5 * clamp((mirrored.xzy - c[29].xzy) * 8.0, -1.0, 1.0), 1.0);
    vT0 = vec4(ripple, 0.0, 1.0);
    vT1 = vec4(0.5 * (p.w + p.x), 0.5 * (p.w - p.y), 0.0, p.w);
    vT2 = vec4(0.0);
    vT3 = vec4(cosine, 0.5, 0.0, 1.0);
)";

// Positions in pixels of the render target; four coordinate sets passed on.
const char* const kScreenPassBody = R"(
    p = vec4((v0.x - uViewport.x) / uViewport.z * 2.0 - 1.0,
             1.0 - (v0.y - uViewport.y) / uViewport.w * 2.0, 0.0, 1.0);
    vD0 = vec4(1.0);
    vD1 = vec4(0.0);
    vT0 = v4;
    vT1 = v5;
    vT2 = v6;
    vT3 = v7;
)";

const char* const kFragmentHead = R"(#version 330 core
uniform vec4 pc[8];
uniform sampler2D t0;
uniform sampler2D t1;
uniform sampler2D t2;
uniform sampler2D t3;
// Per stage: the scale of its coordinates (linear textures are addressed in
// texels), whether a texture is bound (1) or not (0) and whether its
// coordinates are projected (1) or not (0).
uniform vec4 uStage[4];
// Per stage the bump matrix (m00, m01, m10, m11) applied to the previous
// stage's signed sample; zero for none.
uniform vec4 uBump[4];
// Per stage whose texture is a region of a larger storage: its origin (xy)
// in the storage's coordinates, and the rectangle (lo.xy, hi.xy) its
// coordinates are clamped to.
uniform vec4 uRegion[4];
uniform vec4 uClamp[4];
// x: alpha comparison (the console's numbers; 0 off), y: reference 0-255.
uniform vec4 uAlphaTest;
// Linear fog: x start, y end, z on (1) or off (0); the colour.
uniform vec4 uFog;
uniform vec4 uFogColour;
in float vFogDepth;
in vec4 vD0;
in vec4 vD1;
in vec4 vT0;
in vec4 vT1;
in vec4 vT2;
in vec4 vT3;
out vec4 oColour;
vec2 StageCoordinates(vec4 t, vec4 stage)
{
    vec2 c = stage.w > 0.5 && abs(t.w) > 1e-6 ? t.xy / t.w : t.xy;
    return c * stage.xy;
}
vec2 BumpOffset(vec4 m, vec4 previous)
{
    return vec2(m.x * previous.x + m.z * previous.y, m.y * previous.x + m.w * previous.y);
}
float FogFactor()
{
    float range = uFog.y - uFog.x;
    // Without a range (start and end equal, as before any are set) nothing
    // is fogged.
    return range > 0.0 ? clamp((uFog.y - vFogDepth) / range, 0.0, 1.0) : 1.0;
}
bool AlphaPasses(float a)
{
    float v = floor(clamp(a, 0.0, 1.0) * 255.0 + 0.5);
    float r = uAlphaTest.y;
    int f = int(uAlphaTest.x);
    if (f == 1) return false;
    if (f == 2) return v < r;
    if (f == 3) return v == r;
    if (f == 4) return v <= r;
    if (f == 5) return v > r;
    if (f == 6) return v != r;
    if (f == 7) return v >= r;
    return true;
}
void main()
{
)";

// Stage j's sample, with the projection and the bump offset when the state
// may have them.
std::string Sample(std::uint32_t j, const PixelProgramState& state)
{
    const std::string n = std::to_string(j);
    std::string coordinates = (state.projected >> j) & 1u ? "StageCoordinates(vT" + n + ", uStage[" + n + "])"
                                                           : "vT" + n + ".xy * uStage[" + n + "].xy";
    if (j > 0 && ((state.bumped >> j) & 1u)) {
        coordinates += " + BumpOffset(uBump[" + n + "], T" + std::to_string(j - 1) + ")";
    }
    if ((state.regions >> j) & (state.inside >> j) & 1u) {
        coordinates = "(" + coordinates + " + uRegion[" + n + "].xy)";
    } else if ((state.regions >> j) & 1u) {
        coordinates = "clamp(" + coordinates + " + uRegion[" + n + "].xy, uClamp[" + n + "].xy, uClamp[" + n + "].zw)";
    }
    return "    vec4 T" + n + " = texture(t" + n + ", " + coordinates + ");\n";
}

const char* const kAlphaTest = R"(
    if (!AlphaPasses(oColour.a)) discard;
)";

const char* const kFog = R"(
    if (uFog.z > 0.5) {
        oColour.rgb = mix(uFogColour.rgb, oColour.rgb, FogFactor());
    }
)";

std::string Tail(const PixelProgramState& state)
{
    std::string out = state.alpha_test ? kAlphaTest : "";
    if (state.fog) {
        out += kFog;
    }
    return out + "}\n";
}

// The texture registers a program reads, bit j for stage j. R0 starts with
// texture 0's alpha, so reading R0's alpha before a stage wrote it reads
// stage 0.
std::uint32_t SampledStageBits(const CombinerProgram& program, const PixelProgramState& state)
{
    std::uint32_t bits = 0;
    bool startAlphaRead = false;
    bool alphaWritten = false;
    auto read = [&](const CombinerInput& input, bool alphaChannel) {
        if (input.reg >= CombinerRegister::Texture0 && input.reg <= CombinerRegister::Texture3) {
            bits |= 1u << (static_cast<std::uint32_t>(input.reg) - static_cast<std::uint32_t>(CombinerRegister::Texture0));
        }
        if (input.reg == CombinerRegister::R0 && alphaChannel && !alphaWritten) {
            startAlphaRead = true;
        }
    };
    auto writes = [](const CombinerPortion& p, CombinerRegister reg) {
        return p.ab_output == reg || p.cd_output == reg || p.sum_output == reg;
    };
    const std::uint32_t stages = program.stage_count < kCombinerStages ? program.stage_count : kCombinerStages;
    for (std::uint32_t i = 0; i < stages; ++i) {
        // Both portions read before either writes.
        for (const CombinerPortion* p : {&program.stages[i].colour, &program.stages[i].alpha}) {
            for (const CombinerInput* input : {&p->a, &p->b, &p->c, &p->d}) {
                read(*input, input->alpha);
            }
            if (p->mux && !alphaWritten) {
                startAlphaRead = true;
            }
        }
        alphaWritten = alphaWritten || writes(program.stages[i].alpha, CombinerRegister::R0);
    }
    // The final combiner takes colours except for its G; EF and the spare
    // sum are read through their parts.
    const FinalCombiner& f = program.final_combiner;
    bool ef = false;
    for (const CombinerInput* input : {&f.a, &f.b, &f.c, &f.d, &f.g}) {
        read(*input, input->alpha || input == &f.g);
        ef = ef || input->reg == CombinerRegister::EF;
    }
    if (ef) {
        read(f.e, f.e.alpha);
        read(f.f, f.f.alpha);
    }
    if (startAlphaRead) {
        bits |= 1u;
    }
    // A sampled stage may be moved by the one before it (bump mapping).
    for (std::uint32_t j = kTextureStages; j-- > 1;) {
        if (((bits >> j) & 1u) && ((state.bumped >> j) & 1u)) {
            bits |= 1u << (j - 1);
        }
    }
    return bits;
}

std::string RegisterName(CombinerRegister reg)
{
    switch (reg) {
    case CombinerRegister::Zero:
    case CombinerRegister::Discard:
        return "vec4(0.0)";
    case CombinerRegister::Constant0:
    case CombinerRegister::Constant1:
    case CombinerRegister::Constant2:
    case CombinerRegister::Constant3:
    case CombinerRegister::Constant4:
    case CombinerRegister::Constant5:
    case CombinerRegister::Constant6:
    case CombinerRegister::Constant7:
        return "pc[" + std::to_string(static_cast<int>(reg) - static_cast<int>(CombinerRegister::Constant0)) + "]";
    case CombinerRegister::Fog:
        return "vec4(uFogColour.rgb, FogFactor())";
    case CombinerRegister::Diffuse:
        return "D0";
    case CombinerRegister::Specular:
        return "D1";
    case CombinerRegister::Texture0:
        return "T0";
    case CombinerRegister::Texture1:
        return "T1";
    case CombinerRegister::Texture2:
        return "T2";
    case CombinerRegister::Texture3:
        return "T3";
    case CombinerRegister::R0:
        return "R0";
    case CombinerRegister::R1:
        return "R1";
    case CombinerRegister::EF:
        return "EF";
    case CombinerRegister::SpareSum:
        return "SS";
    }
    return "vec4(0.0)";
}

// The input read as a vec3 (colour portion) or a float (alpha portion), mapped.
std::string Input(const CombinerInput& input, bool colour)
{
    std::string x = RegisterName(input.reg);
    if (colour) {
        x = input.alpha ? "vec3(" + x + ".a)" : x + ".rgb";
    } else {
        x = input.alpha ? x + ".a" : x + ".b";
    }
    const std::string zero = colour ? "vec3(0.0)" : "0.0";
    const std::string one = colour ? "vec3(1.0)" : "1.0";
    switch (input.mapping) {
    case InputMapping::UnsignedIdentity:
        return "max(" + x + ", " + zero + ")";
    case InputMapping::UnsignedInvert:
        return "(" + one + " - clamp(" + x + ", 0.0, 1.0))";
    case InputMapping::ExpandNormal:
        return "(2.0 * max(" + x + ", " + zero + ") - " + one + ")";
    case InputMapping::ExpandNegate:
        return "(" + one + " - 2.0 * max(" + x + ", " + zero + "))";
    case InputMapping::HalfBiasNormal:
        return "(max(" + x + ", " + zero + ") - 0.5)";
    case InputMapping::HalfBiasNegate:
        return "(0.5 - max(" + x + ", " + zero + "))";
    case InputMapping::SignedIdentity:
        return "(" + x + ")";
    case InputMapping::SignedNegate:
        return "(-" + x + ")";
    }
    return x;
}

bool Writable(CombinerRegister reg)
{
    return reg == CombinerRegister::R0 || reg == CombinerRegister::R1 || reg == CombinerRegister::Diffuse ||
           reg == CombinerRegister::Specular || reg == CombinerRegister::Texture0 ||
           reg == CombinerRegister::Texture1 || reg == CombinerRegister::Texture2 ||
           reg == CombinerRegister::Texture3;
}

std::string Scaled(const std::string& value, const CombinerPortion& p)
{
    std::string x = p.bias ? "(" + value + " - 0.5)" : value;
    switch (p.scale) {
    case CombinerScale::One:
        break;
    case CombinerScale::Two:
        x = "(" + x + " * 2.0)";
        break;
    case CombinerScale::Four:
        x = "(" + x + " * 4.0)";
        break;
    case CombinerScale::Half:
        x = "(" + x + " * 0.5)";
        break;
    }
    return "clamp(" + x + ", -1.0, 1.0)";
}

// One portion of one stage: computes into temporaries named by prefix and
// appends the register writes to writes (made after both portions ran).
void Portion(std::string& out, std::string& writes, const CombinerPortion& p, bool colour, const std::string& prefix)
{
    const char* type = colour ? "vec3" : "float";
    const std::string swizzle = colour ? ".rgb" : ".a";
    std::string ab = colour && p.ab_dot ? "vec3(dot(" + Input(p.a, true) + ", " + Input(p.b, true) + "))"
                                        : Input(p.a, colour) + " * " + Input(p.b, colour);
    std::string cd = colour && p.cd_dot ? "vec3(dot(" + Input(p.c, true) + ", " + Input(p.d, true) + "))"
                                        : Input(p.c, colour) + " * " + Input(p.d, colour);
    out += "        " + std::string(type) + " " + prefix + "ab = " + ab + ";\n";
    out += "        " + std::string(type) + " " + prefix + "cd = " + cd + ";\n";
    if (p.mux) {
        out += "        " + std::string(type) + " " + prefix + "s = R0.a >= 0.5 ? " + prefix + "cd : " + prefix + "ab;\n";
    } else {
        out += "        " + std::string(type) + " " + prefix + "s = " + prefix + "ab + " + prefix + "cd;\n";
    }
    const struct {
        CombinerRegister reg;
        const char* name;
    } outputs[] = {{p.ab_output, "ab"}, {p.cd_output, "cd"}, {p.sum_output, "s"}};
    for (const auto& o : outputs) {
        if (Writable(o.reg)) {
            writes += "        " + RegisterName(o.reg) + swizzle + " = " + Scaled(prefix + o.name, p) + ";\n";
        }
    }
}

} // namespace

bool VertexProgramSource(std::uint32_t number, std::string& source)
{
    // Programs 8 and 9 draw screen passes; the others place positions through
    // constant group 0 (the lighting and skinning programs add their own
    // work to this as the renderer grows).
    if (number > 20) {
        return false;
    }
    source = kVertexHead;
    if (number == 3 || number == 5 || number == 6 || number == 7 || number == 18 || number == 19) {
        const bool coloured = number == 7 || number == 18;
        source += "#define VERTEX_COLOUR ";
        source += coloured ? "v2\n" : "vec4(1.0)\n";
        source += kLitHead;
        if (number == 5) {
            source += kSkinBody;
        }
        source += kLitTail;
        source += "#undef VERTEX_COLOUR\n";
    } else if (number == 10) {
        source += kProjectorBody;
    } else if (number == 15) {
        source += kWaterGridBody;
    } else if (number == 17) {
        source += kBackgroundBody;
    } else {
        source += (number == 8 || number == 9) ? kScreenPassBody : kTransformBody;
    }
    source += kVertexTail;
    if (number == 8 || number == 9) {
        // Screen passes lie on no depth: fog never reaches them.
        const std::string::size_type at = source.find("vFogDepth = p.w;");
        if (at != std::string::npos) {
            source.replace(at, 16, "vFogDepth = 0.0;");
        }
    }
    return true;
}

std::string VertexSourceFromBody(const std::string& body)
{
    return std::string(kVertexHead) + body + kVertexTail;
}

std::uint32_t CombinerSampledStages(const CombinerProgram& program, const PixelProgramState& state)
{
    return SampledStageBits(program, state);
}

std::string CombinerFragmentSource(const CombinerProgram& program, const PixelProgramState& state)
{
    std::string out = kFragmentHead;
    // Only the stages the program reads are sampled: on a software
    // rasteriser each sample is a large part of a pixel's cost.
    const std::uint32_t sampled = SampledStageBits(program, state);
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        const std::string n = std::to_string(s);
        if ((sampled >> s) & 1u) {
            out += Sample(s, state);
        } else {
            out += "    vec4 T" + n + " = vec4(0.0);\n";
        }
    }
    out += "    vec4 D0 = clamp(vD0, 0.0, 1.0);\n";
    out += "    vec4 D1 = clamp(vD1, 0.0, 1.0);\n";
    out += "    vec4 R0 = vec4(0.0, 0.0, 0.0, T0.a);\n";
    out += "    vec4 R1 = vec4(0.0);\n";
    const std::uint32_t stages = program.stage_count < kCombinerStages ? program.stage_count : kCombinerStages;
    for (std::uint32_t i = 0; i < stages; ++i) {
        std::string writes;
        out += "    {\n";
        Portion(out, writes, program.stages[i].colour, true, "c");
        Portion(out, writes, program.stages[i].alpha, false, "a");
        out += writes;
        out += "    }\n";
    }
    const FinalCombiner& f = program.final_combiner;
    auto finalInput = [](const CombinerInput& input, bool colour) {
        // The final combiner takes unsigned inputs only.
        CombinerInput u = input;
        if (u.mapping != InputMapping::UnsignedInvert) {
            u.mapping = InputMapping::UnsignedIdentity;
        }
        std::string x = Input(u, colour);
        return colour ? "clamp(" + x + ", 0.0, 1.0)" : "clamp(" + x + ", 0.0, 1.0)";
    };
    out += "    vec4 SS = vec4(clamp(R0.rgb + D1.rgb, 0.0, 1.0), 0.0);\n";
    out += "    vec4 EF = vec4(" + finalInput(f.e, true) + " * " + finalInput(f.f, true) + ", 0.0);\n";
    out += "    vec3 fa = " + finalInput(f.a, true) + ";\n";
    out += "    oColour.rgb = clamp(fa * " + finalInput(f.b, true) + " + (vec3(1.0) - fa) * " + finalInput(f.c, true) +
           " + " + finalInput(f.d, true) + ", 0.0, 1.0);\n";
    out += "    oColour.a = " + finalInput(f.g, false) + ";\n";
    out += Tail(state);
    return out;
}

std::string FixedFragmentSource(const PixelProgramState& state)
{
    std::string out = kFragmentHead;
    for (std::uint32_t s = 0; s < kTextureStages; ++s) {
        out += Sample(s, state);
    }
    out += "    oColour = clamp(vD0, 0.0, 1.0);\n";
    out += "    if (uStage[0].z > 0.5) oColour *= T0;\n";
    out += "    if (uStage[1].z > 0.5) oColour *= T1;\n";
    out += "    if (uStage[2].z > 0.5) oColour *= T2;\n";
    out += "    if (uStage[3].z > 0.5) oColour *= T3;\n";
    out += Tail(state);
    return out;
}

} // namespace platform
