// What the pixel programs of the post chain sample, and that the cheaper
// sampling draws what the four-stage, linearly filtered programs drew: a
// kernel of fewer taps reads fewer stages, taps on texel centres are read
// by point, taps between texels still average their neighbours.
#include "GraphicsTestSupport.h"

#include "core/maths/FcColour.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "platform/graphics/GlShaderSource.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::CombinerInput;
using platform::CombinerProgram;
using platform::CombinerRegister;
using platform::CombinerSampledStages;
using Tap = fcGraphicsDeviceXbox::sTap;

TEST(PixelProgramSampling, TheBuiltInProgramsSampleTheStagesTheyRead)
{
    const struct {
        u32 index;
        u32 stages; // bit j for stage j
    } cases[] = {
        {PixelShaderTable::kCopy, 0x1},
        {PixelShaderTable::kStreakSum, 0x3},
        {PixelShaderTable::kComposite, 0xF},
        {PixelShaderTable::kFilterKernel, 0xF},
        {PixelShaderTable::kProjectorsFew, 0x3},
        {PixelShaderTable::kProjectorsMany, 0xF},
        {PixelShaderTable::kLuminance, 0x1},
        {PixelShaderTable::kGlow, 0x3},
        // R0 is written before it is shown: no texture at all.
        {PixelShaderTable::kDiffuse, 0x0},
        {PixelShaderTable::kVignetteCopy, 0x1},
        {PixelShaderTable::kTextureTimesDiffuse, 0x1},
        {PixelShaderTable::kGlowSurface, 0x1},
        {PixelShaderTable::kWaterDrop, 0x3},
        {PixelShaderTable::kTvLook, 0x1},
        {PixelShaderTable::kSpeedBlurMix, 0x3},
    };
    for (const auto& c : cases) {
        const CombinerProgram* program = PixelShaderTable::GetPixelProgramTable().Get(c.index);
        ASSERT_NE(program, nullptr) << c.index;
        EXPECT_EQ(CombinerSampledStages(*program), c.stages) << "program " << c.index;
        const std::string source = platform::CombinerFragmentSource(*program);
        for (u32 s = 0; s < 4; ++s) {
            const bool sampled = source.find("texture(t" + std::to_string(s)) != std::string::npos;
            EXPECT_EQ(sampled, ((c.stages >> s) & 1u) != 0) << "program " << c.index << " stage " << s;
        }
    }
}

TEST(PixelProgramSampling, TheCompositeWithoutSpeedBlurLeavesTheFeedbackUnread)
{
    const PixelShaderTable& table = PixelShaderTable::GetPixelProgramTable();
    EXPECT_EQ(table.GetComposite(true), table.Get(PixelShaderTable::kComposite));
    ASSERT_NE(table.GetComposite(false), nullptr);
    // As the composite draws: no stage moved by another's sample.
    platform::PixelProgramState state;
    state.bumped = 0;
    EXPECT_EQ(CombinerSampledStages(*table.GetComposite(true), state), 0xFu);
    EXPECT_EQ(CombinerSampledStages(*table.GetComposite(false), state), 0xDu);
}

TEST(PixelProgramSampling, KernelsReadAsManyStagesAsTheyHaveTaps)
{
    const struct {
        u32 taps;
        u32 stages;
    } cases[] = {{0, 0x1}, {1, 0x1}, {2, 0x3}, {3, 0x7}, {4, 0xF}, {5, 0xF}, {9, 0xF}};
    for (const auto& c : cases) {
        for (u32 alpha = 0; alpha < 2; ++alpha) {
            for (u32 signs : {0u, 0x5u, 0xFu}) {
                const CombinerProgram* kernel =
                    PixelShaderTable::GetPixelProgramTable().GetFilterKernel(signs, alpha != 0, c.taps);
                ASSERT_NE(kernel, nullptr);
                EXPECT_EQ(CombinerSampledStages(*kernel), c.stages)
                    << c.taps << " taps, alpha " << alpha << ", signs " << signs;
            }
        }
    }
    // Four taps are the table's program 15 and its sign variants.
    EXPECT_EQ(PixelShaderTable::GetPixelProgramTable().GetFilterKernel(0, false, 4),
              PixelShaderTable::GetPixelProgramTable().Get(PixelShaderTable::kFilterKernel));
    EXPECT_EQ(PixelShaderTable::GetPixelProgramTable().GetFilterKernel(0x5, true, 4),
              PixelShaderTable::GetPixelProgramTable().GetFilterKernel(0x5, true));
    // Signs of taps past the count choose the same program.
    EXPECT_EQ(PixelShaderTable::GetPixelProgramTable().GetFilterKernel(0x4, false, 2),
              PixelShaderTable::GetPixelProgramTable().GetFilterKernel(0x0, false, 2));
}

// R0 starts with texture 0's alpha: reading that alpha before a stage wrote
// it samples stage 0; reading R0's colour, or its alpha after a write, does
// not.
TEST(PixelProgramSampling, TheStartingAlphaOfR0ReadsStageZero)
{
    auto input = [](CombinerRegister reg, bool alpha) {
        CombinerInput in;
        in.reg = reg;
        in.alpha = alpha;
        return in;
    };
    const struct {
        const char* what;
        bool readAlpha;      // stage 1 reads R0 (alpha or colour)
        bool writeFirst;     // stage 0 writes R0's alpha
        bool mux;            // stage 1 chooses by R0's alpha
        bool finalAlpha;     // the final combiner's G is R0's alpha
        u32 stages;
    } cases[] = {
        {"colour only", false, false, false, false, 0x0},
        {"alpha read", true, false, false, false, 0x1},
        {"alpha read after a write", true, true, false, false, 0x0},
        {"mux", false, false, true, false, 0x1},
        {"mux after a write", false, true, true, false, 0x0},
        {"shown alpha", false, false, false, true, 0x1},
        {"shown alpha after a write", false, true, false, true, 0x0},
    };
    for (const auto& c : cases) {
        CombinerProgram p;
        p.stage_count = 2;
        p.stages[0].alpha.a = input(CombinerRegister::Diffuse, true);
        p.stages[0].alpha.ab_output = c.writeFirst ? CombinerRegister::R0 : CombinerRegister::R1;
        p.stages[1].colour.a = input(CombinerRegister::R0, c.readAlpha);
        p.stages[1].colour.b = input(CombinerRegister::Diffuse, false);
        p.stages[1].colour.mux = c.mux;
        p.stages[1].colour.sum_output = CombinerRegister::R1;
        p.final_combiner.c = input(CombinerRegister::R1, false);
        p.final_combiner.g = c.finalAlpha ? input(CombinerRegister::R0, true) : input(CombinerRegister::Zero, true);
        EXPECT_EQ(CombinerSampledStages(p), c.stages) << c.what;
    }
}

// A stage's coordinates may move by the previous stage's sample (bump
// mapping), so the stages before a sampled one are sampled too when the
// state may move it.
TEST(PixelProgramSampling, TheStagesBeforeABumpedStageAreSampled)
{
    const struct {
        CombinerRegister reg;
        u8 bumped;
        u32 stages;
    } cases[] = {
        {CombinerRegister::Texture1, 0xE, 0x3}, {CombinerRegister::Texture2, 0xE, 0x7},
        {CombinerRegister::Texture3, 0xE, 0xF}, {CombinerRegister::Texture3, 0x0, 0x8},
        {CombinerRegister::Texture3, 0x8, 0xC}, {CombinerRegister::Texture2, 0x2, 0x4},
        {CombinerRegister::Texture2, 0x6, 0x7},
    };
    for (const auto& c : cases) {
        CombinerProgram p;
        p.final_combiner.c.reg = c.reg;
        p.final_combiner.c.alpha = false;
        platform::PixelProgramState state;
        state.bumped = c.bumped;
        EXPECT_EQ(CombinerSampledStages(p, state), c.stages) << static_cast<int>(c.reg) << " bumped " << int{c.bumped};
        const std::string source = platform::CombinerFragmentSource(p, state);
        for (u32 s = 1; s < 4; ++s) {
            const bool moved = source.find("BumpOffset(uBump[" + std::to_string(s)) != std::string::npos;
            EXPECT_EQ(moved, ((c.stages >> s) & 1u) != 0 && ((c.bumped >> s) & 1u) != 0) << s;
        }
    }
}

// The alpha comparison, fog and projection are in the program only for a
// state that has them; the default state has them all.
TEST(PixelProgramSampling, WhatTheDrawStateLeavesOut)
{
    const CombinerProgram& copy = *PixelShaderTable::GetPixelProgramTable().Get(PixelShaderTable::kCopy);
    const struct {
        const char* what;
        bool alphaTest, fog;
        u8 projected;
        bool discard, fogged, projects;
    } cases[] = {
        {"everything", true, true, 0xF, true, true, true},
        {"no alpha test", false, true, 0xF, false, true, true},
        {"no fog", true, false, 0xF, true, false, true},
        {"no projection", true, true, 0x0, true, true, false},
        {"projected stage 1 only", true, true, 0x2, true, true, false},
        {"none", false, false, 0x0, false, false, false},
    };
    for (const auto& c : cases) {
        platform::PixelProgramState state;
        state.alpha_test = c.alphaTest;
        state.fog = c.fog;
        state.projected = c.projected;
        for (const std::string& source :
             {platform::CombinerFragmentSource(copy, state), platform::FixedFragmentSource(state)}) {
            EXPECT_EQ(source.find("discard") != std::string::npos, c.discard) << c.what;
            EXPECT_EQ(source.find("mix(uFogColour") != std::string::npos, c.fogged) << c.what;
        }
        // The copy samples stage 0 alone.
        EXPECT_EQ(platform::CombinerFragmentSource(copy, state).find("StageCoordinates(vT0") != std::string::npos,
                  c.projects)
            << c.what;
    }
    EXPECT_EQ(platform::CombinerFragmentSource(copy), platform::CombinerFragmentSource(copy, {}));
    EXPECT_NE(platform::PixelProgramState{}.Key(), platform::PixelProgramState{false}.Key());
}

class PostSampling : public ConsoleDeviceTest {
protected:
    static constexpr u32 kW = 160;
    static constexpr u32 kH = 120;

    // A pattern with every channel different from its neighbours'.
    static u32 Texel(u32 x, u32 y)
    {
        const u32 r = (x * 37u + y * 11u) & 0xFFu;
        const u32 g = (x * 5u + y * 53u + 40u) & 0xFFu;
        const u32 b = ((x ^ y) * 29u) & 0xFFu;
        const u32 a = (x * 13u + y * 7u + 90u) & 0xFFu;
        return a << 24 | r << 16 | g << 8 | b;
    }

    static float Channel(u32 argb, u32 k)
    {
        const u32 shift[4] = {16, 8, 0, 24};
        return static_cast<float>((argb >> shift[k]) & 0xFFu) / 255.0f;
    }

    static float At(s32 x, s32 y, u32 k)
    {
        x = x < 0 ? 0 : (x >= static_cast<s32>(kW) ? static_cast<s32>(kW) - 1 : x);
        y = y < 0 ? 0 : (y >= static_cast<s32>(kH) ? static_cast<s32>(kH) - 1 : y);
        return Channel(Texel(static_cast<u32>(x), static_cast<u32>(y)), k);
    }

    // The source read at pixel (x, y) plus (du, dv) texels, linearly: pixel
    // centres are on texel centres, so a half offset averages two texels.
    static float Sample(u32 x, u32 y, float du, float dv, u32 k)
    {
        const float u = static_cast<float>(x) + du;
        const float v = static_cast<float>(y) + dv;
        const s32 x0 = static_cast<s32>(std::floor(u));
        const s32 y0 = static_cast<s32>(std::floor(v));
        const float fx = u - static_cast<float>(x0);
        const float fy = v - static_cast<float>(y0);
        return (1 - fx) * (1 - fy) * At(x0, y0, k) + fx * (1 - fy) * At(x0 + 1, y0, k) +
               (1 - fx) * fy * At(x0, y0 + 1, k) + fx * fy * At(x0 + 1, y0 + 1, k);
    }

    static float Q(float w)
    {
        const float m = std::fabs(w) > 1.0f ? 1.0f : std::fabs(w);
        return std::floor(m * 255.0f + 0.5f) / 255.0f;
    }

    void Fill(platform::TextureHandle texture)
    {
        platform::GraphicsDevice* gl = m_console->GetPlatformDevice();
        u32 pitch = 0;
        u8* texels = gl->LockTexture(texture, 0, pitch);
        ASSERT_NE(texels, nullptr);
        for (u32 y = 0; y < kH; ++y) {
            for (u32 x = 0; x < kW; ++x) {
                const u32 t = Texel(x, y);
                std::memcpy(texels + y * pitch + x * 4, &t, 4);
            }
        }
        gl->UnlockTexture(texture);
    }

    // The whole texture: value, or when 0 the pattern with its bits turned.
    void FillWhole(platform::TextureHandle texture, u32 value)
    {
        platform::GraphicsDevice* gl = m_console->GetPlatformDevice();
        u32 w = 0;
        u32 h = 0;
        platform::PixelFormat format = platform::PixelFormat::Unknown;
        ASSERT_TRUE(gl->DescribeSurface(texture, w, h, format));
        u32 pitch = 0;
        u8* texels = gl->LockTexture(texture, 0, pitch);
        ASSERT_NE(texels, nullptr);
        for (u32 y = 0; y < h; ++y) {
            for (u32 x = 0; x < w; ++x) {
                const u32 t = value != 0 ? value : Texel(x, y) ^ 0x5A5A5A5Au;
                std::memcpy(texels + y * pitch + x * 4, &t, 4);
            }
        }
        gl->UnlockTexture(texture);
    }

    // The composite of a view, with settings that use every input.
    void Composite(s32 x, s32 y, s32 width, s32 height, float speedBlur = 0.5f)
    {
        FsPostProcessSettings settings;
        settings.default_exposure = 1.3f;
        settings.default_sky_exposure = 1.0f;
        settings.speed_blur = speedBlur;
        settings.defocus = 0.4f;
        settings.glare_colour = FcColour{0.3f, 0.2f, 0.1f};
        FsViewport viewport;
        viewport.x = x;
        viewport.y = y;
        viewport.width = width;
        viewport.height = height;
        m_console->SetViewport(viewport);
        m_console->PostProcess(settings);
    }

    std::vector<u32> Read(platform::TextureHandle texture)
    {
        platform::GraphicsDevice* gl = m_console->GetPlatformDevice();
        const platform::SurfaceHandle surface = gl->GetTextureSurface(texture);
        std::vector<u32> pixels;
        EXPECT_TRUE(gl->ReadColour(surface, pixels));
        gl->ReleaseSurface(surface);
        return pixels;
    }

    fcGraphicsDeviceXbox* m_console = nullptr;
};

// Taps of whole offsets (the glare streaks) land on texel centres and taps
// of half offsets (the box) between them; both draw the kernel of the
// linearly filtered source, within a step (two where the renderer's 8-bit
// filter weights round four taps between texels).
TEST_F(PostSampling, KernelsOnAndBetweenTexelCentres)
{
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    ASSERT_EQ(m_console->GetWidth() / 4, kW);
    ASSERT_EQ(m_console->GetHeight() / 4, kH);
    Tap streak[fcGraphicsDeviceXbox::kStreakTaps];
    fcGraphicsDeviceXbox::StreakTaps(1, 1.0f, 0.0f, streak);
    Tap streakLeft[fcGraphicsDeviceXbox::kStreakTaps];
    fcGraphicsDeviceXbox::StreakTaps(4, -1.0f, 0.0f, streakLeft);
    const Tap twoTaps[2] = {{0.5f, 0.0f, -2.0f}, {0.25f, 3.0f, 1.0f}};
    const Tap mixed[3] = {{0.25f, 0.0f, 0.0f}, {0.25f, 0.5f, 0.0f}, {0.25f, 1.0f, 1.5f}};
    const struct {
        const char* what;
        const Tap* taps;
        u32 count;
        int steps;
    } cases[] = {
        {"streak step 1 to the right", streak, 4, 1},
        {"streak step 4 to the left", streakLeft, 4, 1},
        {"two whole taps", twoTaps, 2, 1},
        {"box", fcGraphicsDeviceXbox::kBox, 4, 2},
        {"horizontal", fcGraphicsDeviceXbox::kHorizontal, 4, 2},
        {"centres and between", mixed, 3, 2},
    };
    for (const auto& c : cases) {
        Fill(m_console->post_targets[0]);
        m_console->BeginScreenPasses();
        m_console->SetPostTarget(1);
        m_console->FilterPostTarget(0, c.count, c.taps, false);
        m_console->EndScreenPasses();
        const std::vector<u32> pixels = Read(m_console->post_targets[1]);
        ASSERT_EQ(pixels.size(), kW * kH);
        u32 off = 0;
        int worst = 0;
        for (u32 y = 0; y < kH; ++y) {
            for (u32 x = 0; x < kW; ++x) {
                for (u32 k = 0; k < 4; ++k) {
                    float pairs[2] = {0.0f, 0.0f};
                    for (u32 j = 0; j < c.count; ++j) {
                        pairs[j / 2] += Q(c.taps[j].weight) * Sample(x, y, c.taps[j].du, c.taps[j].dv, k);
                    }
                    float sum = (pairs[0] > 1.0f ? 1.0f : pairs[0]) + (pairs[1] > 1.0f ? 1.0f : pairs[1]);
                    sum = sum > 1.0f ? 1.0f : sum;
                    const int expected = static_cast<int>(std::floor(sum * 255.0f + 0.5f));
                    const int got = static_cast<int>(Channel(pixels[y * kW + x], k) * 255.0f + 0.5f);
                    const int d = std::abs(got - expected);
                    worst = d > worst ? d : worst;
                    off += d > c.steps ? 1u : 0u;
                }
            }
        }
        EXPECT_EQ(off, 0u) << c.what << ": worst " << worst;
    }
}

// The quarter-size targets are rectangles of larger atlases. Whatever lies
// around them there, the passes over them and the composite draw the same
// bytes: the geometry holds every tap at the edge texels, so nothing
// reaches past them (the programs have no clamp of their own there).
TEST_F(PostSampling, WhatLiesAroundTheTargetsInTheirAtlasesChangesNoPixel)
{
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    Tap far[1] = {{1.0f, 200.0f, -3.0f}};
    Tap streakLeft[fcGraphicsDeviceXbox::kStreakTaps];
    fcGraphicsDeviceXbox::StreakTaps(16, -1.0f, 0.0f, streakLeft);
    Tap streakUp[fcGraphicsDeviceXbox::kStreakTaps];
    fcGraphicsDeviceXbox::StreakTaps(4, 0.0f, -1.0f, streakUp);
    const struct {
        const char* what;
        const Tap* taps;
        u32 count;
    } passes[] = {
        {"a tap past the whole target", far, 1},
        {"streak step 16 to the left", streakLeft, fcGraphicsDeviceXbox::kStreakTaps},
        {"streak step 4 upwards", streakUp, fcGraphicsDeviceXbox::kStreakTaps},
        {"box", fcGraphicsDeviceXbox::kBox, fcGraphicsDeviceXbox::kBoxTaps},
        {"vertical", fcGraphicsDeviceXbox::kVertical, fcGraphicsDeviceXbox::kLineTaps},
    };
    const struct {
        const char* what;
        s32 x, y, width, height;
    } views[] = {
        {"the whole display", 0, 0, 640, 480},
        {"the top half", 0, 0, 640, 240},
        {"the bottom half", 0, 240, 640, 240},
        {"the lower right quarter", 320, 240, 320, 240},
    };
    // Drawn with black, then a pattern, around the targets.
    std::vector<std::vector<u32>> drawn[2];
    for (u32 round = 0; round < 2; ++round) {
        const u32 around = round == 0 ? 0xFF000000u : 0u;
        for (const auto& pass : passes) {
            FillWhole(m_console->pass_atlases[0], around);
            Fill(m_console->post_targets[0]);
            m_console->BeginScreenPasses();
            m_console->SetPostTarget(1);
            m_console->FilterPostTarget(0, pass.count, pass.taps, false);
            m_console->EndScreenPasses();
            drawn[round].push_back(Read(m_console->post_targets[1]));
        }
        for (const auto& view : views) {
            FillWhole(m_console->pass_atlases[1], around);
            for (u32 target : {2u, 3u, fcGraphicsDeviceXbox::kGlowPostTarget}) {
                Fill(m_console->post_targets[target]);
            }
            FillWhole(m_console->back_buffer_texture, 0);
            Composite(view.x, view.y, view.width, view.height);
            drawn[round].push_back(Read(m_console->back_buffer_texture));
        }
    }
    ASSERT_EQ(drawn[0].size(), drawn[1].size());
    for (std::size_t i = 0; i < drawn[0].size(); ++i) {
        const char* what = i < std::size(passes) ? passes[i].what : views[i - std::size(passes)].what;
        ASSERT_EQ(drawn[0][i].size(), drawn[1][i].size()) << what;
        ASSERT_FALSE(drawn[0][i].empty()) << what;
        u32 differing = 0;
        for (std::size_t k = 0; k < drawn[0][i].size(); ++k) {
            differing += drawn[0][i][k] != drawn[1][i][k] ? 1u : 0u;
        }
        EXPECT_EQ(differing, 0u) << what;
    }
}

// Views that are part of the display composite from copies of the picture
// and the targets, taken once for composites that follow each other: each
// view draws what it would from the originals, and the second composite
// does not wait for the first. A write between composites, or a view over
// one already composited, takes the copies again.
TEST_F(PostSampling, PartViewsCompositeWhatTheyWouldFromTheOriginals)
{
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    platform::GraphicsDevice* gl = m_console->GetPlatformDevice();
    // The picture and the targets: a pattern, or a plain colour.
    auto fill = [&](u32 picture) {
        for (u32 target : {2u, 3u, fcGraphicsDeviceXbox::kGlowPostTarget}) {
            Fill(m_console->post_targets[target]);
        }
        FillWhole(m_console->back_buffer_texture, picture);
    };
    auto rows = [](const std::vector<u32>& pixels, u32 first, u32 count) {
        return std::vector<u32>(pixels.begin() + first * 640, pixels.begin() + (first + count) * 640);
    };
    const u32 plain = 0xFF3060A0u;

    // Each half alone.
    fill(0);
    Composite(0, 240, 640, 240);
    const std::vector<u32> bottomAlone = rows(Read(m_console->back_buffer_texture), 240, 240);
    fill(0);
    Composite(0, 0, 640, 240);
    const std::vector<u32> topAlone = rows(Read(m_console->back_buffer_texture), 0, 240);
    ASSERT_NE(topAlone, rows(Read(m_console->back_buffer_texture), 240, 240)) << "the top half was composited";

    // Both, after the end of 3D: the second waits for nothing.
    fill(0);
    m_console->End3D();
    fill(0);
    const platform::DeviceCounters before = gl->Counters();
    Composite(0, 0, 640, 240);
    const platform::DeviceCounters between = gl->Counters();
    Composite(0, 240, 640, 240);
    EXPECT_EQ(gl->Counters().drains, between.drains);
    EXPECT_EQ(between.drains, before.drains) << "the copies waited, not the composite";
    std::vector<u32> both = Read(m_console->back_buffer_texture);
    EXPECT_EQ(rows(both, 0, 240), topAlone);
    EXPECT_EQ(rows(both, 240, 240), bottomAlone);

    // A picture changed between the composites.
    fill(plain);
    Composite(0, 0, 640, 240);
    fill(0);
    Composite(0, 240, 640, 240);
    EXPECT_EQ(rows(Read(m_console->back_buffer_texture), 240, 240), bottomAlone);

    // A view over one composited reads what that composite drew, as it
    // would from the picture itself.
    fill(0);
    Composite(0, 0, 320, 240);
    FillWhole(m_console->half_view, 0x80808080u); // a write that changes nothing read
    Composite(0, 0, 640, 240);
    const std::vector<u32> twice = rows(Read(m_console->back_buffer_texture), 0, 240);
    ASSERT_NE(twice, topAlone) << "the left quarter was composited twice";
    fill(0);
    Composite(0, 0, 320, 240);
    Composite(0, 0, 640, 240);
    EXPECT_EQ(rows(Read(m_console->back_buffer_texture), 0, 240), twice);
}

// A view without speed blur (split screen's) is composited without the
// speed-blur step: the same pixels, to the bit, as the whole program draws,
// whole or part of the display and from the originals or the copies. A
// speed blur of less than half a step is none at 8 bits; one step is kept.
TEST_F(PostSampling, AViewWithoutSpeedBlurCompositesTheSamePixelsWithoutItsStep)
{
    m_console = OpenDevice("headless");
    ASSERT_NE(m_console, nullptr);
    const struct {
        s32 x, y, width, height;
        float speed_blur;
    } cases[] = {
        {0, 0, 640, 480, 0.0f},    {0, 240, 640, 240, 0.0f},   {320, 0, 320, 240, 0.0f},
        {0, 0, 640, 480, 0.0015f}, {320, 240, 320, 240, 0.0015f}, {0, 0, 640, 480, 1.0f / 255.0f},
    };
    std::vector<u32> wholeWithout;
    std::vector<u32> wholeWithOneStep;
    for (const auto& c : cases) {
        std::vector<u32> pictures[2];
        for (u32 always = 0; always < 2; ++always) {
            // The feedback differs from the blurred scene, so that a step
            // that weighed it would show.
            for (u32 target : {2u, fcGraphicsDeviceXbox::kGlowPostTarget}) {
                Fill(m_console->post_targets[target]);
            }
            FillWhole(m_console->post_targets[3], 0xC0F08020u);
            FillWhole(m_console->back_buffer_texture, 0);
            m_console->composite_speed_blur_always = always != 0;
            Composite(c.x, c.y, c.width, c.height, c.speed_blur);
            pictures[always] = Read(m_console->back_buffer_texture);
        }
        m_console->composite_speed_blur_always = false;
        EXPECT_TRUE(pictures[0] == pictures[1])
            << c.width << "x" << c.height << " at " << c.x << "," << c.y << ", speed blur " << c.speed_blur;
        if (c.width == 640) {
            (c.speed_blur == 0.0f ? wholeWithout : wholeWithOneStep) = pictures[0];
        }
    }
    // One step of speed blur shows the feedback: that view keeps the step.
    EXPECT_FALSE(wholeWithout == wholeWithOneStep);
}

} // namespace
