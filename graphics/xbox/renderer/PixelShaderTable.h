#pragma once

#include "core/CoreTypes.h"
#include "platform/graphics/CombinerProgram.h"
#include "platform/graphics/GraphicsTypes.h"

// The built-in pixel programs, numbered 1 to 41 (0 is no program), built on
// first use. A program not yet defined answers null.
//
// T0-T3 are the samples of texture stages 0-3, V the vertex colour, c0-c4
// the program constants (8 bits a channel). Every combining step is clamped
// to [-1, 1], the written colour to [0, 1].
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
    // stage 0 (the distortion lies in the lookup).
    static constexpr u32 kWaterRipples = 32;

    static PixelShaderTable& Instance();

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

private:
    PixelShaderTable();

    platform::CombinerProgram m_programs[kEntries];
    bool m_defined[kEntries] = {};
    // By tap count - 1, alpha sampling and signs.
    platform::CombinerProgram m_kernels[platform::kTextureStages][2][16];
};
