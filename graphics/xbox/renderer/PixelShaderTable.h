#pragma once

#include "core/CoreTypes.h"
#include "platform/graphics/CombinerProgram.h"
#include "platform/graphics/GraphicsTypes.h"

// The built-in pixel programs, numbered 1 to 41 (0 is no program), built on
// first use. A number outside the table answers null.
//
// T0-T3 are the samples of texture stages 0-3, V the vertex colour, c0-c4
// the program constants (8 bits a channel). Every combining step is clamped
// to [-1, 1], the written colour to [0, 1].
//
// The surface programs come in pairs: the first of a pair serves passes that
// write all four channels, where the back buffer's alpha is the glow mask
// (0: no glow), the second passes that keep that alpha (the pixel shader
// swaps the first for the second there), where alpha is the opacity:
//
//   opaque  kept  colour                          alpha (opaque / kept)
//    1      24    V                               0 / V.a
//    2      25    T0                              0 / T0.a
//    3      26    T0 V                            0 / T0.a V.a
//    4       5    T1 V + T0 c0      (shine)       0 / T1.a V.a
//    6       7    T1 V + T0 c0 T1.a (gloss)       0 / T1.a V.a
//    8       9    2 T0 T1 V         (detail)      0 / T1.a V.a
//   10      11    (T1 + T0 c0) V    (lit shine)   0 / T1.a V.a
//   20      27    T0 V                            T0.a / V.a
//   21      28    T0 T1 V           (light map)   T0.a / V.a
//   22      29    V                               T0.a / V.a (29 is 24)
//   23      30    T0 V + T1 c0      (emissive)    T0.a / V.a
//
// For programs 4 to 11 the pixel shader binds stage 0 mirrored. Programs 20
// to 23 glow where their texture's alpha says. c0 is white until a shader
// sets it. The others without a constant below:
//   14  T0 c0, alpha T0.a c0.a (a tinted copy)
//   17  (T0 + T1 + T2) V, alpha V.a (a flare: glow, streak and star)
//   33  T0 T1, alpha T0.a T1.a
//   34  T0 V + T1, alpha T0.a V.a
//   38  colour 0, alpha T0.a V.a; 39 colour 0, alpha V.a (glow-mask writers,
//       nothing without alpha writes)
class PixelShaderTable {
public:
    static constexpr u32 kEntries = 42;
    // Colour T0, alpha 0.
    static constexpr u32 kCopy = 2;
    // Colour 0, alpha T0 + T1 of two luminance images.
    static constexpr u32 kStreakSum = 12;
    // The final composite of a view (see the device's PostProcess).
    static constexpr u32 kComposite = 13;
    // (s0 c0 T0 + s1 c1 T1) + (s2 c2 T2 + s3 c3 T3), colour and alpha alike,
    // each bracket clamped; the signs are those of GetFilterKernel.
    static constexpr u32 kFilterKernel = 15;
    // 77/255 R + 150/255 G + 28/255 B of T0 in every channel, alpha 1.
    // Projected textures: the tint of constant 0 with the summed alpha of
    // stages 0 and 1 (two projectors at most), or of all four stages.
    static constexpr u32 kProjectorsFew = 16;
    static constexpr u32 kProjectorsMany = 37;
    static constexpr u32 kLuminance = 18;
    // 253/255 x (T1 c0 + min(1, 4 T0 T0.alpha) c1), alpha clamp(4 T0.alpha - 2).
    static constexpr u32 kGlow = 19;
    // The vertex colour as it is.
    static constexpr u32 kDiffuse = 24;
    // Colour and alpha of T0.
    static constexpr u32 kVignetteCopy = 25;
    // Texture stage 0 times the vertex colour, colour and alpha.
    static constexpr u32 kTextureTimesDiffuse = 26;
    // A glowing surface: colour T0 x V, alpha (its glow mask) T0.alpha x
    // c0.alpha, the brightness the glow pixel shader sets.
    static constexpr u32 kGlowSurface = 31;
    // Colour T0 + T1, alpha T1.alpha x V.alpha.
    static constexpr u32 kWaterDrop = 35;
    // The look of in-game screens, alpha 1.
    static constexpr u32 kTvLook = 36;
    // c0 T0 + (1 - c0) T1, alpha T0.alpha.
    static constexpr u32 kSpeedBlurMix = 41;
    // Calm water: the reflection of stage 1 over the water colour c2 by
    // the fresnel ramp of stage 3, plus the sun's highlight (from the
    // mirrored view's distance to the sun that the second vertex colour
    // packs, tinted by c1);
    // alpha from c3's opacity to 1 by the same ramp.
    static constexpr u32 kWaterFlat = 40;
    // Rippled water: the same, its stage 1 read through the bump map of
    // stage 0 (the distortion lies in the lookup), and the highlight's
    // difference tilted by stage 0's slope times c4 before its length is
    // taken.
    static constexpr u32 kWaterRipples = 32;

    // The surface programs of the table above.
    static constexpr u32 kDiffuseOpaque = 1;
    static constexpr u32 kTextureTimesDiffuseOpaque = 3;
    static constexpr u32 kShineOpaque = 4;
    static constexpr u32 kShine = 5;
    static constexpr u32 kGlossOpaque = 6;
    static constexpr u32 kGloss = 7;
    static constexpr u32 kDetailOpaque = 8;
    static constexpr u32 kDetail = 9;
    static constexpr u32 kLitShineOpaque = 10;
    static constexpr u32 kLitShine = 11;
    static constexpr u32 kTintedCopy = 14;
    static constexpr u32 kFlare = 17;
    static constexpr u32 kGlowingTexture = 20;
    static constexpr u32 kGlowingLightMapped = 21;
    static constexpr u32 kGlowingDiffuse = 22;
    static constexpr u32 kGlowingEmissive = 23;
    static constexpr u32 kTexture = 27;
    static constexpr u32 kLightMapped = 28;
    static constexpr u32 kDiffuseAgain = 29;
    static constexpr u32 kEmissive = 30;
    static constexpr u32 kModulate = 33;
    static constexpr u32 kAddedLayer = 34;
    static constexpr u32 kMaskTextured = 38;
    static constexpr u32 kMaskDiffuse = 39;

    static PixelShaderTable& GetPixelProgramTable();

    const platform::CombinerProgram* Get(u32 index) const;
    // Selects the entry through the state cache; false when it has no program.
    bool Select(u32 index) const;

    // Program 15 with the taps whose bit is set in negativeTaps (bit j for
    // stage j) subtracted instead of added; with sampleAlpha every texture
    // input of the colour reads its stage's alpha. With fewer than four taps
    // the stages from tapCount on are not read at all (as if they weighed
    // 0), so that they cost no samples.
    const platform::CombinerProgram* GetFilterKernel(u32 negativeTaps, bool sampleAlpha,
                                                     u32 tapCount = platform::kTextureStages) const;
    // Program 13, or without its speed-blur step for a view whose speed
    // blur is 0 at 8 bits (split screen's views): that step then keeps the
    // colour as it is, to the bit, and leaving it out saves the feedback's
    // sample at every pixel.
    const platform::CombinerProgram* GetComposite(bool speedBlur) const;

private:
    PixelShaderTable();

    platform::CombinerProgram m_programs[kEntries];
    bool m_defined[kEntries] = {};
    // By tap count - 1, alpha sampling and signs.
    platform::CombinerProgram m_kernels[platform::kTextureStages][2][16];
    platform::CombinerProgram m_compositeWithoutSpeedBlur;
};
