// The loading screen's layout, activity indicator and tip choice, and the
// game font table.
#include "ClientAppTestSupport.h"

#include "core/random/FcRandomGenerator.h"
#include "graphics/twod/FcFont.h"
#include "gui/qcLoadingScreen.h"
#include "gui/qsGameFonts.h"
#include "services/resource/FcResourceClass.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

TEST(LoadingScreen, LayoutAt640By480)
{
    // Across, the edges mirror about the middle (152 + 488 = 640); down, they centre on 248, 8
    // below the middle (120 + 376 = 496). The outer strips are 64 wide on each side.
    const qcLoadingScreen::sLayout l = qcLoadingScreen::Layout(640.0f, 480.0f);
    const float expected[8] = {152.0f, 216.0f, 424.0f, 488.0f, 120.0f, 184.0f, 312.0f, 376.0f};
    const float got[8] = {l.x0, l.x1, l.x2, l.x3, l.y0, l.y1, l.y2, l.y3};
    for (u32 i = 0; i < 8; ++i) {
        EXPECT_EQ(got[i], expected[i]) << i;
    }
    // The indicator's 26 segments of 6 x 16, 8 apart, from x1 + 2 at
    // y2 - 18: 218 to 424 across, 294 to 310 down.
    const float left = l.x1 + 2.0f;
    const float top = l.y2 - 18.0f;
    EXPECT_EQ(left, 218.0f);
    // The last segment starts 25 steps on: 218 + 200 = 418, and its width of 6 ends it exactly at
    // x2.
    EXPECT_EQ(left + 8.0f * (qcLoadingScreen::kSegments - 1) + 6.0f, 424.0f);
    EXPECT_EQ(top, 294.0f);
    EXPECT_EQ(top + 16.0f, 310.0f);
}

// Turning round at an end takes a step of its own, so positions 0 and 25 each come up twice in a
// row.
TEST(LoadingScreen, IndicatorBouncesShowingEachEndTwice)
{
    qcLoadingScreen screen;
    screen.ResetIndicator();
    // The reset position itself is never returned by the first advance, which already moves on to
    // 14.
    EXPECT_EQ(screen.GetIndicatorPosition(), 13);
    std::vector<s32> lit;
    for (int i = 0; i < 70; ++i) {
        lit.push_back(screen.AdvanceIndicator());
    }
    // The expected run is 12 values up from 14, 26 down and 26 up, 64 in all; the last loop fills
    // the remaining 6 of the 70, from 25 down to 20.
    std::vector<s32> expected;
    for (s32 p = 14; p <= 25; ++p) {
        expected.push_back(p);
    }
    for (s32 p = 25; p >= 0; --p) {
        expected.push_back(p);
    }
    for (s32 p = 0; p <= 25; ++p) {
        expected.push_back(p);
    }
    for (s32 p = 25; expected.size() < lit.size(); --p) {
        expected.push_back(p);
    }
    EXPECT_EQ(lit, expected);
}

TEST(LoadingScreen, TipKeysByEventKindAndBound)
{
    // The championship event's kind names its tip.
    struct KindCase {
        u32 kind;
        const char* key;
    };
    // Kind 3 is left out because it has no named tip; it appears among the numbered cases below.
    const KindCase kinds[] = {{5, "loading_tip_eliminate"},
                              {4, "loading_tip_hardcore"},
                              {2, "loading_tip_hotlap"},
                              {1, "loading_tip_challenge"}};
    for (const KindCase& c : kinds) {
        EXPECT_EQ(std::string(qcLoadingScreen::ChooseTipKey(c.kind, 1).GetChars()), c.key);
    }
    // Otherwise a numbered tip between the bound and 16, both included.
    struct BoundCase {
        u32 kind;
        u32 bound;
        u32 lowest;
        u32 highest;
    };
    // A bound above 16 swaps the ends of the range, so 20 gives 16 to 20, and a bound of 16 leaves
    // a single tip.
    const BoundCase bounds[] = {{0, 1, 1, 16}, {0, 6, 6, 16}, {0, 20, 16, 20}, {0, 16, 16, 16}, {3, 1, 1, 16}};
    // A fixed seed makes the draws the same on every run. With 2000 draws over at most 16 tips,
    // missing one is next to impossible.
    FcRandomGenerator::Shared().Reset(7);
    for (const BoundCase& c : bounds) {
        std::set<u32> seen;
        for (int i = 0; i < 2000; ++i) {
            const std::string key = qcLoadingScreen::ChooseTipKey(c.kind, c.bound).GetChars();
            // The prefix is 12 characters long, so substr(12) leaves just the number. Asserting
            // the prefix first stops a malformed key from reaching the conversion.
            ASSERT_EQ(key.rfind("loading_tip_", 0), 0u) << key;
            seen.insert(static_cast<u32>(std::stoul(key.substr(12))));
        }
        // The set is sorted, so its first and last members are the extremes; a size equal to the
        // span, such as 16 for 1 to 16, shows that no tip in between is missed.
        EXPECT_EQ(*seen.begin(), c.lowest) << "bound " << c.bound;
        EXPECT_EQ(*seen.rbegin(), c.highest) << "bound " << c.bound;
        EXPECT_EQ(seen.size(), c.highest - c.lowest + 1) << "bound " << c.bound;
    }
}

TEST(GameFonts, SmallFontByLanguage)
{
    struct Case {
        const char* language;
        const char* file;
    };
    const Case cases[] = {
        {"english", "graphics/fonts/arial_12.fab"},
        {"german", "graphics/fonts/arial_12.fab"},
        {"french", "graphics/fonts/arial_12_french.fab"},
        {"spanish", "graphics/fonts/arial_12_spanish.fab"},
        {"italian", "graphics/fonts/arial_12_italian.fab"},
    };
    // Only entry 3 is checked across languages; English and German share one file.
    for (const Case& c : cases) {
        EXPECT_STREQ(GetGameFontFile(3, c.language), c.file) << c.language;
    }
    EXPECT_STREQ(GetGameFontFile(0, "english"), "graphics/fonts/agency_26.fab");
    // Entries 1 and 2 name the same file, which is why the loaded table below holds one font
    // twice. Index 4 is past the table and gives null.
    EXPECT_STREQ(GetGameFontFile(1, "english"), GetGameFontFile(2, "english"));
    EXPECT_EQ(GetGameFontFile(4, "english"), nullptr);
}

TEST(GameFonts, MediumEntriesShareOneFontAndReloadingKeepsItAlive)
{
    ScratchFolder scratch("game-fonts");
    ScopedAppSettings settings(scratch.Path());
    ScopedContentVolume content(GeneratedContentFolder());
    qsGameFonts table;
    FlushGameFonts(table);  // empty: nothing to do
    LoadGameFonts(table);
    for (u32 i = 0; i < qsGameFonts::kCount; ++i) {
        ASSERT_NE(table.Get(i), nullptr) << i;
    }
    FcFont* medium = table.Get(1);
    EXPECT_EQ(table.Get(2), medium);
    // Each of the two entries holds its own reference to the shared font.
    EXPECT_EQ(medium->GetReferenceCount(), 2);
    EXPECT_EQ(table.Get(0)->GetReferenceCount(), 1);
    // Loading over a filled table must leave the same font with the same count: a higher count
    // would leak it, and dropping the old references too early could free it.
    LoadGameFonts(table);
    EXPECT_EQ(table.Get(1), medium);
    EXPECT_EQ(medium->GetReferenceCount(), 2);

    // Drawing state is changed on purpose so the flush has something to put back: white, scale 1
    // and no slant.
    medium->colour[0] = 0.5f;
    medium->scale = 2.0f;
    medium->slant = 3.0f;
    FlushGameFonts(table);
    EXPECT_EQ(medium->colour[0], 1.0f);
    EXPECT_EQ(medium->colour[3], 1.0f);
    EXPECT_EQ(medium->scale, 1.0f);
    EXPECT_EQ(medium->slant, 0.0f);

    // Releasing clears the entries, so medium must not be used from here on; the purge then drops
    // fonts nobody references while the content volume is still mounted.
    ReleaseGameFonts(table);
    for (u32 i = 0; i < qsGameFonts::kCount; ++i) {
        EXPECT_EQ(table.Get(i), nullptr) << i;
    }
    FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
}
