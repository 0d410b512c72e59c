// The GUI's 2D helpers and sprite quads as they reach the graphics device:
// edges, alphas, texture coordinates, sampling flags and primitive kinds.
#include "tests/graphics/PrimitiveCapture.h"
#include "tests/sim/ContentVolumeSupport.h"

#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiSprites.h"
#include "services/resource/FiResource.h"

#include <gtest/gtest.h>

namespace {

// Draws GUI quads, arrows and sprites into a recording graphics device and compares the vertices
// that arrive with hand-worked values. Drawing tests open a capture scope, call a helper, then
// read the scope's draws in call order; most pass them to one shared corner check. The word-wrap
// test stands apart: it loads a generated font and derives its line widths from measured text, so
// it does not depend on exact glyph sizes.
const float kWhite[3] = {1.0f, 1.0f, 1.0f};

// The expected position and alpha of one vertex; depth is the same for the whole GUI and is
// checked separately.
struct sCornerCheck {
    float x;
    float y;
    float a;
};

// Compares corners in the order the vertices were submitted. For a quad strip that is top left,
// bottom left, top right, bottom right, so vertices 0 and 2 span the top edge.
void ExpectCorners(const tcPrimitiveCapture::sDraw& draw, std::initializer_list<sCornerCheck> corners)
{
    // Must come before the loop, which indexes the vertices by the number of expected corners. A
    // mismatch ends only this helper, not the calling test.
    ASSERT_EQ(draw.vertices.size(), corners.size());
    u32 i = 0;
    for (const sCornerCheck& c : corners) {
        EXPECT_FLOAT_EQ(draw.vertices[i].x, c.x) << "vertex " << i;
        EXPECT_FLOAT_EQ(draw.vertices[i].y, c.y) << "vertex " << i;
        EXPECT_FLOAT_EQ(draw.vertices[i].a, c.a) << "vertex " << i;
        EXPECT_FLOAT_EQ(draw.vertices[i].z, kGuiDepth) << "vertex " << i;
        ++i;
    }
}

} // namespace

TEST(GuiDrawing, QuadsFloorTheirEdgesAndClampAlpha)
{
    tcCaptureScope scope;
    // The far edges are floored after adding: 10.7 + 5.6 = 16.3 gives 16, where flooring position
    // and size apart would give 15. Alpha 1.5 comes out as 1.
    DrawQuad(kWhite, 10.7f, 20.2f, 5.6f, 3.3f, 1.5f, nullptr);
    // Only x is centred: 320 - 100 / 2 = 270, while y = 10 stays the top edge.
    DrawCentredQuad(kWhite, 320.0f, 10.0f, 100.0f, 20.0f, -0.5f, nullptr);
    ASSERT_EQ(scope.device.draws.size(), 2u);
    const auto& quad = scope.device.draws[0];
    EXPECT_EQ(quad.kind, FsPrimitiveList::kTriangleStrip);
    EXPECT_EQ(quad.state & 0xF, FsPrimitiveList::kBlendAlpha);
    ExpectCorners(quad, {{10, 20, 1}, {10, 23, 1}, {16, 20, 1}, {16, 23, 1}});
    // Texture coordinates are inset by 0.01 on each side rather than running from 0 to 1.
    const float uv[4][2] = {{0.01f, 0.01f}, {0.01f, 0.99f}, {0.99f, 0.01f}, {0.99f, 0.99f}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.vertices[i].u, uv[i][0]);
        EXPECT_FLOAT_EQ(quad.vertices[i].v, uv[i][1]);
    }
    ExpectCorners(scope.device.draws[1], {{270, 10, 0}, {270, 30, 0}, {370, 10, 0}, {370, 30, 0}});
}

TEST(GuiDrawing, FadeBarsKeepTheLeftAlphaAndClampTheRight)
{
    // The second case tells the two ends apart: the left keeps 1.3 unclamped while the right stops
    // at 1.
    const struct {
        float alpha;
        float fade;
        float left;
        float right;
    } cases[] = {{0.8f, 1.0f, 0.8f, 0.0f}, {1.3f, 0.2f, 1.3f, 1.0f}, {0.5f, 0.0f, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        // A new scope for each case keeps its bar at index 0.
        tcCaptureScope scope;
        FcPrimitiveBatch::Get().SetColour(0.2f, 0.4f, 0.6f, 1.0f);
        // Unlike the plain quad, position and size are floored separately: 5 + 100 = 105, although
        // 5.5 + 100.7 would floor to 106.
        DrawFadeBar(5.5f, 7.9f, 100.7f, 10.2f, c.alpha, c.fade);
        ASSERT_EQ(scope.device.draws.size(), 1u);
        const auto& bar = scope.device.draws[0];
        EXPECT_FALSE(bar.textured);
        ExpectCorners(bar, {{5, 7, c.left}, {5, 17, c.left}, {105, 7, c.right}, {105, 17, c.right}});
        // The batch's colour carries over.
        EXPECT_FLOAT_EQ(bar.vertices[3].g, 0.4f);
    }
}

TEST(GuiDrawing, SelectorArrowsPointOutOfTheRowEnds)
{
    tcCaptureScope scope;
    const float amber[3] = {1.0f, 205.0f / 255.0f, 41.0f / 255.0f};
    DrawSelectorArrows(amber, 100.0f, 50.0f, 200.0f, 20.0f, 0.9f, true, true);
    DrawSelectorArrows(amber, 100.0f, 50.0f, 200.0f, 20.0f, 0.9f, false, true);
    ASSERT_EQ(scope.device.draws.size(), 2u);
    const auto& both = scope.device.draws[0];
    EXPECT_EQ(both.kind, FsPrimitiveList::kTriangleList);
    // Each tip lies at half height, 50 + 20 / 2 = 60, on the row's outer end; the bases lie 20
    // inwards, at 120 and 280. Both arrows share one draw.
    ExpectCorners(both, {{100, 60, 0.9f}, {120, 70, 0.9f}, {120, 50, 0.9f},
                         {280, 50, 0.9f}, {280, 70, 0.9f}, {300, 60, 0.9f}});
    EXPECT_EQ(scope.device.draws[1].vertices.size(), 3u);
}

TEST(GuiDrawing, WordWrapBreaksAtSeparatorsAndNeverBreaksWords)
{
    ScopedContentVolume content(GeneratedContentFolder());
    FcFont* font = CastObject<FcFont>(LoadResource(FcFont::GetStaticClass(), "graphics/fonts/agency_18.fab"));
    ASSERT_NE(font, nullptr);
    // The cast drops the fraction, so the added 2 leaves slack for the first two words and their
    // spaces to fit.
    const u32 twoWords = static_cast<u32>(font->MeasureTextNarrow("aaa bbb ")) + 2;
    const u32 whole = static_cast<u32>(font->MeasureTextNarrow("aaa bbb ccc"));
    // Without this the three-word text could fit in the narrower width and the wrapping case would
    // prove nothing.
    ASSERT_LT(twoWords, whole);
    // Half of three letters, so a word of eight cannot fit and must overflow its line whole.
    const u32 narrow = static_cast<u32>(font->MeasureTextNarrow("aaa")) / 2;
    const struct {
        const char* text;
        u32 width;
        std::vector<const char*> lines;
    } cases[] = {
        {"", 1000, {}},
        {"aaa bbb ccc", whole + 10, {"aaa bbb ccc"}},
        {"aaa bbb ccc", twoWords, {"aaa bbb ", "ccc"}},
        {"aaaaaaaa ", narrow, {"aaaaaaaa ", ""}},
        {"aaaaaaaa", narrow, {"aaaaaaaa"}},
    };
    for (const auto& c : cases) {
        FcArray<FcString> lines;
        // A stale entry shows that the narrow form empties the array first; the empty text must
        // leave no lines at all.
        lines.Add(FcString("left over"));
        WordWrap(FcString(c.text), lines, font, c.width, FcString(" "));
        ASSERT_EQ(lines.count, c.lines.size()) << c.text;
        for (u32 i = 0; i < lines.count; ++i) {
            EXPECT_STREQ(lines[i].GetChars(), c.lines[i]) << c.text;
        }
    }
    // The wide form appends.
    FcArray<FcUnicodeString> wide;
    wide.Add(FcUnicodeString(u"kept"));
    WordWrapUnicode(FcUnicodeString(u"aaa bbb ccc"), font, wide, twoWords, FcString(" "));
    // The kept entry plus the two wrapped lines.
    ASSERT_EQ(wide.count, 3u);
    EXPECT_TRUE(wide[2] == FcUnicodeString(u"ccc"));
}

TEST(GuiSprites, FadeModesCapEachCorner)
{
    // Corners run top left, bottom left, top right, bottom right. Modes 1 to 4 zero the left,
    // right, top and bottom edge in turn and cap the opposite edge at 0.7, so alpha 0.5 passes
    // unchanged. Modes 0 and 9 stay uniform.
    const struct {
        u32 mode;
        float alpha;
        float corners[4];
    } cases[] = {
        {0, 1.0f, {1, 1, 1, 1}},       {1, 1.0f, {0, 0, 0.7f, 0.7f}}, {1, 0.5f, {0, 0, 0.5f, 0.5f}},
        {2, 1.0f, {0.7f, 0.7f, 0, 0}}, {3, 1.0f, {0, 0.7f, 0, 0.7f}}, {4, 1.0f, {0.7f, 0, 0.7f, 0}},
        {0, 1.5f, {1, 1, 1, 1}},       {9, 0.3f, {0.3f, 0.3f, 0.3f, 0.3f}},
    };
    for (const auto& c : cases) {
        tcCaptureScope scope;
        DrawFadedQuad(c.mode, nullptr, 1.5f, 2.5f, 10.0f, 10.0f, c.alpha, 1, 1, 1);
        ASSERT_EQ(scope.device.draws.size(), 1u);
        ExpectCorners(scope.device.draws[0], {{1, 2, c.corners[0]}, {1, 12, c.corners[1]},
                                              {11, 2, c.corners[2]}, {11, 12, c.corners[3]}});
    }
}

TEST(GuiSprites, ScrolledQuadWrapsTheShiftedPart)
{
    tcCaptureScope scope;
    // A shift of 0.25 over width 100 splits the quad at 75: the first part shows u from 0.25 to 1,
    // the second fills the last 25 with u from 0 to 0.25.
    DrawScrolledQuad(0, nullptr, 0.25f, 0.0f, 0.0f, 100.0f, 20.0f, 1.0f, false, 1, 1, 1);
    ASSERT_EQ(scope.device.draws.size(), 2u);
    const auto& first = scope.device.draws[0].vertices;
    const auto& second = scope.device.draws[1].vertices;
    EXPECT_FLOAT_EQ(first[0].x, 0.0f);
    EXPECT_FLOAT_EQ(first[2].x, 75.0f);
    EXPECT_FLOAT_EQ(first[0].u, 0.25f);
    EXPECT_FLOAT_EQ(first[2].u, 1.0f);
    EXPECT_FLOAT_EQ(second[0].x, 75.0f);
    EXPECT_FLOAT_EQ(second[2].x, 100.0f);
    EXPECT_FLOAT_EQ(second[0].u, 0.0f);
    EXPECT_FLOAT_EQ(second[2].u, 0.25f);
    // Shift 0: the whole texture in the first quad, the second empty.
    DrawScrolledQuad(0, nullptr, 0.0f, 0.0f, 0.0f, 100.0f, 20.0f, 1.0f, false, 1, 1, 1);
    // Index 3 because the earlier call's two draws are still recorded.
    const auto& empty = scope.device.draws[3].vertices;
    EXPECT_FLOAT_EQ(empty[0].x, empty[2].x);
}

TEST(GuiSprites, ClippedQuadFadesTowardsTheClipEdge)
{
    tcCaptureScope scope;
    // The quad spans -20 to 80 and the clip starts at 0, so 20 of its 100 units are cut and u
    // starts at 0.2.
    DrawClippedQuad(1, nullptr, 0.0f, 100.0f, -20.0f, 10.0f, 100.0f, 30.0f, 1.0f, 1, 1, 1);
    ASSERT_EQ(scope.device.draws.size(), 2u);
    const auto& first = scope.device.draws[0].vertices;
    EXPECT_FLOAT_EQ(first[0].x, 0.0f);
    EXPECT_FLOAT_EQ(first[0].u, 0.2f);
    EXPECT_FLOAT_EQ(first[0].a, 0.0f);
    EXPECT_FLOAT_EQ(first[2].x, 80.0f);
    EXPECT_FLOAT_EQ(first[2].u, 1.0f);
    EXPECT_FLOAT_EQ(first[2].a, 80.0f / 150.0f);
    const auto& second = scope.device.draws[1].vertices;
    // Nothing is left for the second quad, yet it is still submitted, with zero width at 80.
    EXPECT_FLOAT_EQ(second[0].x, 80.0f);
    EXPECT_FLOAT_EQ(second[2].x, 80.0f);
    // Modes other than 1 and 2, and a quad without width, draw nothing.
    DrawClippedQuad(3, nullptr, 0.0f, 100.0f, -20.0f, 10.0f, 100.0f, 30.0f, 1.0f, 1, 1, 1);
    // Mode 2 is a drawing mode, so here the zero width alone stops the draw.
    DrawClippedQuad(2, nullptr, 0.0f, 100.0f, -20.0f, 10.0f, 0.0f, 30.0f, 1.0f, 1, 1, 1);
    EXPECT_EQ(scope.device.draws.size(), 2u);
}
