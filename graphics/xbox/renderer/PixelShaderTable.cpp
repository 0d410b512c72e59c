#include "graphics/xbox/renderer/PixelShaderTable.h"

#include "graphics/xbox/renderer/RenderStateCache.h"

using platform::CombinerInput;
using platform::CombinerProgram;
using platform::CombinerRegister;
using platform::CombinerScale;
using platform::InputMapping;

namespace {

using Reg = CombinerRegister;

// A register's colour (alpha false) or its alpha.
CombinerInput In(Reg reg, bool alpha, InputMapping mapping = InputMapping::UnsignedIdentity)
{
    CombinerInput input;
    input.reg = reg;
    input.alpha = alpha;
    input.mapping = mapping;
    return input;
}

CombinerInput Colour(Reg reg, InputMapping mapping = InputMapping::UnsignedIdentity)
{
    return In(reg, false, mapping);
}

CombinerInput Alpha(Reg reg, InputMapping mapping = InputMapping::UnsignedIdentity)
{
    return In(reg, true, mapping);
}

// The register's blue, which an alpha portion reads as the channel of a
// luminance image or of a constant with equal channels.
CombinerInput Blue(Reg reg)
{
    return In(reg, false);
}

// Zero inverted: 1.
CombinerInput One()
{
    return In(Reg::Zero, false, InputMapping::UnsignedInvert);
}

void SetConstant(CombinerProgram& p, u32 index, float r, float g, float b, float a)
{
    p.constants[index][0] = r;
    p.constants[index][1] = g;
    p.constants[index][2] = b;
    p.constants[index][3] = a;
}

// R0 = A x B in colour and alpha, shown as it is.
CombinerProgram Product(Reg a, Reg b)
{
    CombinerProgram p;
    p.stage_count = 1;
    p.stages[0].colour.a = Colour(a);
    p.stages[0].colour.b = Colour(b);
    p.stages[0].colour.ab_output = Reg::R0;
    p.stages[0].alpha.a = Alpha(a);
    p.stages[0].alpha.b = Alpha(b);
    p.stages[0].alpha.ab_output = Reg::R0;
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

CombinerProgram GlowSurface()
{
    CombinerProgram p = Product(Reg::Texture0, Reg::Diffuse);
    p.stages[0].alpha.b = Alpha(Reg::Constant0);
    return p;
}

CombinerProgram Diffuse()
{
    CombinerProgram p = Product(Reg::Diffuse, Reg::Zero);
    p.stages[0].colour.b = One();
    p.stages[0].alpha.b = One();
    return p;
}

// The final combiner alone: colour C, alpha G.
CombinerProgram Show(CombinerInput colour, CombinerInput alpha)
{
    CombinerProgram p;
    p.final_combiner.c = colour;
    p.final_combiner.g = alpha;
    return p;
}

// Water: the reflection of stage 1 over the water colour (constant 2) by
// the fresnel share that stage 3's ramp gives for the view's angle, plus the
// sun's highlight, tinted by the sun colour (constant 1): the second vertex
// colour is the scaled difference between the mirrored view and the
// direction toward the sun (its world x and z in red and green, y in blue),
// and (1 - its length squared)^4 is a small soft disc about the sun's
// reflection. On rippled water the ripple's slope (stage 0's signed du and
// dv, along world x and z) times constant 4 tilts that difference first, so
// that the highlight breaks up with the waves as the reflection does.
// Opacity runs from constant 3's alpha looking straight down to 1 where
// the water mirrors everything.
CombinerProgram Water(bool ripples)
{
    CombinerProgram p;
    const u32 first = ripples ? 1 : 0;
    p.stage_count = first + 5;
    const CombinerInput difference = Colour(Reg::Specular, InputMapping::ExpandNormal);
    if (ripples) {
        p.stages[0].colour.a = difference;
        p.stages[0].colour.b = One();
        p.stages[0].colour.c = Colour(Reg::Texture0, InputMapping::SignedIdentity);
        p.stages[0].colour.d = Colour(Reg::Constant4);
        p.stages[0].colour.sum_output = Reg::R0;
    }
    const CombinerInput tilted = ripples ? Colour(Reg::R0, InputMapping::SignedIdentity) : difference;
    p.stages[first].colour.a = tilted;
    p.stages[first].colour.b = tilted;
    p.stages[first].colour.ab_dot = true;
    p.stages[first].colour.ab_output = Reg::R0;
    p.stages[0].alpha.a = Alpha(Reg::Texture3);
    p.stages[0].alpha.b = Alpha(Reg::Constant3, InputMapping::UnsignedInvert);
    p.stages[0].alpha.c = Alpha(Reg::Constant3);
    p.stages[0].alpha.d = One();
    p.stages[0].alpha.sum_output = Reg::R1;
    p.stages[first + 1].colour.a = Colour(Reg::R0, InputMapping::UnsignedInvert);
    p.stages[first + 1].colour.b = One();
    p.stages[first + 1].colour.ab_output = Reg::R0;
    for (u32 i = first + 2; i < first + 4; ++i) {
        p.stages[i].colour.a = Colour(Reg::R0);
        p.stages[i].colour.b = Colour(Reg::R0);
        p.stages[i].colour.ab_output = Reg::R0;
    }
    p.stages[first + 4].colour.a = Colour(Reg::R0);
    p.stages[first + 4].colour.b = Colour(Reg::Constant1);
    p.stages[first + 4].colour.ab_output = Reg::R0;
    p.stages[first + 4].colour.scale = CombinerScale::Two;
    p.final_combiner.a = Colour(Reg::Texture3);
    p.final_combiner.b = Colour(Reg::Texture1);
    p.final_combiner.c = Colour(Reg::Constant2);
    p.final_combiner.d = Colour(Reg::R0);
    p.final_combiner.g = Alpha(Reg::R1);
    return p;
}

// Colour constant 0, alpha the sum of the alphas of the first stages.
CombinerProgram Projectors(bool four)
{
    CombinerProgram p;
    p.stage_count = four ? 2 : 1;
    p.stages[0].alpha.a = Alpha(Reg::Texture0);
    p.stages[0].alpha.b = One();
    p.stages[0].alpha.c = Alpha(Reg::Texture1);
    p.stages[0].alpha.d = One();
    p.stages[0].alpha.sum_output = Reg::R0;
    if (four) {
        p.stages[1].alpha.a = Alpha(Reg::Texture2);
        p.stages[1].alpha.b = One();
        p.stages[1].alpha.c = Alpha(Reg::Texture3);
        p.stages[1].alpha.d = One();
        p.stages[1].alpha.sum_output = Reg::R1;
        p.stages[2].alpha.a = Alpha(Reg::R0);
        p.stages[2].alpha.b = One();
        p.stages[2].alpha.c = Alpha(Reg::R1);
        p.stages[2].alpha.d = One();
        p.stages[2].alpha.sum_output = Reg::R0;
        p.stage_count = 3;
    }
    p.final_combiner.c = Colour(Reg::Constant0);
    p.final_combiner.g = Alpha(Reg::R0);
    return p;
}

CombinerProgram StreakSum()
{
    CombinerProgram p;
    p.stage_count = 1;
    p.stages[0].alpha.a = Blue(Reg::Texture0);
    p.stages[0].alpha.b = One();
    p.stages[0].alpha.c = Blue(Reg::Texture1);
    p.stages[0].alpha.d = One();
    p.stages[0].alpha.sum_output = Reg::R0;
    p.final_combiner.c = In(Reg::Zero, false);
    p.final_combiner.g = Alpha(Reg::R0);
    return p;
}

constexpr float kRedWeight = 77.0f / 255.0f;
constexpr float kGreenWeight = 150.0f / 255.0f;
constexpr float kBlueWeight = 28.0f / 255.0f;

CombinerProgram Luminance()
{
    CombinerProgram p;
    p.stage_count = 1;
    p.stages[0].colour.a = Colour(Reg::Texture0);
    p.stages[0].colour.b = Colour(Reg::Constant0);
    p.stages[0].colour.ab_dot = true;
    p.stages[0].colour.ab_output = Reg::R0;
    p.final_combiner.c = Colour(Reg::R0);
    p.final_combiner.g = One();
    SetConstant(p, 0, kRedWeight, kGreenWeight, kBlueWeight, 0.0f);
    return p;
}

CombinerProgram Glow()
{
    CombinerProgram p;
    p.stage_count = 3;
    // R0 = min(1, 4 T0 T0.alpha); its alpha (T0.alpha - 0.5) x 4.
    p.stages[0].colour.a = Colour(Reg::Texture0);
    p.stages[0].colour.b = Alpha(Reg::Texture0);
    p.stages[0].colour.ab_output = Reg::R0;
    p.stages[0].colour.scale = CombinerScale::Four;
    p.stages[0].alpha.a = Alpha(Reg::Texture0);
    p.stages[0].alpha.b = One();
    p.stages[0].alpha.ab_output = Reg::R0;
    p.stages[0].alpha.bias = true;
    p.stages[0].alpha.scale = CombinerScale::Four;
    // R0 = T1 c0 + R0 c1.
    p.stages[1].colour.a = Colour(Reg::Texture1);
    p.stages[1].colour.b = Colour(Reg::Constant0);
    p.stages[1].colour.c = Colour(Reg::R0);
    p.stages[1].colour.d = Colour(Reg::Constant1);
    p.stages[1].colour.sum_output = Reg::R0;
    // R0 = R0 x 253/255.
    p.stages[2].colour.a = Colour(Reg::R0);
    p.stages[2].colour.b = Colour(Reg::Constant2);
    p.stages[2].colour.ab_output = Reg::R0;
    p.final_combiner = CombinerProgram::ShowR0();
    const float fade = 253.0f / 255.0f;
    SetConstant(p, 2, fade, fade, fade, fade);
    return p;
}

CombinerProgram TvLook()
{
    CombinerProgram p;
    p.stage_count = 4;
    // q = T0 + T0 (1 - T0) = 1 - (1 - T0)^2.
    p.stages[0].colour.a = Colour(Reg::Texture0);
    p.stages[0].colour.b = One();
    p.stages[0].colour.c = Colour(Reg::Texture0);
    p.stages[0].colour.d = Colour(Reg::Texture0, InputMapping::UnsignedInvert);
    p.stages[0].colour.sum_output = Reg::R0;
    // R1 = luma(q) in every channel.
    p.stages[1].colour.a = Colour(Reg::R0);
    p.stages[1].colour.b = Colour(Reg::Constant0);
    p.stages[1].colour.ab_dot = true;
    p.stages[1].colour.ab_output = Reg::R1;
    // R1 = luma(q) x the screen's tint.
    p.stages[2].colour.a = Colour(Reg::R1);
    p.stages[2].colour.b = Colour(Reg::Constant1);
    p.stages[2].colour.ab_output = Reg::R1;
    // R0 = q x 128/255 + R1 x 127/255.
    p.stages[3].colour.a = Colour(Reg::R0);
    p.stages[3].colour.b = Colour(Reg::Constant2);
    p.stages[3].colour.c = Colour(Reg::R1);
    p.stages[3].colour.d = Colour(Reg::Constant3);
    p.stages[3].colour.sum_output = Reg::R0;
    p.final_combiner.c = Colour(Reg::R0);
    p.final_combiner.g = One();
    SetConstant(p, 0, kRedWeight, kGreenWeight, kBlueWeight, 0.0f);
    SetConstant(p, 1, 128.0f / 255.0f, 0.6f, 1.0f, 0.0f);
    SetConstant(p, 2, 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 0.0f);
    SetConstant(p, 3, 127.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f, 0.0f);
    return p;
}

CombinerProgram WaterDrop()
{
    CombinerProgram p;
    p.stage_count = 1;
    p.stages[0].alpha.a = Alpha(Reg::Texture1);
    p.stages[0].alpha.b = Alpha(Reg::Diffuse);
    p.stages[0].alpha.ab_output = Reg::R0;
    p.final_combiner.c = Colour(Reg::Texture0);
    p.final_combiner.d = Colour(Reg::Texture1);
    p.final_combiner.g = Alpha(Reg::R0);
    return p;
}

CombinerProgram SpeedBlurMix()
{
    CombinerProgram p;
    p.final_combiner.a = Colour(Reg::Constant0);
    p.final_combiner.b = Colour(Reg::Texture0);
    p.final_combiner.c = Colour(Reg::Texture1);
    p.final_combiner.g = Alpha(Reg::Texture0);
    return p;
}

CombinerProgram Composite()
{
    CombinerProgram p;
    p.stage_count = 4;
    // C = T0 (1 - defocus) + T2 defocus; a = speed_blur x the vignette mask.
    p.stages[0].colour.a = Colour(Reg::Texture0);
    p.stages[0].colour.b = Colour(Reg::Constant1, InputMapping::UnsignedInvert);
    p.stages[0].colour.c = Colour(Reg::Texture2);
    p.stages[0].colour.d = Colour(Reg::Constant1);
    p.stages[0].colour.sum_output = Reg::R0;
    p.stages[0].alpha.a = Blue(Reg::Constant0);
    p.stages[0].alpha.b = Alpha(Reg::Texture2);
    p.stages[0].alpha.ab_output = Reg::R1;
    // C = C (1 - a) + T1 a: the speed-blur feedback.
    p.stages[1].colour.a = Colour(Reg::R0);
    p.stages[1].colour.b = Alpha(Reg::R1, InputMapping::UnsignedInvert);
    p.stages[1].colour.c = Colour(Reg::Texture1);
    p.stages[1].colour.d = Alpha(Reg::R1);
    p.stages[1].colour.sum_output = Reg::R0;
    // C = 2 (C x exposure / 2 + glare x the streaks).
    p.stages[2].colour.a = Colour(Reg::R0);
    p.stages[2].colour.b = Colour(Reg::Constant2);
    p.stages[2].colour.c = Alpha(Reg::Texture3);
    p.stages[2].colour.d = Colour(Reg::Constant3);
    p.stages[2].colour.sum_output = Reg::R0;
    p.stages[2].colour.scale = CombinerScale::Two;
    // C = C + the glow.
    p.stages[3].colour.a = Colour(Reg::R0);
    p.stages[3].colour.b = One();
    p.stages[3].colour.c = Colour(Reg::Texture3);
    p.stages[3].colour.d = One();
    p.stages[3].colour.sum_output = Reg::R0;
    // Written: C + g x T2, alpha 0.
    p.final_combiner.c = Colour(Reg::R0);
    p.final_combiner.d = Colour(Reg::EF);
    p.final_combiner.e = Colour(Reg::Constant4);
    p.final_combiner.f = Colour(Reg::Texture2);
    p.final_combiner.g = In(Reg::Zero, true);
    return p;
}

// The composite without its second step: with the speed blur (c0) at 0 that
// step's weight a is 0, and C (1 - 0) + T1 0 is C.
CombinerProgram CompositeWithoutSpeedBlur()
{
    CombinerProgram p = Composite();
    p.stages[0].alpha = CombinerProgram{}.stages[0].alpha;
    p.stages[1] = p.stages[2];
    p.stages[2] = p.stages[3];
    p.stages[3] = CombinerProgram{}.stages[3];
    p.stage_count = 3;
    return p;
}

// Zero's alpha: 0.
CombinerInput Nothing()
{
    return In(Reg::Zero, true);
}

// Stage s's colour portion: a x b + c x d into out (with a scale).
void ColourSum(CombinerProgram& p, u32 s, CombinerInput a, CombinerInput b, CombinerInput c, CombinerInput d,
               Reg out, CombinerScale scale = CombinerScale::One)
{
    platform::CombinerPortion& colour = p.stages[s].colour;
    colour.a = a;
    colour.b = b;
    colour.c = c;
    colour.d = d;
    colour.sum_output = out;
    colour.scale = scale;
    p.stage_count = s + 1 > p.stage_count ? s + 1 : p.stage_count;
}

// Stage s's alpha portion: a x b into R0's alpha.
void AlphaProduct(CombinerProgram& p, u32 s, CombinerInput a, CombinerInput b)
{
    p.stages[s].alpha.a = a;
    p.stages[s].alpha.b = b;
    p.stages[s].alpha.ab_output = Reg::R0;
    p.stage_count = s + 1 > p.stage_count ? s + 1 : p.stage_count;
}

// R0 shown: its colour, and its alpha when the program writes one (else 0,
// no glow in the back buffer's mask).
void ShowColour(CombinerProgram& p, bool alpha)
{
    p.final_combiner = CombinerProgram::ShowR0();
    if (!alpha) {
        p.final_combiner.g = Nothing();
    }
}

// R0 = R0 x V in colour (the step after a colour sum).
void TimesDiffuse(CombinerProgram& p, u32 s)
{
    ColourSum(p, s, Colour(Reg::R0), Colour(Reg::Diffuse), Colour(Reg::Zero), Colour(Reg::Zero), Reg::R0);
}

// The programs with two textures over a surface. Stage 0 holds what the
// pixel shader binds mirrored (a shine or detail picture), stage 1 the
// surface's own texture; with opacity the alpha is T1.alpha x V.alpha.
CombinerProgram Shine(bool opacity)
{
    // T1 V + T0 c0.
    CombinerProgram p;
    ColourSum(p, 0, Colour(Reg::Texture1), Colour(Reg::Diffuse), Colour(Reg::Texture0), Colour(Reg::Constant0),
              Reg::R0);
    AlphaProduct(p, 0, Alpha(Reg::Texture1), Alpha(Reg::Diffuse));
    ShowColour(p, opacity);
    SetConstant(p, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    return p;
}

CombinerProgram Gloss(bool opacity)
{
    // T1 V + T0 c0 T1.alpha: the shine where the texture's alpha allows it.
    CombinerProgram p;
    p.stages[0].colour.a = Colour(Reg::Texture0);
    p.stages[0].colour.b = Colour(Reg::Constant0);
    p.stages[0].colour.ab_output = Reg::R1;
    AlphaProduct(p, 0, Alpha(Reg::Texture1), Alpha(Reg::Diffuse));
    ColourSum(p, 1, Colour(Reg::Texture1), Colour(Reg::Diffuse), Colour(Reg::R1), Alpha(Reg::Texture1), Reg::R0);
    ShowColour(p, opacity);
    SetConstant(p, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    return p;
}

CombinerProgram Detail(bool opacity)
{
    // 2 T0 T1, clamped, then x V: mid grey in the detail keeps the texture.
    CombinerProgram p;
    ColourSum(p, 0, Colour(Reg::Texture0), Colour(Reg::Texture1), Colour(Reg::Zero), Colour(Reg::Zero), Reg::R0,
              CombinerScale::Two);
    AlphaProduct(p, 0, Alpha(Reg::Texture1), Alpha(Reg::Diffuse));
    TimesDiffuse(p, 1);
    ShowColour(p, opacity);
    return p;
}

CombinerProgram LitShine(bool opacity)
{
    // (T1 + T0 c0) V: the shine lit with the surface.
    CombinerProgram p;
    ColourSum(p, 0, Colour(Reg::Texture1), One(), Colour(Reg::Texture0), Colour(Reg::Constant0), Reg::R0);
    AlphaProduct(p, 0, Alpha(Reg::Texture1), Alpha(Reg::Diffuse));
    TimesDiffuse(p, 1);
    ShowColour(p, opacity);
    SetConstant(p, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    return p;
}

// The glow family: the colour of an ordinary surface program; the alpha
// either T0's (the texture's alpha as the back buffer's glow mask) or V's
// (the opacity when blended).
CombinerProgram Glowing(CombinerProgram p, bool mask)
{
    AlphaProduct(p, 0, mask ? Alpha(Reg::Texture0) : Alpha(Reg::Diffuse), One());
    p.final_combiner.g = Alpha(Reg::R0);
    return p;
}

CombinerProgram TextureTimesDiffuse()
{
    CombinerProgram p;
    ColourSum(p, 0, Colour(Reg::Texture0), Colour(Reg::Diffuse), Colour(Reg::Zero), Colour(Reg::Zero), Reg::R0);
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

CombinerProgram LightMapped()
{
    // T0 T1 V: a light map on stage 1 over the texture of stage 0.
    CombinerProgram p;
    ColourSum(p, 0, Colour(Reg::Texture0), Colour(Reg::Texture1), Colour(Reg::Zero), Colour(Reg::Zero), Reg::R0);
    TimesDiffuse(p, 1);
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

CombinerProgram Emissive()
{
    // T0 V + T1 c0: stage 1's lights added, tinted by constant 0.
    CombinerProgram p;
    ColourSum(p, 0, Colour(Reg::Texture0), Colour(Reg::Diffuse), Colour(Reg::Texture1), Colour(Reg::Constant0),
              Reg::R0);
    p.final_combiner = CombinerProgram::ShowR0();
    SetConstant(p, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    return p;
}

CombinerProgram Flare()
{
    // (T0 + T1 + T2) V, each sum clamped; alpha V.alpha.
    CombinerProgram p;
    ColourSum(p, 0, Colour(Reg::Texture0), One(), Colour(Reg::Texture1), One(), Reg::R0);
    AlphaProduct(p, 0, Alpha(Reg::Diffuse), One());
    ColourSum(p, 1, Colour(Reg::R0), One(), Colour(Reg::Texture2), One(), Reg::R0);
    TimesDiffuse(p, 2);
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

CombinerProgram AddedLayer()
{
    // T0 V + T1, alpha T0.alpha x V.alpha.
    CombinerProgram p;
    ColourSum(p, 0, Colour(Reg::Texture0), Colour(Reg::Diffuse), Colour(Reg::Texture1), One(), Reg::R0);
    AlphaProduct(p, 0, Alpha(Reg::Texture0), Alpha(Reg::Diffuse));
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

CombinerProgram MaskOnly(bool textured)
{
    // Colour 0; alpha T0.alpha x V.alpha, or V.alpha.
    CombinerProgram p;
    AlphaProduct(p, 0, textured ? Alpha(Reg::Texture0) : One(), Alpha(Reg::Diffuse));
    p.final_combiner.c = In(Reg::Zero, false);
    p.final_combiner.g = Alpha(Reg::R0);
    return p;
}

CombinerProgram FilterKernel(u32 negativeTaps, bool sampleAlpha, u32 tapCount = platform::kTextureStages)
{
    CombinerProgram p;
    p.stage_count = 3;
    const Reg textures[4] = {Reg::Texture0, Reg::Texture1, Reg::Texture2, Reg::Texture3};
    const Reg weights[4] = {Reg::Constant0, Reg::Constant1, Reg::Constant2, Reg::Constant3};
    auto weight = [&](u32 tap, bool alpha) {
        const InputMapping sign =
            (negativeTaps >> tap) & 1u ? InputMapping::SignedNegate : InputMapping::SignedIdentity;
        return In(weights[tap], alpha, sign);
    };
    // Stage 0 the first pair into R0, stage 1 the second into R1.
    for (u32 pair = 0; pair < 2; ++pair) {
        platform::CombinerStage& stage = p.stages[pair];
        const u32 t0 = pair * 2;
        const u32 t1 = t0 + 1;
        stage.colour.a = In(textures[t0], sampleAlpha);
        stage.colour.b = weight(t0, false);
        stage.colour.c = In(textures[t1], sampleAlpha);
        stage.colour.d = weight(t1, false);
        stage.colour.sum_output = pair == 0 ? Reg::R0 : Reg::R1;
        stage.alpha.a = Alpha(textures[t0]);
        stage.alpha.b = weight(t0, true);
        stage.alpha.c = Alpha(textures[t1]);
        stage.alpha.d = weight(t1, true);
        stage.alpha.sum_output = pair == 0 ? Reg::R0 : Reg::R1;
        // A tap past the count reads nothing: 0 x 0 in place of 0 x T.
        if (t0 >= tapCount) {
            stage.colour.a = stage.colour.b = stage.alpha.a = stage.alpha.b = CombinerInput{};
        }
        if (t1 >= tapCount) {
            stage.colour.c = stage.colour.d = stage.alpha.c = stage.alpha.d = CombinerInput{};
        }
    }
    // R0 = R0 + R1, signed.
    platform::CombinerStage& sum = p.stages[2];
    sum.colour.a = Colour(Reg::R0, InputMapping::SignedIdentity);
    sum.colour.b = One();
    sum.colour.c = Colour(Reg::R1, InputMapping::SignedIdentity);
    sum.colour.d = One();
    sum.colour.sum_output = Reg::R0;
    sum.alpha.a = Alpha(Reg::R0, InputMapping::SignedIdentity);
    sum.alpha.b = One();
    sum.alpha.c = Alpha(Reg::R1, InputMapping::SignedIdentity);
    sum.alpha.d = One();
    sum.alpha.sum_output = Reg::R0;
    p.final_combiner = CombinerProgram::ShowR0();
    return p;
}

} // namespace

PixelShaderTable& PixelShaderTable::GetPixelProgramTable()
{
    static PixelShaderTable s_table;
    return s_table;
}

PixelShaderTable::PixelShaderTable()
{
    const struct {
        u32 index;
        CombinerProgram program;
    } entries[] = {
        {kCopy, Show(Colour(Reg::Texture0), In(Reg::Zero, true))},
        {kStreakSum, StreakSum()},
        {kComposite, Composite()},
        {kFilterKernel, FilterKernel(0, false)},
        {kProjectorsFew, Projectors(false)},
        {kProjectorsMany, Projectors(true)},
        {kLuminance, Luminance()},
        {kGlow, Glow()},
        {kDiffuse, Diffuse()},
        {kVignetteCopy, Show(Colour(Reg::Texture0), Alpha(Reg::Texture0))},
        {kTextureTimesDiffuse, Product(Reg::Texture0, Reg::Diffuse)},
        {kGlowSurface, GlowSurface()},
        {kWaterDrop, WaterDrop()},
        {kTvLook, TvLook()},
        {kSpeedBlurMix, SpeedBlurMix()},
        {kDiffuseOpaque, Show(Colour(Reg::Diffuse), Nothing())},
        {kTextureTimesDiffuseOpaque, [] {
             CombinerProgram p = Product(Reg::Texture0, Reg::Diffuse);
             p.final_combiner.g = Nothing();
             return p;
         }()},
        {kShineOpaque, Shine(false)},
        {kShine, Shine(true)},
        {kGlossOpaque, Gloss(false)},
        {kGloss, Gloss(true)},
        {kDetailOpaque, Detail(false)},
        {kDetail, Detail(true)},
        {kLitShineOpaque, LitShine(false)},
        {kLitShine, LitShine(true)},
        {kTintedCopy, [] {
             CombinerProgram p = Product(Reg::Texture0, Reg::Constant0);
             SetConstant(p, 0, 1.0f, 1.0f, 1.0f, 1.0f);
             return p;
         }()},
        {kFlare, Flare()},
        {kGlowingTexture, Glowing(TextureTimesDiffuse(), true)},
        {kGlowingLightMapped, Glowing(LightMapped(), true)},
        {kGlowingDiffuse, Glowing(Show(Colour(Reg::Diffuse), Nothing()), true)},
        {kGlowingEmissive, Glowing(Emissive(), true)},
        {kTexture, Glowing(TextureTimesDiffuse(), false)},
        {kLightMapped, Glowing(LightMapped(), false)},
        {kDiffuseAgain, Diffuse()},
        {kEmissive, Glowing(Emissive(), false)},
        {kModulate, Product(Reg::Texture0, Reg::Texture1)},
        {kAddedLayer, AddedLayer()},
        {kMaskTextured, MaskOnly(true)},
        {kMaskDiffuse, MaskOnly(false)},
        {kWaterFlat, Water(false)},
        {kWaterRipples, Water(true)},
    };
    for (const auto& entry : entries) {
        m_programs[entry.index] = entry.program;
        m_defined[entry.index] = true;
    }
    m_compositeWithoutSpeedBlur = CompositeWithoutSpeedBlur();
    for (u32 taps = 1; taps <= platform::kTextureStages; ++taps) {
        for (u32 alpha = 0; alpha < 2; ++alpha) {
            for (u32 signs = 0; signs < 16; ++signs) {
                m_kernels[taps - 1][alpha][signs] = FilterKernel(signs, alpha != 0, taps);
            }
        }
    }
}

const CombinerProgram* PixelShaderTable::Get(u32 index) const
{
    // One definition serves both entries: selecting one after the other
    // sends nothing.
    if (index == kDiffuseAgain) {
        index = kDiffuse;
    }
    return index < kEntries && m_defined[index] ? &m_programs[index] : nullptr;
}

bool PixelShaderTable::Select(u32 index) const
{
    const CombinerProgram* program = Get(index);
    if (program == nullptr) {
        return false;
    }
    RenderStateCache::Instance().SetPixelProgram(program);
    return true;
}

const CombinerProgram* PixelShaderTable::GetComposite(bool speedBlur) const
{
    return speedBlur ? &m_programs[kComposite] : &m_compositeWithoutSpeedBlur;
}

const CombinerProgram* PixelShaderTable::GetFilterKernel(u32 negativeTaps, bool sampleAlpha, u32 tapCount) const
{
    const u32 taps = tapCount == 0 ? 1 : (tapCount < platform::kTextureStages ? tapCount : platform::kTextureStages);
    if (negativeTaps == 0 && !sampleAlpha && taps == platform::kTextureStages) {
        return &m_programs[kFilterKernel];
    }
    // Signs of taps past the count do not matter.
    return &m_kernels[taps - 1][sampleAlpha ? 1 : 0][negativeTaps & ((1u << taps) - 1u)];
}
