// The end of 3D and the composite on a uniform card, headless on the
// software renderer: every image of the chain holds the bytes that the
// 8-bit weights and constants give.
#include "GraphicsTestSupport.h"

#include "graphics/interfaces/FsPostProcessSettings.h"

#include <cmath>
#include <vector>

namespace {

using Tap = fcGraphicsDeviceXbox::sTap;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A weight or constant as the programs hold it: 8 bits.
float Q(float v)
{
    return std::floor(Clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f) / 255.0f;
}

// A value stored in an 8-bit image.
float Stored(float v)
{
    return std::floor(Clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f) / 255.0f;
}

// The tap kernel over a uniform image of value x (up to four taps, all
// positive): each pair clamped, then their sum.
float Kernel(float x, const Tap* taps, u32 n)
{
    float pairs[2] = {0.0f, 0.0f};
    for (u32 j = 0; j < n; ++j) {
        pairs[j / 2] += Q(taps[j].weight) * x;
    }
    return Stored(Clamp(pairs[0], -1.0f, 1.0f) + Clamp(pairs[1], -1.0f, 1.0f));
}

struct Pixel {
    float c[4]; // r, g, b, a

    static Pixel FromArgb(u32 argb)
    {
        return Pixel{{static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                      static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f}};
    }
    u32 Byte(u32 channel) const { return static_cast<u32>(std::floor(c[channel] * 255.0f + 0.5f)); }
};

Pixel Filter(const Pixel& p, const Tap* taps, u32 n)
{
    Pixel out;
    for (u32 k = 0; k < 4; ++k) {
        out.c[k] = Kernel(p.c[k], taps, n);
    }
    return out;
}

// What each image of the chain holds for a uniform scene, the first frame
// after the device opened (last frame's feedback and glow are zero, and no
// vignette was loaded).
struct Chain {
    Pixel half, quarter, blurred, glow_source, glow, glow_blur, streak, composite;
    float metering;

    Chain(u32 scene, const FsPostProcessSettings& s)
    {
        const Pixel in = Pixel::FromArgb(scene);
        half = Filter(in, fcGraphicsDeviceXbox::kPair, 2);
        quarter = Filter(half, fcGraphicsDeviceXbox::kHorizontal, 4);
        blurred = Filter(quarter, fcGraphicsDeviceXbox::kBox, 4);
        blurred = Filter(blurred, fcGraphicsDeviceXbox::kVertical, 4);
        blurred = Filter(blurred, fcGraphicsDeviceXbox::kHorizontal, 4);
        blurred.c[3] = 0.0f; // the vignette mask, none loaded
        // The glow pass of a first frame: no trail (k = 1).
        for (u32 k = 0; k < 3; ++k) {
            const float bright = Clamp(4.0f * quarter.c[k] * quarter.c[3], -1.0f, 1.0f);
            glow_source.c[k] = Stored(Clamp(Clamp(bright * Q(1.0f), -1.0f, 1.0f) * Q(253.0f / 255.0f), -1.0f, 1.0f));
        }
        glow_source.c[3] = Stored(Clamp((quarter.c[3] - 0.5f) * 4.0f, -1.0f, 1.0f));
        const Pixel box = Filter(glow_source, fcGraphicsDeviceXbox::kBox, 4);
        glow_blur = Filter(box, fcGraphicsDeviceXbox::kHorizontal, 4);
        glow = Filter(glow_blur, fcGraphicsDeviceXbox::kVertical, 4);
        Tap taps[4];
        fcGraphicsDeviceXbox::StreakTaps(1, 1.0f, 0.0f, taps);
        float streak1 = Kernel(box.c[3], taps, 4);
        fcGraphicsDeviceXbox::StreakTaps(4, 1.0f, 0.0f, taps);
        streak1 = Kernel(streak1, taps, 4);
        fcGraphicsDeviceXbox::StreakTaps(16, 1.0f, 0.0f, taps);
        streak.c[0] = Kernel(streak1, taps, 4);
        glow.c[3] = Stored(2.0f * streak.c[0]);

        Pixel reduced = Filter(quarter, fcGraphicsDeviceXbox::kBox, 4);
        reduced = Filter(reduced, fcGraphicsDeviceXbox::kBox, 4);
        metering = Stored(reduced.c[0] * Q(77.0f / 255.0f) + reduced.c[1] * Q(150.0f / 255.0f) +
                          reduced.c[2] * Q(28.0f / 255.0f));

        // The composite; the feedback image equals the blurred scene.
        const float e = s.default_exposure;
        const float g = std::fmin(0.5f * Clamp((e - 1.1f) * 2.5000002f, 0.0f, 1.0f), 0.085f);
        const float glare[3] = {s.glare_colour.r, s.glare_colour.g, s.glare_colour.b};
        const float a = Clamp(Q(s.speed_blur) * blurred.c[3], -1.0f, 1.0f);
        for (u32 k = 0; k < 3; ++k) {
            float C = Clamp(in.c[k] * (1.0f - Q(s.defocus)) + blurred.c[k] * Q(s.defocus), -1.0f, 1.0f);
            C = Clamp(C * (1.0f - a) + blurred.c[k] * a, -1.0f, 1.0f);
            C = Clamp(2.0f * (C * Q(e / 2.0f) + glow.c[3] * Q(glare[k])), -1.0f, 1.0f);
            C = Clamp(C + glow.c[k], -1.0f, 1.0f);
            composite.c[k] = Stored(C + Q(g) * blurred.c[k]);
        }
        composite.c[3] = 0.0f;
    }
};

class PostChain : public ConsoleDeviceTest {
protected:
    // Every pixel of the texture's level 0.
    std::vector<u32> Read(platform::TextureHandle texture)
    {
        platform::GraphicsDevice* gl = m_console->GetPlatformDevice();
        const platform::SurfaceHandle surface = gl->GetTextureSurface(texture);
        std::vector<u32> pixels;
        EXPECT_TRUE(gl->ReadColour(surface, pixels));
        gl->ReleaseSurface(surface);
        return pixels;
    }

    // One frame over a uniform scene: the end of 3D, then the composite of
    // the whole display.
    void Frame(u32 scene, const FsPostProcessSettings& settings)
    {
        ASSERT_TRUE(m_console->BeginFrame());
        FsViewport whole;
        whole.width = static_cast<s32>(m_console->GetWidth());
        whole.height = static_cast<s32>(m_console->GetHeight());
        m_console->SetViewport(whole);
        m_console->ClearTexture(m_console->back_buffer_texture, scene);
        m_console->End3D();
        m_console->PostProcess(settings);
    }

    // Every pixel of the image holds the expected bytes, give or take one
    // step per channel (channels whose mask bit is clear are not compared).
    void ExpectUniform(const std::vector<u32>& pixels, const Pixel& expected, const char* what, u32 mask = 0xF)
    {
        ASSERT_FALSE(pixels.empty()) << what;
        const u32 shifts[4] = {16, 8, 0, 24};
        for (u32 k = 0; k < 4; ++k) {
            if ((mask >> k & 1u) == 0) {
                continue;
            }
            const int want = static_cast<int>(expected.Byte(k));
            int worst = 0;
            for (u32 p : pixels) {
                const int got = static_cast<int>((p >> shifts[k]) & 0xFF);
                worst = std::abs(got - want) > std::abs(worst) ? got - want : worst;
            }
            EXPECT_LE(std::abs(worst), 1) << what << " channel " << k << ": expected " << want << ", off by " << worst;
        }
    }

    FsPostProcessSettings Settings(float exposure)
    {
        FsPostProcessSettings s;
        s.default_exposure = exposure;
        s.default_sky_exposure = 1.0f;
        return s;
    }

    fcGraphicsDeviceXbox* m_console = nullptr;
};

} // namespace

TEST_F(PostChain, AUniformGreyCardGivesTheBytesOfTheEightBitWeights)
{
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    // Grey 128 without glow, exposure 1: each kernel's weights sum to
    // 256/255 at 8 bits, so every pass gains a little.
    const FsPostProcessSettings settings = Settings(1.0f);
    Frame(0x00808080u, settings);
    const struct {
        const char* image;
        platform::TextureHandle texture;
        u32 grey;
    } table[] = {
        {"half view", m_console->half_view, 129},
        {"quarter scene (reduction 0)", m_console->reduction_targets[0], 130},
        {"blurred scene (post 2)", m_console->post_targets[2], 133},
        {"speed-blur feedback (post 3)", m_console->post_targets[3], 133},
        {"reduction 1", m_console->reduction_targets[1], 131},
        {"reduction 2", m_console->reduction_targets[2], 132},
        {"metering image", m_console->luminance_readback, 132},
        {"composite", m_console->back_buffer_texture, 129},
    };
    for (const auto& row : table) {
        const std::vector<u32> pixels = Read(row.texture);
        ASSERT_FALSE(pixels.empty()) << row.image;
        for (u32 p : pixels) {
            ASSERT_EQ(p & 0xFFFFFFu, row.grey * 0x010101u) << row.image;
        }
    }
    // No glow mask: no glow, no streaks.
    for (u32 target : {0u, 4u, 5u, 7u, 8u}) {
        for (u32 p : Read(m_console->post_targets[target])) {
            ASSERT_EQ(p & 0xFFFFFFu, 0u) << "post target " << target;
        }
    }
}

TEST_F(PostChain, EachImageOfTheChainForUniformScenes)
{
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    const struct {
        u32 scene;
        float exposure;
        float defocus;
        FcColour glare;
    } cases[] = {
        {0x00808080u, 1.0f, 0.0f, {}},
        {0x90303030u, 1.0f, 0.0f, {0.3f, 0.2f, 0.1f}}, // a glow mask of 144: glow and streaks
        {0xFF102040u, 1.0f, 0.0f, {0.2f, 0.2f, 0.2f}},
        {0x00404040u, 2.0f, 0.0f, {}}, // exposure 2 scales by 2 before glare and glow
        {0x00404040u, 2.5f, 0.0f, {}}, // and 2.5 acts as 2
        {0x00C08040u, 1.0f, 1.0f, {}}, // defocus 1 shows the blurred scene
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.scene << std::dec << " exposure " << c.exposure);
        // A fresh device: the chain's images start at zero.
        m_device->Close();
        ASSERT_TRUE(m_device->Open());
        FsPostProcessSettings s = Settings(c.exposure);
        s.defocus = c.defocus;
        s.glare_colour = c.glare;
        Frame(c.scene, s);
        const Chain chain(c.scene, s);
        ExpectUniform(Read(m_console->half_view), chain.half, "half view");
        ExpectUniform(Read(m_console->reduction_targets[0]), chain.quarter, "quarter scene", 0x7);
        ExpectUniform(Read(m_console->post_targets[2]), chain.blurred, "blurred scene");
        ExpectUniform(Read(m_console->post_targets[0]), chain.glow_source, "glow source");
        ExpectUniform(Read(m_console->post_targets[4]), chain.glow_blur, "glow kept for the next frame", 0x7);
        ExpectUniform(Read(m_console->post_targets[5]), chain.glow, "glow and glare");
        Pixel streak = chain.streak;
        streak.c[1] = streak.c[2] = streak.c[0];
        ExpectUniform(Read(m_console->post_targets[7]), streak, "streak to the left", 0x7);
        ExpectUniform(Read(m_console->post_targets[8]), streak, "streak to the right", 0x7);
        Pixel metering{{chain.metering, chain.metering, chain.metering, 1.0f}};
        ExpectUniform(Read(m_console->luminance_readback), metering, "metering image", 0x7);
        ExpectUniform(Read(m_console->back_buffer_texture), chain.composite, "composite");
    }
}

TEST_F(PostChain, TheCompositeOfAUniformScene)
{
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    // Grey 128 at exposure 1: 2 x (128/255 x 128/255) = 128.5 of 255.
    // Exposure 2 doubles grey 64 and adds g x the blurred scene, g = 0.085
    // (22 of 255); 2.5 acts as 2.
    const struct {
        u32 scene;
        float exposure;
        u32 grey;
    } table[] = {
        {0x00808080u, 1.0f, 129},
        {0x00404040u, 2.0f, 134},
        {0x00404040u, 2.5f, 134},
        {0x00404040u, 0.5f, 32},
    };
    for (const auto& row : table) {
        Frame(row.scene, Settings(row.exposure));
        for (u32 p : Read(m_console->back_buffer_texture)) {
            ASSERT_EQ(p, row.grey * 0x010101u) << "exposure " << row.exposure;
        }
    }
}

TEST_F(PostChain, AViewOfHalfTheDisplayCompositesItsHalf)
{
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    Frame(0x00808080u, Settings(1.0f));
    // The left half again: a strip over it alone.
    FsViewport left;
    left.width = 320;
    left.height = 480;
    m_console->SetViewport(left);
    m_console->PostProcess(Settings(1.0f));
    const std::vector<u32> pixels = Read(m_console->back_buffer_texture);
    ASSERT_EQ(pixels.size(), 640u * 480u);
    for (u32 y = 0; y < 480; y += 7) {
        for (u32 x = 0; x < 640; ++x) {
            // 128 composited once gives 129, twice 130.
            ASSERT_EQ(pixels[y * 640 + x], x < 320 ? 0x828282u : 0x818181u) << x << "," << y;
        }
    }
}

TEST_F(PostChain, KernelsOfFiveTapsAndNegativeWeights)
{
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    const Tap fiveQuarters[5] = {{0.25f, 0, 0}, {0.25f, 0, 0}, {0.25f, 0, 0}, {0.25f, 0, 0}, {0.25f, 0, 0}};
    const Tap lessHalf[2] = {{1.0f, 0, 0}, {-0.5f, 0, 0}};
    const Tap halfLessAll[4] = {{0.5f, 0, 0}, {0.5f, 0, 0}, {-1.0f, 0, 0}, {0.25f, 0, 0}};
    const float x = 100.0f / 255.0f;
    const struct {
        const char* what;
        const Tap* taps;
        u32 count;
        float expected;
    } cases[] = {
        // The second group is added to the first, as bytes.
        {"five quarters", fiveQuarters, 5, Kernel(x, fiveQuarters, 4) + Kernel(x, fiveQuarters + 4, 1)},
        {"one less a half", lessHalf, 2, Stored(x - Q(0.5f) * x)},
        // Each pair is clamped on its own: (0.5 + 0.5) x, then (-1 + 0.25) x.
        {"a pair less a pair", halfLessAll, 4, Stored(x * 2.0f * Q(0.5f) + (-1.0f + Q(0.25f)) * x)},
    };
    for (const auto& c : cases) {
        m_console->ClearTexture(m_console->reduction_targets[0], 0xFF646464u);
        m_console->ClearTexture(m_console->reduction_targets[1], 0u);
        m_console->FilterTexture(m_console->reduction_targets[0], m_console->reduction_targets[1], c.count, c.taps, 2,
                                 2);
        const u32 grey = static_cast<u32>(std::floor(c.expected * 255.0f + 0.5f));
        const std::vector<u32> pixels = Read(m_console->reduction_targets[1]);
        ASSERT_EQ(pixels.size(), 40u * 30u);
        for (u32 p : pixels) {
            const int got = static_cast<int>(p & 0xFF);
            ASSERT_LE(std::abs(got - static_cast<int>(grey)), 1) << c.what << ": " << got << " for " << grey;
        }
    }
}

TEST_F(PostChain, AStillSceneSettlesFrameAfterFrame)
{
    // The speed-blur feedback and the glow trail carry images from frame to
    // frame; over a still scene they settle instead of running away to
    // white. Without a glow mask there is no glow at all, and the picture
    // is the first frame's; with one the trail settles below its geometric
    // limit b / (1 - c), b the glow a frame adds, c the share it keeps.
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    const struct {
        u32 scene;
        float speed_blur;
        float persistence;
        float defocus;
    } cases[] = {
        {0x00808080u, 1.0f, 0.6f, 0.0f}, // the most a racing view asks for
        {0x00808080u, 0.5f, 0.25f, 0.2f}, // the intro's shot
        {0x00E0E0E0u, 1.0f, 0.6f, 1.0f}, // a bright scene, defocused
        {0x20404040u, 1.0f, 0.6f, 0.0f}, // a faint glow mask
        {0x10B0B0B0u, 0.3f, 0.2f, 0.1f}, // a bright scene with a fainter one
    };
    const u32 kFrames = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.scene << std::dec << " speed blur " << c.speed_blur
                                        << " persistence " << c.persistence);
        m_device->Close();
        ASSERT_TRUE(m_device->Open());
        FsPostProcessSettings s = Settings(1.0f);
        s.speed_blur = c.speed_blur;
        s.glow_persistence = c.persistence;
        s.defocus = c.defocus;
        std::vector<u32> first;
        std::vector<u32> settled;
        std::vector<u32> last;
        for (u32 f = 1; f <= kFrames; ++f) {
            Frame(c.scene, s);
            if (f == 1) {
                first = Read(m_console->back_buffer_texture);
            } else if (f == kFrames - 5) {
                settled = Read(m_console->back_buffer_texture);
            } else if (f == kFrames) {
                last = Read(m_console->back_buffer_texture);
            }
        }
        ASSERT_FALSE(first.empty());
        const u32 scene = c.scene & 0xFFu;
        const u32 mask = c.scene >> 24;
        const u32 centre = 240 * 640 + 320;
        // Settled: the last frames agree to one step.
        for (u32 shift : {0u, 8u, 16u}) {
            const int a = static_cast<int>(settled[centre] >> shift & 0xFF);
            const int b = static_cast<int>(last[centre] >> shift & 0xFF);
            EXPECT_LE(std::abs(a - b), 1) << "channel at bit " << shift;
        }
        const std::vector<u32> glowImage = Read(m_console->post_targets[4]);
        ASSERT_EQ(glowImage.size(), 160u * 120u);
        const u32 glow = glowImage[60 * 160 + 80];
        if (mask == 0) {
            EXPECT_EQ(last[centre] & 0xFFFFFFu, first[centre] & 0xFFFFFFu);
            EXPECT_EQ(glow & 0xFFFFFFu, 0u);
            continue;
        }
        // The glow a frame adds (through the scene halved and blurred, which
        // keeps a uniform value) and the share of the last frame's it keeps
        // (red keeps the most).
        const float q = static_cast<float>(scene) / 255.0f;
        const float b = std::fmin(1.0f, 4.0f * q * static_cast<float>(mask) / 255.0f) * (1.0f - 0.2f * c.persistence);
        const float kept = Clamp(1.19f * c.persistence, 0.0f, 0.9f) + 0.1f;
        const float limit = b / (1.0f - kept);
        const float red = static_cast<float>(glow >> 16 & 0xFF) / 255.0f;
        EXPECT_GT(red, b * 0.9f);
        EXPECT_LT(red, limit * 1.05f + 2.0f / 255.0f);
        // Lit by its glow, the picture is brighter than the scene, yet not
        // white.
        const u32 shown = last[centre] >> 16 & 0xFF;
        EXPECT_GT(shown, scene);
        EXPECT_LT(shown, 250u);
    }
}
