// The widget base: slide and fade, texts, the textured quad and frame, and
// the shared screen metrics.
#include "tests/graphics/PrimitiveCapture.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "gui/GuiDrawing.h"
#include "gui/qiWidget.h"
#include "gui/qsScreenMetrics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The smallest widget that can be made: it fills in the base's Clone and Render and draws nothing
// itself, so the tests see the base class's own work.
class tcPanel : public qiWidget {
public:
    FiObject* Clone() const override { return nullptr; }
    void Render(float, int, float) override {}
};

// A texture of 2 x 2 texels for the frame's quads.
fcTextureXbox* SmallTexture()
{
    fcTextureXbox* texture = fcTextureXbox::Create();
    const u32 texels[4] = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFFFFu};
    EXPECT_TRUE(texture->SetImage(platform::PixelFormat::A8R8G8B8, 2, 2, texels, sizeof texels));
    return texture;
}

// Puts the shared metrics back after a test that sets them.
class tcMetricsScope {
public:
    tcMetricsScope() : m_saved(qsScreenMetrics::Get()) {}
    ~tcMetricsScope() { qsScreenMetrics::Get() = m_saved; }

private:
    // A full copy by value, because InitScreenMetrics changes the shared object in place.
    qsScreenMetrics m_saved;
};

} // namespace

// Position is start + (end - start) * fade, so at fade 0.5 x is 100 and y is 200. The alpha is
// half the fade up to and including 0.8, then jumps to 0.7.
TEST(WidgetBase, UpdateSlidesFromStartToEndAndStepsTheAlpha)
{
    tcMetricsScope metrics;
    qsDisplayMode mode;
    mode.width = 640;
    mode.height = 480;
    mode.SetTitleSafeArea();
    qiWidget::InitScreenMetrics(mode);
    const float safeLeft = static_cast<float>(mode.safe_left);

    tcPanel panel;
    panel.start[0] = 0;
    panel.start[1] = 100;
    panel.end[0] = 200;
    panel.end[1] = 300;
    const struct {
        float fade;
        float alpha;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.25f}, {0.8f, 0.4f}, {0.81f, 0.7f}, {1.0f, 0.7f}};
    for (const auto& c : cases) {
        panel.Update(0.016f, 0, c.fade);
        EXPECT_FLOAT_EQ(panel.alpha, c.alpha) << c.fade;
        EXPECT_FLOAT_EQ(panel.x, 200.0f * c.fade) << c.fade;
        EXPECT_FLOAT_EQ(panel.y, 100.0f + 200.0f * c.fade) << c.fade;
        // The text slides in from 0 to 14 pixels right of the safe area's left edge.
        EXPECT_FLOAT_EQ(panel.text_x, (safeLeft + 14.0f) * c.fade) << c.fade;
    }
    // Unsigned coordinates: past 2^31 they stay large and positive.
    panel.start[0] = 0x80000000u;
    // Read as a signed number this start would be -2^31. At fade 0 the end plays no part, so x
    // must equal the start exactly.
    panel.Update(0.0f, 1, 0.0f);
    EXPECT_FLOAT_EQ(panel.x, 2147483648.0f);
}

TEST(WidgetBase, MetricsBeforeAndAfterInit)
{
    // A separately made object, so earlier changes to the shared metrics cannot affect these
    // defaults.
    const qsScreenMetrics fresh;
    EXPECT_EQ(fresh.width, 640u);
    EXPECT_EQ(fresh.height, 480u);
    EXPECT_EQ(fresh.centre_x, 320u);
    EXPECT_EQ(fresh.centre_y, 240u);
    EXPECT_EQ(fresh.message_width, 320u);
    EXPECT_EQ(fresh.title_height, 70u);
    EXPECT_EQ(fresh.display_mode.safe_left, 0);
    EXPECT_EQ(fresh.display_mode.safe_bottom, 0);

    tcMetricsScope scope;
    qsDisplayMode mode;
    // An odd width shows the rounding: 721 / 2 gives 360 for both the centre and the message
    // width.
    mode.width = 721;
    mode.height = 576;
    mode.SetTitleSafeArea();
    qiWidget::InitScreenMetrics(mode);
    const qsScreenMetrics& m = qsScreenMetrics::Get();
    EXPECT_EQ(m.width, 721u);
    EXPECT_EQ(m.centre_x, 360u);
    EXPECT_EQ(m.centre_y, 288u);
    EXPECT_EQ(m.message_width, 360u);
    // The title starts at the top of the safe area, while its height keeps the default 70.
    EXPECT_EQ(m.title_y, static_cast<u32>(mode.safe_top));
    EXPECT_EQ(m.title_height, 70u);
}

// At most 1023 characters are kept: 1023 pass whole, and 1024 already lose one. Both the text and
// the sub text follow this rule.
TEST(WidgetBase, SetTextWidensAndCutsAt1023)
{
    tcPanel panel;
    const struct {
        size_t length;
        u32 kept;
    } cases[] = {{0, 0}, {5, 5}, {1023, 1023}, {1024, 1023}, {3000, 1023}};
    for (const auto& c : cases) {
        // Where char is signed this byte is negative. It must widen to 0xE9, not to a
        // sign-extended 0xFFE9.
        const std::string text(c.length, '\xE9');
        panel.SetText(FcString(text.c_str()));
        panel.SetSubText(FcString(text.c_str()));
        EXPECT_EQ(panel.text.GetLength(), c.kept) << c.length;
        EXPECT_EQ(panel.sub_text.GetLength(), c.kept) << c.length;
        // The empty text has no first character to look at.
        if (c.kept != 0) {
            EXPECT_EQ(panel.text.GetChars()[0], 0xE9u);
        }
    }
}

TEST(WidgetBase, TextureQuadPicksCornersFromTheTable)
{
    // Draws made while this scope lives are gathered in scope.device.draws instead of reaching a
    // screen.
    tcCaptureScope scope;
    tcPanel panel;
    const int corners[4] = {3, 3, 3, 3};
    // Neither a texture passed nor one of its own: nothing.
    panel.DrawTextureQuad(0, 0, 10, 10, corners, 1.0f, 1, 1, 1, nullptr);
    EXPECT_TRUE(scope.device.draws.empty());

    fcTextureXbox* texture = SmallTexture();
    panel.texture = texture;
    // Each number picks one vertex's texture coordinates from the table: 0 is (0, 0), 4 is (0,
    // 0.5), 5 is (1, 0.5) and 3 is (1, 1).
    const int mixed[4] = {0, 4, 5, 3};
    // No texture is passed, so the panel's own is used. The alpha of 2.0 must arrive at the
    // vertices as 1.0.
    panel.DrawTextureQuad(1.5f, 2.5f, 11.5f, 12.5f, corners, 2.0f, 0.5f, 0.5f, 0.5f, nullptr);
    panel.DrawTextureQuad(0, 0, 10, 10, mixed, 0.5f, 1, 1, 1, nullptr);
    ASSERT_EQ(scope.device.draws.size(), 2u);
    const auto& single = scope.device.draws[0];
    EXPECT_EQ(single.flags, kGuiSharpClamped);
    EXPECT_EQ(single.image, texture);
    for (const FsPrimitiveVertex& v : single.vertices) {
        EXPECT_FLOAT_EQ(v.u, 1.0f);
        EXPECT_FLOAT_EQ(v.v, 1.0f);
        EXPECT_FLOAT_EQ(v.a, 1.0f);
    }
    // Edges are not rounded.
    EXPECT_FLOAT_EQ(single.vertices[0].x, 1.5f);
    EXPECT_FLOAT_EQ(single.vertices[3].y, 12.5f);
    const float uv[4][2] = {{0, 0}, {0, 0.5f}, {1, 0.5f}, {1, 1}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(scope.device.draws[1].vertices[i].u, uv[i][0]);
        EXPECT_FLOAT_EQ(scope.device.draws[1].vertices[i].v, uv[i][1]);
    }
    panel.texture.Release();
}

TEST(WidgetBase, EmptyFrameStillDrawsItsCorners)
{
    tcCaptureScope scope;
    tcPanel panel;
    fcTextureXbox* texture = SmallTexture();
    panel.texture = texture;
    panel.alpha = 0.7f;
    // With no width or height the frame still issues nine quads, and its corner pieces alone span
    // 60 by 60.
    panel.DrawFrame(100.0f, 200.0f, 0.0f, 0.0f);
    ASSERT_EQ(scope.device.draws.size(), 9u);
    // The limits start inside out, so the first vertex replaces all four.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const auto& draw : scope.device.draws) {
        for (const FsPrimitiveVertex& v : draw.vertices) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
            EXPECT_FLOAT_EQ(v.a, 0.7f);
        }
    }
    EXPECT_FLOAT_EQ(right - left, 60.0f);
    EXPECT_FLOAT_EQ(bottom - top, 60.0f);
    // The top-left corner is the texture as it stands; the bottom-right one
    // turned half round.
    EXPECT_FLOAT_EQ(scope.device.draws[0].vertices[0].u, 0.0f);
    // The last vertex of the bottom-right quad carries the texture's (0, 0) corner, which the
    // top-left quad has on its first vertex. That is the half turn.
    EXPECT_FLOAT_EQ(scope.device.draws[8].vertices[3].u, 0.0f);
    EXPECT_FLOAT_EQ(scope.device.draws[8].vertices[3].v, 0.0f);
    panel.texture.Release();
}
