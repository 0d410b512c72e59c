// The race HUD of one, two and four local views over a plain picture,
// drawn headless on the software renderer with the generated art and fonts,
// and compared with the pictures kept in tests/client/reference within one
// step per channel. QV_UPDATE_GOLDEN=1 writes the pictures instead.
#include "ClientPictureSupport.h"
#include "HudTestSupport.h"

#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/tsTextBoxes.h"

#include "client/session/qsViewLayout.h"
#include "core/maths/FcTransform.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qsGameFonts.h"
#include "platform/graphics/PngImage.h"
#include "services/resource/FcResourceClass.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class RaceHudPictures : public ConsoleDeviceTest {
protected:
    void SetUp() override { m_content = std::make_unique<ScopedContentVolume>(GeneratedContentFolder()); }
    void TearDown() override
    {
        SetApplicationGraphicsDevice(nullptr);
        ConsoleDeviceTest::TearDown();
        m_content.reset();
        FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    }

    // A race of six blades round a ring, the first `views` of them local;
    // one frame with each view's HUD at full detail over a plain colour.
    // prepareDials: the views' dials are drawn before the rest of the frame,
    // as the client session does with one or two views. targetChanges: the
    // frame's changes of render target. hudDrains: when given, the frame is
    // ordered as the session orders it (the views' stand-ins, the dials, the
    // end of 3D and the post-processing, then the HUDs), and this is the
    // HUDs' count of draws that waited for the renderer.
    platform::PngImage Draw(u32 views, bool prepareDials = false, u64* targetChanges = nullptr,
                            u64* hudDrains = nullptr)
    {
        platform::PngImage image;
        fcGraphicsDeviceXbox* device = OpenDevice("headless");
        if (device == nullptr) {
            return image;
        }
        SetApplicationGraphicsDevice(device);
        FcPrimitiveBatch::Get();
        qsGameFonts& fonts = GetGameFonts();
        LoadGameFonts(fonts);
        {
            tHudTexts texts("text/english.csv");
            tRingTrack ring(32, 1800.0f, 240.0f);
            tHudRacer racers[6] = {tHudRacer(0, "Ann"), tHudRacer(4, "Bo"),  tHudRacer(7, "Cy"),
                                   tHudRacer(9, "Di"),  tHudRacer(11, "Ed"), tHudRacer(2, "Flo")};
            qcClientPlayer* players[8] = {};
            qcClientPlayer* viewPlayers[4] = {};
            // Places along the lap: the racers bunch, the leader a little ahead.
            const float along[6] = {4.30f, 4.75f, 4.05f, 3.6f, 5.3f, 2.9f};
            for (u32 i = 0; i < 6; ++i) {
                players[i] = racers[i].player;
                const u32 section = static_cast<u32>(along[i]);
                ring.Place(racers[i], section, along[i] - static_cast<float>(section));
                racers[i].player->lap_data.lap_count = 1;
                racers[i].player->lap_data.last_lap_time = 83.25f;
                racers[i].player->profile.human = i < views ? 1 : 0;
                racers[i].player->control_method = i < views ? qiPlayer::kControlHuman : qiPlayer::kControlAI;
                qsBladeState& b = racers[i].Blade();
                b.velocity = FcVector{0.0f, 0.0f, 150.0f + 10.0f * static_cast<float>(i)};
                b.rpm = 0.55f + 0.08f * static_cast<float>(i);
                b.damage = 0.1f + 0.2f * static_cast<float>(i);
                b.power_level = 0.6f;
                b.power_uses = 1;
                b.high_gear = (i % 2) == 0;
            }
            // The blade behind the first viewer, as the client track links it.
            racers[0].proxy->next_in_order = racers[3].proxy;
            const u8 places[6] = {3, 2, 4, 5, 1, 6};
            for (u32 i = 0; i < 6; ++i) {
                racers[i].player->lap_data.overall_position = places[i];
            }
            for (u32 i = 0; i < views; ++i) {
                viewPlayers[i] = racers[i].player;
            }
            qcRaceHud hud;
            hud.BeginRace(3, nullptr, 0, 0);
            const auto setUp = m_beforeDraw;
            // Frames of the race: the second lap begins and its message
            // has faded in.
            for (u32 f = 0; f < 12; ++f) {
                racers[0].player->lap_data.lap_count = f < 2 ? 0 : 1;
                hud.Update(players, 0.05f, viewPlayers, views, 6, 0.0f, -1, FcString());
            }
            if (setUp) {
                setUp(hud);
            }
            const qsDisplayMode mode = device->display_mode;
            EXPECT_TRUE(device->BeginFrame());
            const u64 targetsBefore = device->GetPlatformDevice()->Counters().target_changes;
            if (prepareDials && hudDrains == nullptr) {
                EXPECT_EQ(hud.PrepareDials((1u << views) - 1u), (1u << views) - 1u);
            }
            FsViewport whole;
            whole.width = static_cast<s32>(mode.width);
            whole.height = static_cast<s32>(mode.height);
            const float backdrops[4][3] = {
                {0.18f, 0.32f, 0.42f}, {0.3f, 0.38f, 0.2f}, {0.36f, 0.24f, 0.3f}, {0.24f, 0.26f, 0.36f}};
            FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
            batch.Begin(whole, FcTransform());
            FsViewport viewports[4];
            for (u32 k = 0; k < views; ++k) {
                qsViewLayout::PlaceView(views, k, mode.width, mode.height, 5000.0f, viewports[k]);
                DrawQuad(backdrops[k], static_cast<float>(viewports[k].x), static_cast<float>(viewports[k].y),
                         static_cast<float>(viewports[k].width), static_cast<float>(viewports[k].height), 1.0f,
                         nullptr);
            }
            batch.End();
            u64 drainsBefore = 0;
            if (hudDrains != nullptr) {
                if (prepareDials) {
                    EXPECT_EQ(hud.PrepareDials((1u << views) - 1u), (1u << views) - 1u);
                }
                device->End3D();
                device->SetViewport(whole);
                device->PostProcess(FsPostProcessSettings());
                drainsBefore = device->GetPlatformDevice()->Counters().drains;
            }
            for (u32 k = 0; k < views; ++k) {
                // A chase camera behind and above the view's blade.
                const FcVector p = racers[k].Blade().position;
                const float a = std::atan2(p.z, p.x);
                const FcVector tangent{-std::sin(a), 0.0f, std::cos(a)};
                const FcVector eye{p.x - tangent.x * 120.0f, p.y + 40.0f, p.z - tangent.z * 120.0f};
                const FcVector target{p.x + tangent.x * 200.0f, p.y, p.z + tangent.z * 200.0f};
                FsCameraFrame camera;
                EXPECT_TRUE(FsCameraFrame::LookAt(camera, FcVector{0.0f, 1.0f, 0.0f}, eye, target, 1.3f));
                hud.Draw(k, mode, viewports[k], camera, 3, 1, 0, 0.0f);
                if (k == 0) {
                    m_report = hud.report;
                }
            }
            if (targetChanges != nullptr) {
                *targetChanges = device->GetPlatformDevice()->Counters().target_changes - targetsBefore;
            }
            if (hudDrains != nullptr) {
                *hudDrains = device->GetPlatformDevice()->Counters().drains - drainsBefore;
            }
            device->EndFrame();
        }
        EXPECT_TRUE(ReadShownPicture(*device, image));
        ReleaseGameFonts(fonts);
        return image;
    }

    void Compare(const platform::PngImage& drawn, const char* name) { CompareWithClientReference(drawn, name); }

    std::unique_ptr<ScopedContentVolume> m_content;
    // Set before a test's drawing: what it changes in the HUD after its
    // frames of the race.
    std::function<void(qcRaceHud&)> m_beforeDraw;
    // The first view's report of the last drawing.
    qcRaceHud::sDrawReport m_report;
};

}  // namespace

// A hot lap's target with its silver medal: the medal stands on the
// target's line between its label and its time, above the lap time's line,
// so it covers none of them nor the position above.
TEST_F(RaceHudPictures, HotLapMedalStandsBetweenTheTargetsLabelAndTime)
{
    m_beforeDraw = [](qcRaceHud& hud) {
        hud.views[0].target_time = 65.0f;
        hud.views[0].medal = 2;
    };
    tsTextBoxes texts;
    FcTextWatch::Set(&texts);
    const platform::PngImage image = Draw(1);
    FcTextWatch::Set(nullptr);
    if (image.argb.empty()) {
        GTEST_SKIP() << "no headless device";
    }
    Compare(image, "hud_one_view_hot_lap_medal.png");
    const float* medal = m_report.medal_box;
    ASSERT_GT(medal[2], medal[0]);
    ASSERT_GT(medal[3], medal[1]);
    const tsTextBoxes::sBox* label = nullptr;
    const tsTextBoxes::sBox* time = nullptr;
    for (const tsTextBoxes::sBox& box : texts.boxes) {
        if (box.text.rfind("TARGET", 0) == 0) {
            label = &box;
        } else if (box.text == "1:05.00") {
            time = &box;
        }
    }
    ASSERT_NE(label, nullptr);
    ASSERT_NE(time, nullptr);
    // The next line down: the nearest text below the target's.
    float below = 1e9f;
    for (const tsTextBoxes::sBox& box : texts.boxes) {
        if (box.top > label->top + 1.0f && box.left < medal[2] && box.right > medal[0]) {
            below = std::min(below, box.top);
        }
    }
    EXPECT_GE(medal[0], label->right);
    EXPECT_LE(medal[2], time->left);
    EXPECT_GE(medal[1], label->top);
    EXPECT_LE(medal[3], below);
}

TEST_F(RaceHudPictures, OneView)
{
    // The screen, the dial, the screen again.
    u64 targets = 0;
    Compare(Draw(1, false, &targets), "race_hud_one_view.png");
    EXPECT_EQ(targets, 3u);
}

TEST_F(RaceHudPictures, TwoViews)
{
    u64 targets = 0;
    Compare(Draw(2, false, &targets), "race_hud_two_views.png");
    EXPECT_EQ(targets, 5u);
}

TEST_F(RaceHudPictures, FourViews)
{
    Compare(Draw(4), "race_hud_four_views.png");
}

// Dials drawn into their textures before the frame's other drawing show the
// same picture (the in-order references), and the frame's drawing into the
// screen is not cut apart by the dials' targets: each dial, then the screen.
TEST_F(RaceHudPictures, OneViewWithItsDialDrawnAhead)
{
    u64 targets = 0;
    Compare(Draw(1, true, &targets), "race_hud_one_view.png");
    EXPECT_EQ(targets, 2u);
}

TEST_F(RaceHudPictures, TwoViewsWithTheirDialsDrawnAhead)
{
    u64 targets = 0;
    Compare(Draw(2, true, &targets), "race_hud_two_views.png");
    EXPECT_EQ(targets, 3u);
}

TEST_F(RaceHudPictures, FourViewsWithTheirDialsDrawnAhead)
{
    u64 targets = 0;
    Compare(Draw(4, true, &targets), "race_hud_four_views.png");
    EXPECT_EQ(targets, 5u);
}

// In the session's order the dials are drawn after the views, once the
// renderer has finished what was queued, so their pieces of work take the
// first slots of its ring and the end of 3D's passes take those slots
// again: the HUDs then sample dial textures no piece of work names, and
// none of their draws waits for the renderer. Drawn in the HUD's own order,
// each dial is sampled straight after its piece of work and waits for it.
struct DialWaitCase {
    u32 views;
    bool prepared;
    u64 hud_drains;
};

class RaceHudDialWaits : public RaceHudPictures, public ::testing::WithParamInterface<DialWaitCase> {};

TEST_P(RaceHudDialWaits, PreparedDialsAreSampledWithoutWaitingForTheRenderer)
{
    const DialWaitCase& c = GetParam();
    u64 drains = ~u64{0};
    Draw(c.views, c.prepared, nullptr, &drains);
    EXPECT_EQ(drains, c.hud_drains);
}

INSTANTIATE_TEST_SUITE_P(OneTwoAndFourViews, RaceHudDialWaits,
                         ::testing::Values(DialWaitCase{1, false, 1}, DialWaitCase{2, false, 2},
                                           DialWaitCase{4, false, 4}, DialWaitCase{1, true, 0},
                                           DialWaitCase{2, true, 0}, DialWaitCase{4, true, 0}));
