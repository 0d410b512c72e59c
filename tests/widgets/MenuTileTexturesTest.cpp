// The menus' tiles as the generator makes them. A tape draws each entry's
// picture at 64 x 64 and its amber outline over it, at a row 82 pixels
// above the safe area's bottom with the button hints 32 above it: a tile's
// picture shows in its top 64 x 48, inside the outline, and is clear below,
// or the picture hangs out of its tile over the hints. The split-screen
// select's panels carry white text: the pilot's name at the panel's top
// right and the empty slot's prompts in its middle. The scroll arrows that a
// tape, a panel's pilot menu and the session browser's rows draw are arrows
// on clear ground, white for the drawers' amber tint.
#include "gui/GuiTextureTable.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/widgets/TexelSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr u32 kTile = 64;
constexpr u32 kShown = 48;

// Every texel below the shown part is clear: "" or where one is not.
std::string ClearBelowShown(const sTexels& t)
{
    for (u32 y = kShown; y < t.height; ++y) {
        for (u32 x = 0; x < t.width; ++x) {
            if (!t.Clear(x, y)) {
                return "texel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return "";
}

class MenuTileTextures : public ::testing::Test {
protected:
    ScopedContentVolume content{GeneratedContentFolder()};
};

TEST_F(MenuTileTextures, EveryTilePictureFillsTheShownPartAndNothingBelowIt)
{
    std::vector<std::string> pictures;
    for (u32 row = 23; row <= 114; ++row) {
        // The state badges and the medals are marks over a picture.
        if ((row < 34 || row > 36) && (row < 46 || row > 48)) {
            pictures.push_back(GetGuiTexturePath(row));
        }
    }
    const std::string thumbnails = GeneratedContentFolder() + "/gallery/thumbnails";
    for (const auto& file : std::filesystem::directory_iterator(thumbnails)) {
        pictures.push_back("gallery/thumbnails/" + file.path().filename().string());
    }
    pictures.push_back("graphics/gui/icons/credits.fab");
    ASSERT_GT(pictures.size(), 90u);
    for (const std::string& name : pictures) {
        sTexels t;
        ASSERT_TRUE(LoadTexels(name, t)) << name;
        ASSERT_EQ(t.width, kTile) << name;
        ASSERT_EQ(t.height, kTile) << name;
        EXPECT_EQ(ClearBelowShown(t), "") << name;
        for (const auto& [x, y] : {std::pair{0u, 0u}, {kTile - 1, 0u}, {0u, kShown - 1}, {kTile - 1, kShown - 1}}) {
            EXPECT_TRUE(t.Opaque(x, y)) << name << " at (" << x << ", " << y << ")";
        }
    }
}

TEST_F(MenuTileTextures, TheMarksOverATileStayInsideIt)
{
    std::vector<u32> rows = {34, 35, 36, 46, 47, 48};
    for (u32 row = kGoldMedalFrames; row < kBronzeMedalFrames + kMedalFrameCount; ++row) {
        rows.push_back(row);
    }
    for (const u32 row : rows) {
        sTexels t;
        ASSERT_TRUE(LoadTexels(GetGuiTexturePath(row), t)) << row;
        ASSERT_EQ(t.width, kTile) << row;
        ASSERT_EQ(t.height, kTile) << row;
        EXPECT_EQ(ClearBelowShown(t), "") << GetGuiTexturePath(row);
    }
}

TEST_F(MenuTileTextures, TheOutlineFramesTheShownPartAndTheHighlightStandsRoundIt)
{
    sTexels outline;
    ASSERT_TRUE(LoadTexels(GetGuiTexturePath(21), outline));
    ASSERT_EQ(outline.width, kTile);
    ASSERT_EQ(outline.height, kTile);
    EXPECT_EQ(ClearBelowShown(outline), "");
    // A frame: its corners and edges drawn, the picture seen through it.
    const struct {
        u32 x, y;
        bool drawn;
    } outlineCases[] = {
        {0, 0, true},           {kTile - 1, 0, true},          {0, kShown - 1, true},
        {kTile - 1, kShown - 1, true}, {kTile / 2, 0, true},   {kTile / 2, kShown - 1, true},
        {kTile / 2, kShown / 2, false}, {8, 8, false},         {kTile - 9, kShown - 9, false},
    };
    for (const auto& c : outlineCases) {
        EXPECT_EQ(outline.Opaque(c.x, c.y), c.drawn) << "(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(outline.Clear(c.x, c.y), !c.drawn) << "(" << c.x << ", " << c.y << ")";
    }
    // The tape draws the highlight 6 pixels left of and 8 above the tile,
    // at its own size: as far again right and below centres it on the tile.
    sTexels glow;
    ASSERT_TRUE(LoadTexels(GetGuiTexturePath(22), glow));
    EXPECT_EQ(glow.width, kTile + 12);
    EXPECT_EQ(glow.height, kShown + 16);
    EXPECT_TRUE(glow.Clear(6 + kTile / 2, 8 + kShown / 2));
    EXPECT_FALSE(glow.Clear(6, 8 + kShown / 2));
}

TEST_F(MenuTileTextures, TheSplitScreenPanelsLeaveRoomForTheirWhiteTexts)
{
    // Panels are drawn at 268 x 145. The pilot's name ends 5 pixels in from
    // the right and stands 7 to 23 pixels from the top; the slot prompts
    // fill the blank panel's middle.
    auto dark = [](const sTexels& t, u32 x, u32 y) {
        return t.Opaque(x, y) && t.At(x, y, 0) <= 160 && t.At(x, y, 1) <= 160 && t.At(x, y, 2) <= 160;
    };
    for (u32 row = 5; row <= 17; ++row) {
        const char* name = GetGuiTexturePath(row);
        sTexels t;
        ASSERT_TRUE(LoadTexels(name, t)) << name;
        ASSERT_GE(t.width, 64u) << name;
        ASSERT_GE(t.height, 32u) << name;
        const u32 right = t.width * 265 / 268;
        const u32 top = t.height * 5 / 145;
        const u32 bottom = t.height * 25 / 145;
        const bool blank = row == 17;
        const u32 x0 = blank ? 1 : t.width / 2;
        const u32 y1 = blank ? t.height - 1 : bottom;
        for (u32 y = blank ? 1 : top; y < y1; ++y) {
            for (u32 x = x0; x < (blank ? t.width - 1 : right); ++x) {
                ASSERT_TRUE(dark(t, x, y)) << name << " at (" << x << ", " << y << ")";
                // Plain: the name and the prompts are never crossed by a mark.
                for (u32 c = 0; c < 3; ++c) {
                    ASSERT_NEAR(t.At(x, y, c), t.At(x0, y, c), 2) << name << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

TEST_F(MenuTileTextures, TheScrollArrowsAreArrowsPointingTheirWay)
{
    for (const bool right : {false, true}) {
        const char* name = GetGuiTexturePath(right ? 190 : 189);
        sTexels t;
        ASSERT_TRUE(LoadTexels(name, t)) << name;
        ASSERT_EQ(t.width, t.height) << name;
        ASSERT_GE(t.width, 16u) << name;
        const u32 w = t.width;
        // x counted from the arrow's base towards its tip.
        auto at = [&](u32 along) { return right ? along : w - 1 - along; };
        for (const auto& [x, y] : {std::pair{0u, 0u}, {w - 1, 0u}, {0u, w - 1}, {w - 1, w - 1}}) {
            EXPECT_TRUE(t.Clear(x, y)) << name << " at the corner (" << x << ", " << y << ")";
        }
        // The centre line is drawn from the base nearly to the tip, in a
        // plain light grey, and clear beyond both.
        for (u32 y : {w / 2 - 1, w / 2}) {
            for (u32 along = w / 4; along <= w * 2 / 3; ++along) {
                EXPECT_TRUE(t.Opaque(at(along), y)) << name << " at (" << at(along) << ", " << y << ")";
            }
            EXPECT_TRUE(t.Clear(at(w / 10), y)) << name << " behind the base";
            EXPECT_TRUE(t.Clear(at(w - 1 - w / 10), y)) << name << " beyond the tip";
        }
        for (u32 c = 0; c < 3; ++c) {
            EXPECT_GE(t.At(at(w / 2), w / 2, c), 240) << name << " channel " << c;
        }
        // Tall at the base, narrow at the tip.
        auto drawn = [&](u32 x) {
            u32 n = 0;
            for (u32 y = 0; y < w; ++y) {
                n += t.Opaque(x, y) ? 1u : 0u;
            }
            return n;
        };
        EXPECT_GT(drawn(at(w * 3 / 10)), w / 3) << name;
        EXPECT_LT(drawn(at(w * 7 / 10)), w / 8) << name;
        EXPECT_GT(drawn(at(w * 7 / 10)), 0u) << name;
    }
}

} // namespace
