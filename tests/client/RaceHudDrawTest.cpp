// What the race HUD draws of a view, checked through its draw report
// without a graphics device: the HUD rectangle, detail levels, the message's
// look, the dial's rings and digits, the map's outline and window, the rival
// panel and the markers.
#include "HudTestSupport.h"

#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "graphics/twod/FcFont.h"
#include "gui/qsGameFonts.h"
#include "services/resource/FcResourceClass.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

qsDisplayMode Mode640()
{
    qsDisplayMode mode;
    mode.width = 640;
    mode.height = 480;
    mode.pixel_aspect = 1.0f;
    mode.SetTitleSafeArea();
    return mode;
}

FsViewport View(s32 x, s32 y, s32 w, s32 h)
{
    FsViewport v;
    v.x = x;
    v.y = y;
    v.width = w;
    v.height = h;
    return v;
}

// A HUD with racers; the first n are in views.
struct tDrawRace {
    tHudTexts texts;
    qcRaceHud hud;
    tHudRacer r[6] = {tHudRacer(0, "a"), tHudRacer(1, "b"), tHudRacer(2, "c"),
                      tHudRacer(3, "d"), tHudRacer(4, "e"), tHudRacer(5, "f")};
    qcClientPlayer* players[8] = {};
    qcClientPlayer* views[4] = {};
    u32 viewCount = 1;

    explicit tDrawRace(u32 inViews = 1) : viewCount(inViews)
    {
        hud.BeginRace(3, nullptr, 0, 0);
        for (u32 i = 0; i < 6; ++i) {
            players[i] = r[i].player;
            r[i].player->lap_data.overall_position = static_cast<u8>(i + 1);
            r[i].player->lap_data.lap_count = 0;
        }
        for (u32 i = 0; i < inViews; ++i) {
            views[i] = r[i].player;
        }
    }
    void Frame(float dt = 0.05f) { hud.Update(players, dt, views, viewCount, 6, 0.0f, -1, FcString()); }
    void Draw(u32 view, const FsViewport& vp, u32 detail, const FsCameraFrame& camera = FsCameraFrame())
    {
        hud.Draw(view, Mode640(), vp, camera, detail, 1, 0, 0.0f);
    }
};

}  // namespace

TEST(RaceHudDraw, HudRectangleFromTheSafeArea)
{
    // 640 x 480 interlaced: margins 22 across, 35 down (safe 22..618,
    // 35..445); a view gives up half a margin on each side.
    const qsDisplayMode mode = Mode640();
    ASSERT_EQ(mode.safe_left, 22);
    ASSERT_EQ(mode.safe_top, 35);
    const struct {
        FsViewport view;
        s32 left, top, right, bottom;
    } cases[] = {
        {View(0, 0, 640, 480), 22, 35, 618, 445},
        {View(0, 0, 640, 240), 22, 35, 618, 223},
        {View(0, 240, 640, 240), 22, 257, 618, 445},
        {View(320, 240, 320, 240), 331, 257, 618, 445},
        {View(0, 0, 320, 240), 22, 35, 309, 223},
    };
    for (const auto& c : cases) {
        const qcRaceHud::sRect r = qcRaceHud::HudRect(mode, c.view);
        EXPECT_EQ(r.left, c.left) << c.view.x << "," << c.view.y;
        EXPECT_EQ(r.top, c.top) << c.view.x << "," << c.view.y;
        EXPECT_EQ(r.right, c.right) << c.view.x << "," << c.view.y;
        EXPECT_EQ(r.bottom, c.bottom) << c.view.x << "," << c.view.y;
    }
}

TEST(RaceHudDraw, MessageFadesInAndShrinks)
{
    const struct {
        float timer;
        u32 kind;
        float alpha, size;
    } cases[] = {
        // Posted: invisible and at its largest.
        {1.0f, 0, 0.0f, 3.0f},
        {0.9f, 0, 0.5f, 2.8f},
        {0.8f, 0, 1.0f, 2.6f},
        {0.4f, 0, 0.5f, 1.8f},
        {0.0f, 0, 0.0f, 1.0f},
        {1.0f, 1, 0.0f, 0.6f * 2.5f},
        {1.0f, 2, 0.0f, 0.5f * 2.5f},
    };
    for (const auto& c : cases) {
        float alpha = -1.0f;
        float size = -1.0f;
        qcRaceHud::MessageLook(c.timer, c.kind, alpha, size);
        EXPECT_NEAR(alpha, c.alpha, 1e-5f) << c.timer << " " << c.kind;
        EXPECT_NEAR(size, c.size, 1e-5f) << c.timer << " " << c.kind;
    }
}

TEST(RaceHudDraw, DetailLevelsAndRegionDecideWhatIsDrawn)
{
    tRingTrack ring(24, 1500.0f, 80.0f);
    struct sCase {
        u32 views;
        u32 detail;
        u32 priority;
        bool dial, map, rivals, info, message;
    };
    const sCase cases[] = {
        {1, 0, 3, false, false, false, false, false},
        {1, 0, 4, false, false, false, false, true},
        {1, 1, 3, true, false, false, true, true},
        {1, 2, 3, true, true, true, true, true},
        {1, 3, 3, true, true, true, true, true},
        // A half-screen view never shows the map or the rivals.
        {2, 3, 3, true, false, false, true, true},
    };
    for (const sCase& c : cases) {
        tDrawRace race(c.views);
        for (u32 i = 0; i < 6; ++i) {
            ring.Place(race.r[i], 20 - i * 3, 0.5f);
        }
        race.Frame();
        race.hud.views[0].message = "hud_boost";
        race.hud.views[0].message_priority = c.priority;
        race.hud.views[0].message_timer = 0.5f;
        race.Draw(0, c.views == 1 ? View(0, 0, 640, 480) : View(0, 0, 640, 240), c.detail);
        const qcRaceHud::sDrawReport& r = race.hud.report;
        EXPECT_EQ(r.dial_drawn, c.dial) << c.views << " " << c.detail;
        EXPECT_EQ(r.map_drawn, c.map) << c.views << " " << c.detail;
        EXPECT_EQ(r.rivals_drawn, c.rivals) << c.views << " " << c.detail;
        EXPECT_EQ(r.info_drawn, c.info) << c.views << " " << c.detail;
        EXPECT_EQ(r.message_drawn, c.message) << c.views << " " << c.detail;
    }
}

// The information block with the generated font: the position and lap
// texts' letter spacing from the width of "P", where the lap starts, and
// the font back to no spacing afterwards.
TEST(RaceHudDraw, InformationBlockLetterSpacingAndLapPlace)
{
    ScopedContentVolume content(GeneratedContentFolder());
    qsGameFonts& fonts = GetGameFonts();
    LoadGameFonts(fonts);
    FcFont* font = fonts.Get(1);
    ASSERT_NE(font, nullptr);
    const float p = font->MeasureTextNarrow("P");
    ASSERT_GT(p, 4.0f);
    tRingTrack ring(24, 1500.0f, 80.0f);
    struct sCase {
        u32 views;
        u32 laps;
        float position_spacing;
        float lap_spacing;
        bool lap_after_position; // else at x + 96 (full screen) or x (no position)
    };
    const float full = std::floor(0.75f * p);
    const float split = std::floor(0.75f * 0.75f * p);
    const sCase cases[] = {
        {1, 3, full * 2.0f / 3.0f, full, false},
        {2, 3, 0.0f, split, true},
        {1, 255, 0.0f, full, false},
        {2, 254, 0.0f, split, true},
    };
    for (const sCase& c : cases) {
        tDrawRace race(c.views);
        race.hud.BeginRace(c.laps, nullptr, 0, 0);
        for (u32 i = 0; i < 6; ++i) {
            ring.Place(race.r[i], 20 - i * 3, 0.5f);
        }
        race.Frame();
        const FsViewport view = c.views == 1 ? View(0, 0, 640, 480) : View(0, 0, 640, 240);
        race.Draw(0, view, 1);
        const qcRaceHud::sDrawReport& r = race.hud.report;
        ASSERT_TRUE(r.info_drawn);
        EXPECT_FLOAT_EQ(r.position_spacing, c.position_spacing) << c.views << " " << c.laps;
        EXPECT_FLOAT_EQ(r.lap_spacing, c.lap_spacing) << c.views << " " << c.laps;
        const float x = static_cast<float>(qcRaceHud::HudRect(Mode640(), view).left) + 11.0f;
        const FcString position = qcRaceHud::Localise("hud_position") + " " +
                                  FcString(std::to_string(race.hud.views[0].race_position).c_str()) + "/" +
                                  FcString(std::to_string(race.hud.racer_count).c_str());
        const float unscaled = font->MeasureTextNarrow(position.GetChars());
        if (c.lap_after_position) {
            // The position text at the split view's scale, unspaced, then
            // a gap of a letter (at least 4).
            const float letter = 0.75f * font->MeasureTextNarrow("P");
            EXPECT_NEAR(r.lap_x, x + 0.75f * unscaled + std::max(4.0f, letter), 0.01f) << c.views << " " << c.laps;
        } else if (c.laps == 255) {
            EXPECT_FLOAT_EQ(r.lap_x, x);
        } else {
            // 96 on, unless the spaced, enlarged position and a letter's gap
        // reach further.
            const u32 gaps = position.GetLength() - 1;
            const float spaced = 1.3f * unscaled + static_cast<float>(gaps) * c.position_spacing;
            EXPECT_NEAR(r.lap_x, x + std::max(96.0f, spaced + 1.3f * p), 0.01f) << c.views << " " << c.laps;
        }
        // A split view says whose it is; a full screen needs no name.
        EXPECT_EQ(std::string(r.owner_label.GetChars()), c.views == 1 ? "" : "a") << c.views << " " << c.laps;
        EXPECT_EQ(font->letter_spacing, 0.0f);
        EXPECT_EQ(font->scale, 1.0f);
    }
    ReleaseGameFonts(fonts);
    FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
    FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
}

TEST(RaceHudDraw, NoticeAndFadeShowAtEveryDetail)
{
    tDrawRace race;
    race.hud.AddPlayerJoinedMessage(race.r[3].player);
    race.Frame();
    race.hud.Draw(0, Mode640(), View(0, 0, 640, 480), FsCameraFrame(), 0, 1, 0, 0.5f);
    EXPECT_TRUE(race.hud.report.notice_drawn);
    EXPECT_TRUE(race.hud.report.fade_drawn);
    EXPECT_FALSE(race.hud.report.info_drawn);
    // A view without a blade draws nothing at all.
    race.hud.views[1].Reset();
    race.hud.Draw(1, Mode640(), View(0, 0, 640, 480), FsCameraFrame(), 3, 1, 0, 0.5f);
    EXPECT_FALSE(race.hud.report.fade_drawn);
}

TEST(RaceHudDraw, DialRingsAndDigits)
{
    struct sCase {
        float rpm;
        float damage;
        float speed;  // |velocity|
        u32 rpmLit, damageUnlit, damageRed, digits;
    };
    const sCase cases[] = {
        // The damage ring: int(damage x 8) dark segments, the rest red.
        {1.0f, 0.0f, 0.0f, 49, 0, 8, 4},
        {0.99f, 0.0f, 0.0f, 48, 0, 8, 4},
        {0.5f, 0.8f, 100.0f, 24, 6, 2, 4},
        {2.0f, 0.5f, 12345.0f / 2.25f, 49, 4, 4, 5},
        // Fully damaged: no rings, and the broken dial's digits spin at
        // random (below).
        {1.0f, 1.0f, 100.0f, 0, 0, 0, 4},
        {0.0f, 1.0f, 0.0f, 0, 0, 0, 4},
    };
    for (const sCase& c : cases) {
        tDrawRace race;
        race.r[0].Blade().rpm = c.rpm;
        race.r[0].Blade().damage = c.damage;
        race.r[0].Blade().velocity = FcVector{c.speed, 0.0f, 0.0f};
        race.Frame();
        race.Draw(0, View(0, 0, 640, 480), 1);
        const qcRaceHud::sDrawReport& r = race.hud.report;
        EXPECT_EQ(r.rpm_lit, c.rpmLit) << c.rpm;
        EXPECT_EQ(r.damage_unlit, c.damageUnlit) << c.damage;
        EXPECT_EQ(r.damage_red, c.damageRed) << c.damage;
        EXPECT_EQ(r.digits, c.digits) << c.speed;
        if (c.damage < 1.0f) {
            EXPECT_FLOAT_EQ(r.dial_speed, c.speed * 2.25f) << c.damage;
            continue;
        }
        // A wrecked blade's digits are a new random number of four digits
        // every frame, whatever the blade's speed.
        const float first = r.dial_speed;
        EXPECT_GE(first, 0.0f);
        EXPECT_LE(first, 9999.0f);
        EXPECT_NE(first, c.speed * 2.25f);
        race.Frame();
        race.Draw(0, View(0, 0, 640, 480), 1);
        EXPECT_NE(race.hud.report.dial_speed, first);
        EXPECT_LE(race.hud.report.dial_speed, 9999.0f);
        EXPECT_EQ(race.hud.report.digits, 4u);
    }
    EXPECT_EQ(std::string(qcRaceHud::DialDigits(12345.0f).GetChars()), "12345");
    EXPECT_EQ(std::string(qcRaceHud::DialDigits(7.4f).GetChars()), "0007");
}

TEST(RaceHudDraw, MapOutlineKeepsTheFirst768SegmentsAndWidensNarrowOnes)
{
    const u32 n = 800;
    std::vector<FcVector> left(n);
    std::vector<FcVector> right(n);
    for (u32 i = 0; i < n; ++i) {
        const float z = static_cast<float>(i) * 10.0f;
        // Even segments 20 wide, odd ones 80 wide.
        const float half = (i % 2 == 0) ? 10.0f : 40.0f;
        left[i] = FcVector{-half, 0.0f, z};
        right[i] = FcVector{half, 0.0f, z};
    }
    qsHudTrackMap map;
    ASSERT_TRUE(map.Build(left.data(), right.data(), n, false));
    EXPECT_EQ(map.segment_count, 768u);
    EXPECT_EQ(map.fill.count, 2u * 768u + 2u);
    EXPECT_EQ(map.edges[0].count, 769u);
    // A circuit's first pair is its last segment's (767, odd: 80 wide).
    EXPECT_FLOAT_EQ(map.fill[0].x, -40.0f);
    EXPECT_FLOAT_EQ(map.fill[0].y, -7670.0f);
    // Segment 0 (pair 1) is widened from 20 to 50 about its middle.
    EXPECT_FLOAT_EQ(map.fill[2].x, -25.0f);
    EXPECT_FLOAT_EQ(map.fill[3].x, 25.0f);
    EXPECT_FLOAT_EQ(map.fill[3].y, 0.0f);
    // Segment 1 keeps its 80.
    EXPECT_FLOAT_EQ(map.fill[5].x, 40.0f);
    // Gold fill, black edges.
    EXPECT_FLOAT_EQ(map.fill[4].r, 0.992157f);
    EXPECT_FLOAT_EQ(map.edges[1][4].r, 0.0f);
    // A strip starts at segment 0.
    qsHudTrackMap strip;
    ASSERT_TRUE(strip.Build(left.data(), right.data(), 10, true));
    EXPECT_FLOAT_EQ(strip.fill[1].y, 0.0f);
    EXPECT_FALSE(strip.Build(left.data(), right.data(), 0, true));
}

TEST(RaceHudDraw, MapWindowAcrossTheLineDrawsTwoParts)
{
    qsHudTrackMap map;
    std::vector<FcVector> edge(100);
    ASSERT_TRUE(map.Build(edge.data(), edge.data(), 100, false));
    const struct {
        u32 first, last;
        u32 parts;
        u32 p0[2];
        u32 p1[2];
    } cases[] = {
        {10, 20, 1, {20, 24}, {0, 0}},
        {95, 4, 2, {190, 12}, {0, 12}},
        {99, 0, 2, {198, 4}, {0, 4}},
        {100, 4, 0, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        u32 parts[2][2] = {};
        EXPECT_EQ(map.WindowParts(c.first, c.last, parts), c.parts) << c.first;
        if (c.parts >= 1) {
            EXPECT_EQ(parts[0][0], c.p0[0]) << c.first;
            EXPECT_EQ(parts[0][1], c.p0[1]) << c.first;
        }
        if (c.parts == 2) {
            EXPECT_EQ(parts[1][0], c.p1[0]) << c.first;
            EXPECT_EQ(parts[1][1], c.p1[1]) << c.first;
        }
    }
    // On a ring track: a viewer just past the line sees both ends.
    tRingTrack ring(40, 2000.0f, 80.0f);
    tDrawRace race;
    ring.Place(race.r[0], 0, 0.2f);
    ring.Place(race.r[1], 39, 0.5f);
    ring.Place(race.r[2], 2, 0.5f);
    ring.Place(race.r[3], 20, 0.5f);
    race.r[2].proxy->eliminated = true;
    race.Frame();
    race.Draw(0, View(0, 0, 640, 480), 2);
    EXPECT_EQ(race.hud.report.map_parts, 2u);
    // The viewer and the blade behind it; the eliminated one and the far
    // one have no arrow.
    EXPECT_EQ(race.hud.report.map_arrows, 2u);
    race.r[1].player->state = qiPlayer::kStateSpectator;
    race.Frame();
    race.Draw(0, View(0, 0, 640, 480), 2);
    EXPECT_EQ(race.hud.report.map_arrows, 1u);
    ring.Place(race.r[0], 20, 0.5f);
    race.Frame();
    race.Draw(0, View(0, 0, 640, 480), 2);
    EXPECT_EQ(race.hud.report.map_parts, 1u);
}

TEST(RaceHudDraw, AMapWindowLongerThanTheLoopShowsTheWholeLoop)
{
    // Walked back and forward by the window's reach, the two ends would meet
    // on the far side of a short loop: the map would show that side alone,
    // without the viewer's own stretch.
    tRingTrack ring(20, 200.0f, 40.0f);
    ASSERT_LT(ring.Track()->ai_track_length, 2.0f * qsHudTrackMap::kWindowReach);
    for (const u32 at : {0u, 5u, 19u}) {
        u32 first = 99;
        u32 last = 99;
        qsHudTrackMap::FindWindow(*ring.sections[at], 0.5f, first, last);
        EXPECT_EQ(first, 0u) << at;
        EXPECT_EQ(last, 19u) << at;
    }
    tDrawRace race;
    ring.Place(race.r[0], 5, 0.5f);
    ring.Place(race.r[1], 15, 0.5f);
    race.Frame();
    race.Draw(0, View(0, 0, 640, 480), 2);
    EXPECT_EQ(race.hud.report.map_parts, 1u);
    EXPECT_GE(race.hud.report.map_arrows, 2u);
}

TEST(RaceHudDraw, MarkersForTheNearestThreeInFront)
{
    tDrawRace race;
    FsCameraFrame camera;
    // At the origin looking along +z. Viewer a behind the camera; b too
    // close; c at 600; d, e, f in front at 200, 300, 400.
    race.r[0].Blade().position = FcVector{0.0f, 0.0f, -10.0f};
    race.r[1].Blade().position = FcVector{0.0f, 0.0f, 50.0f};
    race.r[2].Blade().position = FcVector{0.0f, 0.0f, 600.0f};
    race.r[3].Blade().position = FcVector{10.0f, 0.0f, 200.0f};
    race.r[4].Blade().position = FcVector{-10.0f, 0.0f, 300.0f};
    race.r[5].Blade().position = FcVector{0.0f, 0.0f, -300.0f};
    race.Frame();
    race.Draw(0, View(0, 0, 640, 480), 3, camera);
    // Candidates c, d, e (b is closer than 60, f behind): all three drawn.
    EXPECT_EQ(race.hud.report.markers, 3u);
    race.r[5].Blade().position = FcVector{0.0f, 5.0f, 400.0f};
    tHudRacer g(6, "g");
    tHudRacer h(7, "h");
    g.Blade().position = FcVector{0.0f, 0.0f, 450.0f};
    h.Blade().position = FcVector{0.0f, 0.0f, 100.0f};
    race.players[6] = g.player;
    race.players[7] = h.player;
    race.Frame();
    race.Draw(0, View(0, 0, 640, 480), 3, camera);
    // Six candidates: the last three by depth (the farthest) are drawn:
    // c at 600, g at 450, f at 400.
    EXPECT_EQ(race.hud.report.markers, 3u);
    EXPECT_NEAR(race.hud.report.marker_alpha[0], 1.0f, 1e-4f);
    EXPECT_NEAR(race.hud.report.marker_alpha[1], 1.0f, 1e-4f);
    EXPECT_NEAR(race.hud.report.marker_alpha[2], 0.8f, 1e-4f);
    race.players[6] = nullptr;
    race.players[7] = nullptr;
}

TEST(RaceHudDraw, RivalPanelDrawsOnlyPortraitsOfKnownCharacters)
{
    {
        ScopedContentVolume content(GeneratedContentFolder());
        tRingTrack ring(24, 1500.0f, 80.0f);
        tDrawRace race;
        for (u32 i = 0; i < 6; ++i) {
            ring.Place(race.r[i], 20 - i * 3, 0.5f);
        }
        race.Frame();
        const struct {
            s32 ahead;
            s32 behind;
            u32 own;
            u32 portraits;
        } cases[] = {
            // The viewer's own portrait always; none for -1 or a character
            // outside the table.
            {-1, 40, 3, 1},
            {5, -1, 3, 2},
            {5, 6, 3, 3},
            {-1, -1, 12, 0},
        };
        for (const auto& c : cases) {
            race.hud.rivals[0].shown_character = c.ahead;
            race.hud.rivals[1].shown_character = c.behind;
            race.Frame();
            race.hud.rivals[0].shown_character = c.ahead;
            race.hud.rivals[1].shown_character = c.behind;
            race.hud.views[0].player.character = c.own;
            race.Draw(0, View(0, 0, 640, 480), 2);
            EXPECT_TRUE(race.hud.report.rivals_drawn);
            EXPECT_EQ(race.hud.report.portraits, c.portraits) << c.ahead << " " << c.behind << " " << c.own;
        }
    }
    FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
}

// Dials drawn ahead of the frame report what dials drawn in Draw's own
// order report, for one to four views; a wrecked blade's dial and a
// preparation that a new frame has made stale are drawn by Draw itself.
TEST(RaceHudDraw, DialsDrawnAheadReportTheSameAsInOrder)
{
    struct sCase {
        const char* what;
        u32 views;
        u32 mask;
        float damage;       // of the last view's blade
        bool updateBetween; // a frame passes between preparing and drawing
        u32 prepared;
    };
    const sCase cases[] = {
        {"one view", 1, 0x1, 0.3f, false, 0x1},
        {"the second slot alone", 2, 0x2, 0.3f, false, 0x2},
        {"two views", 2, 0x3, 0.3f, false, 0x3},
        {"wrecked", 1, 0x1, 1.0f, false, 0},
        {"two views, one wrecked", 2, 0x3, 1.0f, false, 0},
        {"three views", 3, 0x7, 0.3f, false, 0x7},
        {"four views", 4, 0xF, 0.3f, false, 0xF},
        {"four views, one wrecked", 4, 0xF, 1.0f, false, 0},
        {"stale", 1, 0x1, 0.3f, true, 0x1},
    };
    for (const sCase& c : cases) {
        tDrawRace inOrder(c.views);
        tDrawRace ahead(c.views);
        for (tDrawRace* race : {&inOrder, &ahead}) {
            for (u32 k = 0; k < c.views; ++k) {
                race->r[k].Blade().rpm = 0.5f + 0.1f * static_cast<float>(k);
                race->r[k].Blade().damage = k + 1 == c.views ? c.damage : 0.2f;
                race->r[k].Blade().power_level = 0.45f;
                race->r[k].Blade().velocity = FcVector{180.0f + 20.0f * static_cast<float>(k), 0.0f, 0.0f};
            }
            race->Frame();
        }
        EXPECT_EQ(ahead.hud.PrepareDials(c.mask), c.prepared) << c.what;
        EXPECT_EQ(ahead.hud.PrepareDials(0), 0u) << c.what;
        EXPECT_EQ(ahead.hud.PrepareDials(c.mask), c.prepared) << c.what;
        if (c.updateBetween) {
            // The blade's state moves on; the dial must follow it.
            for (tDrawRace* race : {&inOrder, &ahead}) {
                race->r[0].Blade().rpm = 0.9f;
                race->Frame();
            }
        }
        for (u32 k = 0; k < c.views; ++k) {
            if ((c.mask & (1u << k)) == 0) {
                continue;
            }
            inOrder.Draw(k, View(0, 0, 640, 480), 1);
            ahead.Draw(k, View(0, 0, 640, 480), 1);
            const qcRaceHud::sDrawReport& a = ahead.hud.report;
            const qcRaceHud::sDrawReport& b = inOrder.hud.report;
            EXPECT_EQ(a.rpm_lit, b.rpm_lit) << c.what << " view " << k;
            EXPECT_EQ(a.damage_unlit, b.damage_unlit) << c.what << " view " << k;
            EXPECT_EQ(a.damage_red, b.damage_red) << c.what << " view " << k;
            EXPECT_EQ(a.power_lit, b.power_lit) << c.what << " view " << k;
            EXPECT_EQ(a.digits, b.digits) << c.what << " view " << k;
            EXPECT_TRUE(a.dial_drawn) << c.what << " view " << k;
        }
    }
}
