// The frames' corner texture as the generator makes it: the frames put its
// texel (0, 0) at the outer corner and (1, 1) inside, and stretch the u = 1
// and v = 1 lines along the edges, so it must be clear outside and opaque
// inside, or every frame shows a solid square with a bite out of it; and
// the frames draw it white, so its own colour is the panel's. A frame's
// border is 30 pixels outside its rectangle and the toggle draws its frame
// 15 pixels inside its box, so the outer half of the border stays clear:
// the frame keeps to the box, off the pilot's name above a gears toggle.
//
// The title and footer bars' band: drawn 70 pixels high from the bar's top,
// it fills the top 36 of them and is clear below, so a title bar leaves the
// name at the top of the panel under it in sight.
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/widgets/TexelSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(FrameCornerTexture, IsClearOverTheBorderOuterHalfAndOpaqueInside)
{
    ScopedContentVolume content(GeneratedContentFolder());
    sTexels t;
    ASSERT_TRUE(LoadTexels("graphics/gui/corner.fab", t));
    const u32 w = t.width;
    const u32 h = t.height;
    ASSERT_EQ(w, 32u);
    ASSERT_EQ(h, 32u);
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            if (x < w / 2 || y < h / 2) {
                ASSERT_TRUE(t.Clear(x, y)) << "the border's outer half at (" << x << ", " << y << ")";
            }
        }
    }
    const struct {
        const char* where;
        u32 x, y;
    } inside[] = {
        {"the inside corner", w - 1, h - 1},
        {"inside the top edge", w - 1, h * 3 / 4},
        {"inside the left edge", w * 3 / 4, h - 1},
    };
    for (const auto& c : inside) {
        // Mostly opaque and dark enough under light text.
        EXPECT_GE(t.Alpha(c.x, c.y), 192) << c.where;
        for (u32 channel = 0; channel < 3; ++channel) {
            EXPECT_LE(t.At(c.x, c.y, channel), 64) << c.where << " channel " << channel;
        }
    }
    // The rim between: lighter than the panel, along both edges.
    auto lit = [&](u32 x, u32 y) { return t.Alpha(x, y) >= 192 && t.At(x, y, 0) > 128; };
    bool topRim = false;
    bool leftRim = false;
    for (u32 i = h / 2; i < h * 3 / 4; ++i) {
        topRim = topRim || lit(w - 1, i);
        leftRim = leftRim || lit(i, h - 1);
    }
    EXPECT_TRUE(topRim);
    EXPECT_TRUE(leftRim);
}

// The accent texture the in-race menus draw over two of their frame's
// corners (and the gallery card's panel): it must keep to the same inner
// half of the border with its rim on the frame's rim, or the accents stick
// out past the frame they stand on.
TEST(FrameCornerTexture, AccentKeepsToTheFrameAndLightsItsRim)
{
    ScopedContentVolume content(GeneratedContentFolder());
    sTexels frame;
    sTexels accent;
    ASSERT_TRUE(LoadTexels("graphics/gui/corner.fab", frame));
    ASSERT_TRUE(LoadTexels("graphics/gui/corner2.fab", accent));
    ASSERT_EQ(accent.width, frame.width);
    ASSERT_EQ(accent.height, frame.height);
    const u32 w = accent.width;
    const u32 h = accent.height;
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            if (x < w / 2 || y < h / 2) {
                ASSERT_TRUE(accent.Clear(x, y)) << "the border's outer half at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GE(accent.Alpha(w - 1, h - 1), 192) << "the inside corner";
    // Scanning in from the outer edge along the stretched column and row,
    // the first lit texel of each texture: the rims meet within a texel.
    auto firstLit = [](const sTexels& t, bool alongColumn) {
        for (u32 i = 0; i < t.height; ++i) {
            const u32 x = alongColumn ? t.width - 1 : i;
            const u32 y = alongColumn ? i : t.height - 1;
            if (t.Alpha(x, y) >= 192 && t.At(x, y, 0) > 128) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    for (const bool column : {true, false}) {
        const int f = firstLit(frame, column);
        const int a = firstLit(accent, column);
        ASSERT_GE(f, 0);
        ASSERT_GE(a, 0) << (column ? "column" : "row");
        EXPECT_LE(std::abs(f - a), 1) << (column ? "column" : "row");
    }
}

TEST(TitleBandTexture, FillsTheTopOfTheBarAndIsClearBelow)
{
    ScopedContentVolume content(GeneratedContentFolder());
    sTexels t;
    ASSERT_TRUE(LoadTexels("graphics/gui/title_back.fab", t));
    ASSERT_GE(t.width, 16u);
    ASSERT_GE(t.height, 32u);
    // Rows as the bar draws them, 70 pixels high.
    auto row = [&](float pixel) { return static_cast<u32>(pixel / 70.0f * static_cast<float>(t.height)); };
    // The stretched left column: the band from 3 to 33 pixels, the texts' line.
    for (u32 y = row(3.0f); y <= row(33.0f); ++y) {
        EXPECT_GE(t.Alpha(0, y), 192) << "row " << y;
    }
    for (u32 y = row(38.0f); y < t.height; ++y) {
        for (u32 x = 0; x < t.width; ++x) {
            ASSERT_TRUE(t.Clear(x, y)) << "(" << x << ", " << y << ")";
        }
    }
    // The end as stored rounds off: drawn in its middle, clear at its right
    // edge's top and bottom.
    EXPECT_GE(t.Alpha(t.width / 2, row(18.0f)), 192);
    EXPECT_TRUE(t.Clear(t.width - 1, row(1.0f)));
    EXPECT_TRUE(t.Clear(t.width - 1, row(35.0f)));
}
