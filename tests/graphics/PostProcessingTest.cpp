// The post-processing's numbers and the shape of its passes, on the
// recording backend: tap lists, packing, constants, metering, view records
// and exposure.
#include "GraphicsTestSupport.h"

#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/FsPostProcessSettings.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

using Tap = fcGraphicsDeviceXbox::sTap;

FsViewport View(s32 x, s32 y, s32 w, s32 h)
{
    FsViewport v;
    v.x = x;
    v.y = y;
    v.width = w;
    v.height = h;
    return v;
}

bool Contains(const std::vector<std::string>& calls, const std::string& line)
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

class PostProcessing : public ConsoleDeviceTest {
protected:
    void SetUp() override
    {
        m_console = OpenDevice("recording");
        ASSERT_NE(m_console, nullptr);
        m_recording = Recording(m_console);
        ASSERT_NE(m_recording, nullptr);
    }

    void FillMetering(u8 value)
    {
        std::memset(m_console->luminance_copy, value, m_console->luminance_pitch * 15);
    }

    fcGraphicsDeviceXbox* m_console = nullptr;
    platform::RecordingDevice* m_recording = nullptr;
};

} // namespace

TEST(PostProcessingNumbers, PackColour)
{
    const struct {
        float colour[4];
        u32 packed;
    } table[] = {
        {{1.0f, 0.0f, 0.0f, 1.0f}, 0xFFFF0000u},
        {{0.5f, 0.25f, 0.75f, 0.0f}, 0x008040BFu}, // trunc(c x 255 + 0.5)
        {{2.0f, -1.0f, 1.0f, 0.999f}, 0xFFFF00FFu},
        {{1.0f / 6.0f, 1.0f / 3.0f, 0.55f, 0.4675f}, 0x772B558Cu},
        {{0.001f, 0.002f, 0.0f, 0.5f}, 0x80000100u},
    };
    for (const auto& row : table) {
        EXPECT_EQ(fcGraphicsDeviceXbox::PackColour(row.colour), row.packed)
            << row.colour[0] << " " << row.colour[1] << " " << row.colour[2] << " " << row.colour[3];
    }
    const float nan[4] = {std::nanf(""), 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(fcGraphicsDeviceXbox::PackColour(nan), 0u);
}

TEST(PostProcessingNumbers, TheGlareRowFallsByPointEightFivePerTexel)
{
    // Weights 0.55 x 0.85^(i x step) at i x step texels along the direction.
    Tap taps[4];
    fcGraphicsDeviceXbox::StreakTaps(1, 1.0f, 0.0f, taps);
    const float step1[4] = {0.55f, 0.4675f, 0.397375f, 0.33776875f};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_NEAR(taps[i].weight, step1[i], 1e-6f) << i;
        EXPECT_EQ(taps[i].du, static_cast<float>(i));
        EXPECT_EQ(taps[i].dv, 0.0f);
    }
    fcGraphicsDeviceXbox::StreakTaps(4, -1.0f, 0.0f, taps);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_NEAR(taps[i].weight, 0.55f * std::pow(0.85f, 4.0f * i), 1e-6f) << i;
        EXPECT_EQ(taps[i].du, -4.0f * i);
    }
    fcGraphicsDeviceXbox::StreakTaps(16, 1.0f, 0.0f, taps);
    // Three passes of steps 1, 4 and 16 reach 3 + 12 + 48 = 63 texels.
    EXPECT_EQ(taps[3].du, 48.0f);
    EXPECT_NEAR(taps[3].weight, 0.55f * std::pow(0.85f, 48.0f), 1e-7f);
}

TEST(PostProcessingNumbers, TheFixedKernels)
{
    auto sum = [](const Tap* taps, u32 n) {
        float s = 0.0f;
        for (u32 i = 0; i < n; ++i) {
            s += taps[i].weight;
        }
        return s;
    };
    EXPECT_FLOAT_EQ(sum(fcGraphicsDeviceXbox::kPair, 2), 1.0f);
    EXPECT_FLOAT_EQ(sum(fcGraphicsDeviceXbox::kBox, 4), 1.0f);
    EXPECT_FLOAT_EQ(sum(fcGraphicsDeviceXbox::kHorizontal, 4), 1.0f);
    EXPECT_FLOAT_EQ(sum(fcGraphicsDeviceXbox::kVertical, 4), 1.0f);
    EXPECT_EQ(fcGraphicsDeviceXbox::kHorizontal[0].du, -1.5f);
    EXPECT_EQ(fcGraphicsDeviceXbox::kVertical[3].dv, 1.5f);
    EXPECT_EQ(fcGraphicsDeviceXbox::kBox[2].du, 0.5f);
    EXPECT_EQ(fcGraphicsDeviceXbox::kBox[2].dv, 0.5f);
}

TEST(PostProcessingNumbers, TheSpeedBlurInsetIsBounded)
{
    const struct {
        float speed_blur;
        float inset;
    } table[] = {
        {0.0f, 0.0f}, {0.5f, 2.0f}, {1.0f, 4.0f}, {3.0f, 12.0f},
        // Beyond a quarter of the 160 x 120 target's smaller side the zoom
        // would turn the image inside out: it stops at 30 texels.
        {100.0f, 30.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f},
    };
    for (const auto& row : table) {
        EXPECT_EQ(fcGraphicsDeviceXbox::SpeedBlurInset(row.speed_blur, 160, 120), row.inset) << row.speed_blur;
    }
    EXPECT_EQ(fcGraphicsDeviceXbox::SpeedBlurInset(100.0f, 160, 144), 36.0f);
}

TEST_F(PostProcessing, GlowPersistenceAndSpeedBlurReachTheNextEndOf3D)
{
    const struct {
        float glow_persistence;
        float speed_blur;
        const char* glow;
        const char* trail;
        const char* feedback;
    } table[] = {
        // c = clamp(1.19 p, 0, 0.9) + 0.1, k = 1 - 0.2 p; v = min(speed_blur, 0.6).
        {0.0f, 0.0f, "SetPixelConstant 0 0.1 0.08 0.07 0", "SetPixelConstant 1 1 1 1 0",
         "SetPixelConstant 0 0 0 0 0"},
        {1.0f, 1.0f, "SetPixelConstant 0 1 0.8 0.7 0", "SetPixelConstant 1 0.8 0.8 0.8 0",
         "SetPixelConstant 0 0.6 0.6 0.6 0.6"},
        {0.5f, 0.25f, "SetPixelConstant 0 0.695 0.556 0.4865 0", "SetPixelConstant 1 0.9 0.9 0.9 0",
         "SetPixelConstant 0 0.25 0.25 0.25 0.25"},
    };
    for (const auto& row : table) {
        FsPostProcessSettings settings;
        settings.glow_persistence = row.glow_persistence;
        settings.speed_blur = row.speed_blur;
        m_console->PostProcess(settings);
        EXPECT_EQ(m_console->post_settings[0], row.glow_persistence);
        EXPECT_EQ(m_console->post_settings[1], row.speed_blur);
        m_recording->ClearCalls();
        m_console->End3D();
        const std::vector<std::string> constants = m_recording->CallsNamed("SetPixelConstant");
        EXPECT_TRUE(Contains(constants, row.glow)) << row.glow;
        EXPECT_TRUE(Contains(constants, row.trail)) << row.trail;
        EXPECT_TRUE(Contains(constants, row.feedback)) << row.feedback;
    }
}

TEST_F(PostProcessing, SetPostTargetChangesOnlyToAnotherTarget)
{
    m_console->BeginScreenPasses();
    EXPECT_EQ(m_console->post_target_index, 9u);
    EXPECT_EQ(m_console->post_target_format, -1);
    m_recording->ClearCalls();
    m_console->SetPostTarget(2);
    m_console->SetPostTarget(2);
    EXPECT_EQ(m_recording->CallsNamed("SetRenderTarget").size(), 1u);
    EXPECT_EQ(m_console->post_target_index, 2u);
    EXPECT_EQ(m_console->post_target_format, 18);
    m_console->SetPostTarget(7);
    EXPECT_EQ(m_console->post_target_format, 19);
    EXPECT_EQ(m_recording->CallsNamed("SetRenderTarget").size(), 2u);
    EXPECT_EQ(m_recording->CallsNamed("SetViewport").back(), "SetViewport 0 0 160 120 0 1");
    m_console->EndScreenPasses();
    EXPECT_EQ(m_console->post_target_index, 9u);
    EXPECT_EQ(m_recording->GetRenderState(platform::RenderState::ColourWriteMask), 7u);
}

TEST_F(PostProcessing, CopiesPointSampleBetweenEqualSizesAndFilterOtherwise)
{
    const std::string pointMin = "SetTextureStageState 0 2 1";
    m_recording->ClearCalls();
    m_console->CopyTexture(m_console->post_targets[0], m_console->post_targets[1], 2);
    EXPECT_TRUE(Contains(m_recording->GetCalls(), pointMin));
    m_recording->ClearCalls();
    m_console->CopyTexture(m_console->post_targets[0], m_console->reduction_targets[0], 2);
    EXPECT_FALSE(Contains(m_recording->GetCalls(), pointMin));
    EXPECT_EQ(m_recording->CallsNamed("DrawVertices"), std::vector<std::string>{"DrawVertices 6 4 stride 40"});
    // Back on the back buffer with its depth buffer afterwards.
    EXPECT_EQ(m_recording->GetRenderTarget(), m_console->back_buffer);
    EXPECT_EQ(m_recording->GetDepthStencilSurface(), m_console->depth_buffer);
    // A texture that is not there draws nothing.
    m_recording->ClearCalls();
    m_console->CopyTexture(0, m_console->post_targets[1], 2);
    m_console->CopyTexture(m_console->post_targets[1], 0, 2);
    m_console->DrawTextureToScreen(0);
    m_console->FilterTexture(0, m_console->post_targets[1], 2, fcGraphicsDeviceXbox::kPair, 2, 2);
    EXPECT_TRUE(m_recording->CallsNamed("DrawVertices").empty());
}

TEST_F(PostProcessing, AKernelOfFiveTapsAddsItsSecondGroup)
{
    const Tap taps[5] = {{0.2f, 0, 0}, {0.2f, 0, 0}, {0.2f, 0, 0}, {0.2f, 0, 0}, {-0.2f, 1, 0}};
    m_recording->ClearCalls();
    m_console->FilterTexture(m_console->post_targets[0], m_console->reduction_targets[0], 5, taps, 2, 2);
    const std::vector<std::string>& calls = m_recording->GetCalls();
    std::vector<std::string> order;
    for (const std::string& line : calls) {
        if (line.rfind("DrawVertices", 0) == 0 || line == "SetRenderState 0 1") {
            order.push_back(line);
        }
    }
    // One strip per group; blending (one, one) is on from the second.
    EXPECT_EQ(order, (std::vector<std::string>{"DrawVertices 6 4 stride 40", "SetRenderState 0 1",
                                               "DrawVertices 6 4 stride 40"}));
    // The drawn rectangle is the source halved: 80 x 60 of the 80 x 60 target.
    EXPECT_TRUE(Contains(calls, "SetViewport 0 0 80 60 0 1"));
}

TEST_F(PostProcessing, TheHalfViewIsHalfOfTheDisplay)
{
    // A 576-line display: the half view is 320 x 288.
    m_device->Close();
    const qsDisplayModeArray& modes = m_console->adapters[0].modes;
    const qsDisplayMode* pal = nullptr;
    for (const qsDisplayMode& mode : modes) {
        if (mode.height == 576) {
            pal = &mode;
        }
    }
    ASSERT_NE(pal, nullptr);
    ASSERT_TRUE(m_console->SetDisplayMode(*pal));
    ASSERT_TRUE(m_console->Open());
    platform::RecordingDevice* rec = Recording(m_console);
    // Made with the other targets.
    const std::vector<std::string> made = rec->CallsNamed("CreateTexture");
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [](const std::string& line) {
        return line.rfind("CreateTexture 320x288 format 18 -> ", 0) == 0;
    }));
    ASSERT_TRUE(m_console->BeginFrame());
    rec->ClearCalls();
    m_console->End3D();
    m_console->End3D();
    EXPECT_TRUE(rec->CallsNamed("CreateTexture").empty()) << "nothing made at the end of 3D";
    EXPECT_TRUE(rec->CallsNamed("CreateTextureRegion").empty());
    EXPECT_TRUE(Contains(rec->GetCalls(), "SetViewport 0 0 160 144 0 1"));
}

TEST_F(PostProcessing, EndOf3DLeavesTheBackBufferWithDepthClearedAndTheViewport)
{
    ASSERT_TRUE(m_console->BeginFrame());
    m_console->SetViewport(View(0, 0, 320, 240));
    m_recording->ClearCalls();
    m_console->End3D();
    const std::vector<std::string> clears = m_recording->CallsNamed("Clear");
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears.back().rfind("Clear 0x6 0x00000000 1 0", 0), 0u) << clears.back();
    EXPECT_EQ(m_recording->GetRenderTarget(), m_console->back_buffer);
    EXPECT_EQ(m_recording->CallsNamed("SetViewport").back(), "SetViewport 0 0 320 240 0 1");
    // 2 halvings and a copy; 3 draws of the blur, 2 of the feedback, the
    // glow and 3 of its blur, 6 streaks and their sum; 2 halvings and a copy
    // for the metering image; the copy for in-game screens.
    EXPECT_EQ(m_recording->CallsNamed("DrawVertices").size(), 23u);
}

TEST_F(PostProcessing, MeteringOfAUniformByte)
{
    FsPostProcessSettings settings;
    settings.metering_fraction = 1.0f;
    float histogram[fcGraphicsDeviceXbox::kHistogramSize];
    for (u32 b : {0u, 1u, 77u, 128u, 254u, 255u}) {
        FillMetering(static_cast<u8>(b));
        m_console->MeasureLuminance(View(0, 0, 640, 480), settings, histogram);
        EXPECT_EQ(histogram[b], 1.0f) << b;
        EXPECT_FLOAT_EQ(histogram[256], static_cast<float>(b) / 255.0f) << "low " << b;
        EXPECT_FLOAT_EQ(histogram[257], static_cast<float>(b) / 255.0f) << "high " << b;
        EXPECT_FLOAT_EQ(histogram[258], static_cast<float>(b) / 255.0f) << "mean " << b;
    }
}

TEST_F(PostProcessing, MeteringRegions)
{
    // The 20 x 15 metering image: 10 everywhere, 200 in a block.
    auto Mark = [&](u32 x0, u32 y0, u32 x1, u32 y1) {
        FillMetering(10);
        for (u32 y = y0; y < y1; ++y) {
            for (u32 x = x0; x < x1; ++x) {
                m_console->luminance_copy[y * m_console->luminance_pitch + x] = 200;
            }
        }
    };
    float histogram[fcGraphicsDeviceXbox::kHistogramSize];
    FsPostProcessSettings settings;
    const struct {
        float fraction;
        FsViewport view;
        u32 x0, y0, x1, y1; // the region measured
    } table[] = {
        // The whole width and the upper two thirds.
        {1.0f, View(0, 0, 640, 480), 0, 0, 20, 10},
        // Half: borders of 5 columns and 3 rows.
        {0.5f, View(0, 0, 640, 480), 5, 3, 15, 7},
        // The right half of the display.
        {1.0f, View(320, 0, 320, 480), 10, 0, 20, 10},
        // A view reaching beyond the display measures what lies on it.
        {1.0f, View(600, 240, 640, 480), 18, 7, 20, 15},
    };
    for (const auto& row : table) {
        settings.metering_fraction = row.fraction;
        Mark(row.x0, row.y0, row.x1, row.y1);
        m_console->MeasureLuminance(row.view, settings, histogram);
        EXPECT_EQ(histogram[200], 1.0f) << row.fraction << " " << row.view.x;
        EXPECT_EQ(histogram[10], 0.0f) << row.fraction << " " << row.view.x;
    }
    // Nothing to measure: zero bins, the mean 0 and the levels at their ends.
    FillMetering(50);
    settings.metering_fraction = 1.0f;
    m_console->MeasureLuminance(View(0, 0, 10, 10), settings, histogram);
    EXPECT_EQ(histogram[50], 0.0f);
    EXPECT_EQ(histogram[256], FLT_MAX);
    EXPECT_EQ(histogram[257], -FLT_MAX);
    EXPECT_EQ(histogram[258], 0.0f);
    // Low and high: the first levels past 1% of the pixels from each end.
    FillMetering(100);
    for (u32 i = 0; i < 3; ++i) {
        m_console->luminance_copy[i] = 0;
    }
    m_console->luminance_copy[3] = 255;
    m_console->luminance_copy[4] = 255;
    m_console->MeasureLuminance(View(0, 0, 640, 480), settings, histogram);
    EXPECT_FLOAT_EQ(histogram[256], 0.0f) << "3 of 200 pixels are more than 1%";
    EXPECT_FLOAT_EQ(histogram[257], 100.0f / 255.0f) << "2 of 200 are not";
}

TEST_F(PostProcessing, TheFifthViewReusesTheLeastRecentRecord)
{
    const FsViewport views[5] = {View(0, 0, 320, 240), View(320, 0, 320, 240), View(0, 240, 320, 240),
                                 View(320, 240, 320, 240), View(0, 0, 640, 480)};
    for (u32 i = 0; i < 4; ++i) {
        ASSERT_TRUE(m_console->BeginFrame());
        fsViewRecord* record = m_console->FindViewRecord(views[i]);
        EXPECT_EQ(record, &m_console->view_states[i]) << "new views fill the records in order";
        record->slow_mean_level = 0.25f;
        record->low_level = 0.3f;
    }
    ASSERT_TRUE(m_console->BeginFrame());
    // The first view again: found and kept.
    fsViewRecord* again = m_console->FindViewRecord(views[0]);
    EXPECT_EQ(again, &m_console->view_states[0]);
    EXPECT_EQ(again->low_level, 0.3f);
    // The fifth takes the least recently looked-up record, the second.
    ASSERT_TRUE(m_console->BeginFrame());
    fsViewRecord* fifth = m_console->FindViewRecord(views[4]);
    EXPECT_EQ(fifth, &m_console->view_states[1]);
    EXPECT_EQ(fifth->viewport.width, 640);
    EXPECT_EQ(fifth->low_level, 0.0f);
    EXPECT_EQ(fifth->high_level, 1.0f);
    EXPECT_EQ(fifth->mean_level, 0.5f);
    EXPECT_EQ(fifth->slow_mean_level, 0.25f) << "the slow levels stay";
    EXPECT_EQ(fifth->last_frame, m_console->frame_count);
}

TEST_F(PostProcessing, ExposuresWithAndWithoutMetering)
{
    FcFrameClock& clock = FcFrameClock::Global();
    const float savedFrame = clock.application_frame_seconds;
    m_console->SetViewport(View(0, 0, 640, 480));
    FsPostProcessSettings settings;
    settings.default_exposure = 2.7f;
    settings.default_sky_exposure = 0.3f;
    settings.exposure_min = 0.5f;
    settings.exposure_max = 2.0f;
    settings.metering_fraction = 1.0f;
    // Without metering the defaults stand, even beyond the bounds.
    m_console->PostProcess(settings);
    fsViewRecord* record = m_console->FindViewRecord(m_console->viewport);
    EXPECT_EQ(record->exposure, 2.7f);
    EXPECT_EQ(record->sky_exposure, 0.3f);

    // With it: a dark picture (all 0) and a step of 0.4 x 0.5 s = 0.2.
    clock.application_frame_seconds = 0.5f;
    FillMetering(0);
    settings.auto_exposure = true;
    settings.default_exposure = 1.0f;
    settings.default_sky_exposure = 1.0f;
    settings.exposure_target = 0.5f;
    settings.exposure_sky_target = 0.5f;
    settings.adaptation_rate = 0.4f;
    settings.exposure_gain = 1.0f;
    m_console->PostProcess(settings);
    // The view's levels started at 0, 1 and 0.5 and moved by the step; the
    // slow ones (zero since the device opened) by half of it.
    EXPECT_FLOAT_EQ(record->low_level, 0.0f);
    EXPECT_FLOAT_EQ(record->high_level, 0.8f);
    EXPECT_FLOAT_EQ(record->mean_level, 0.3f);
    EXPECT_FLOAT_EQ(record->slow_mean_level, 0.0f);
    EXPECT_FLOAT_EQ(record->exposure, 1.2f);
    EXPECT_FLOAT_EQ(record->sky_exposure, 1.5f);
    m_console->PostProcess(settings);
    EXPECT_FLOAT_EQ(record->high_level, 0.6f);
    EXPECT_FLOAT_EQ(record->mean_level, 0.1f);
    m_console->PostProcess(settings);
    EXPECT_FLOAT_EQ(record->mean_level, 0.0f) << "the level stops at its target";
    EXPECT_FLOAT_EQ(record->exposure, 1.5f);
    // A bright picture: the exposure stops at its minimum, the sky's at 0.9.
    FillMetering(255);
    settings.exposure_gain = 10.0f;
    for (int i = 0; i < 20; ++i) {
        m_console->PostProcess(settings);
    }
    EXPECT_FLOAT_EQ(record->mean_level, 1.0f);
    EXPECT_FLOAT_EQ(record->exposure, 0.5f);
    EXPECT_FLOAT_EQ(record->sky_exposure, 0.9f);
    clock.application_frame_seconds = savedFrame;
}

TEST_F(PostProcessing, TheExposureConstantAndTheCompositeGeometry)
{
    const struct {
        float exposure;
        float e;
    } table[] = {{1.0f, 0.02f}, {1.02f, 0.02f}, {1.05f, 0.05f}, {2.0f, 0.1f}, {0.5f, 0.02f}};
    FsPostProcessSettings settings;
    m_console->SetViewport(View(0, 0, 640, 480));
    for (const auto& row : table) {
        settings.default_exposure = row.exposure;
        m_console->PostProcess(settings);
        const float* slot3 = m_recording->GetVertexConstant(3);
        EXPECT_EQ(slot3[0], 0.001f);
        EXPECT_EQ(slot3[1], 0.01f);
        EXPECT_NEAR(slot3[2], row.e, 1e-6f) << row.exposure;
        EXPECT_NEAR(slot3[3], 1.0f - row.e, 1e-6f) << row.exposure;
    }
    // One list of pieces, two triangles each: the quarter-size reads are
    // held at their regions' edges by pieces two pixels wide along the
    // display's edges. A whole-display view has three columns and three
    // rows of them; the right half of the display meets only the right edge.
    m_recording->ClearCalls();
    m_console->PostProcess(settings);
    EXPECT_EQ(m_recording->CallsNamed("DrawVertices"), std::vector<std::string>{"DrawVertices 5 54 stride 40"});
    m_console->SetViewport(View(320, 0, 320, 480));
    m_recording->ClearCalls();
    m_console->PostProcess(settings);
    EXPECT_EQ(m_recording->CallsNamed("DrawVertices"), std::vector<std::string>{"DrawVertices 5 36 stride 40"});
}
