// The split screen of the local players, the post-processing record of each
// view and the choice of overlays by client state.
#include "HudTestSupport.h"

#include "client/session/qcClient.h"
#include "client/session/qsOverlayPlan.h"
#include "client/session/qsPostProcessing.h"
#include "client/session/qsViewLayout.h"
#include "track/qcTrackTweaks.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(RaceViews, LayoutTableGivesEachViewItsPartOfTheScreen)
{
    struct sCase {
        u32 views;
        u32 view;
        s32 x, y, w, h;
        u32 kind;
    };
    // 640 x 480; kinds by the number of local players and the slot.
    const sCase cases[] = {
        {1, 0, 0, 0, 640, 480, 0},
        {2, 0, 0, 0, 640, 240, 1},   {2, 1, 0, 240, 640, 240, 1},
        {3, 0, 0, 0, 320, 240, 2},   {3, 1, 320, 0, 320, 240, 2},   {3, 2, 0, 240, 640, 240, 1},
        {4, 0, 0, 0, 320, 240, 2},   {4, 1, 320, 0, 320, 240, 2},   {4, 2, 0, 240, 320, 240, 2},
        {4, 3, 320, 240, 320, 240, 2},
    };
    for (const sCase& c : cases) {
        FsViewport v;
        ASSERT_TRUE(qsViewLayout::PlaceView(c.views, c.view, 640, 480, 5000.0f, v));
        EXPECT_EQ(v.x, c.x) << c.views << "/" << c.view;
        EXPECT_EQ(v.y, c.y) << c.views << "/" << c.view;
        EXPECT_EQ(v.width, c.w) << c.views << "/" << c.view;
        EXPECT_EQ(v.height, c.h) << c.views << "/" << c.view;
        // Every view is 4:3, whatever its shape.
        EXPECT_FLOAT_EQ(v.aspect, 4.0f / 3.0f);
        EXPECT_FLOAT_EQ(v.near, 0.1f);
        EXPECT_FLOAT_EQ(v.far, 5000.0f);
        EXPECT_EQ(qsViewLayout::GetViewKind(c.views, c.view), c.kind);
    }
    // Slots beyond the players, and counts outside the table.
    EXPECT_EQ(qsViewLayout::GetViewKind(1, 1), qsViewLayout::kNoView);
    EXPECT_EQ(qsViewLayout::GetViewKind(3, 3), qsViewLayout::kNoView);
    EXPECT_EQ(qsViewLayout::GetViewKind(0, 0), qsViewLayout::kNoView);
    EXPECT_EQ(qsViewLayout::GetViewKind(5, 0), qsViewLayout::kNoView);
    FsViewport v;
    EXPECT_FALSE(qsViewLayout::PlaceView(0, 0, 640, 480, 1000.0f, v));
    EXPECT_FALSE(qsViewLayout::PlaceView(2, 2, 640, 480, 1000.0f, v));
    EXPECT_FALSE(qsViewLayout::PlaceView(5, 0, 640, 480, 1000.0f, v));
}

TEST(RaceViews, ASpectatorLosesItsViewAndTheRestLayOutAgain)
{
    qsLocalPlayer slots[4];
    tHudRacer a(0), b(1), c(2);
    slots[0].player = a.player;
    slots[1].player = b.player;
    slots[3].player = c.player;
    EXPECT_EQ(qsViewLayout::LayoutLocalViews(slots, 4, 640, 480, 1000.0f), 3u);
    // Two top quarters and the bottom half.
    EXPECT_EQ(slots[0].view.width, 320u);
    EXPECT_EQ(slots[1].view.x, 320u);
    EXPECT_EQ(slots[3].view.y, 240u);
    EXPECT_EQ(slots[3].view.width, 640u);
    b.player->state = qiPlayer::kStateSpectator;
    EXPECT_EQ(qsViewLayout::LayoutLocalViews(slots, 4, 640, 480, 1000.0f), 2u);
    EXPECT_EQ(slots[0].view.x, 0u);
    EXPECT_EQ(slots[0].view.width, 640u);
    EXPECT_EQ(slots[0].view.height, 240u);
    EXPECT_EQ(slots[3].view.y, 240u);
    EXPECT_EQ(slots[3].view.height, 240u);
    // A player in the lobby has no view either.
    a.player->state = qiPlayer::kStateLobby;
    EXPECT_EQ(qsViewLayout::LayoutLocalViews(slots, 4, 640, 480, 1000.0f), 1u);
    EXPECT_EQ(slots[3].view.y, 0u);
    EXPECT_EQ(slots[3].view.height, 480u);
    for (qsLocalPlayer& slot : slots) {
        slot.player = nullptr;
    }
}

TEST(RaceViews, BumperCameraHidesThePilotAndKeepsTheLens)
{
    const float fov = 1.2f;
    const struct {
        u32 kind;
        const char* camera;
        bool hides;
        float fov;
    } cases[] = {
        {qsViewLayout::kHalfScreen, "CAM_Chase", false, 1.8f},
        {qsViewLayout::kHalfScreen, "CAM_Bumper", true, 1.2f},
        {qsViewLayout::kFullScreen, "CAM_Chase", false, 1.2f},
        {qsViewLayout::kQuarterScreen, "CAM_Bumper", true, 1.2f},
        {qsViewLayout::kQuarterScreen, "CAM_Cockpit", false, 1.2f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qsViewLayout::HidesPilot(FcString(c.camera)), c.hides) << c.camera;
        EXPECT_FLOAT_EQ(qsViewLayout::ViewFieldOfView(c.kind, FcString(c.camera), fov), c.fov) << c.camera;
    }
}

TEST(RaceViews, PostProcessingOfARacingView)
{
    struct sCase {
        float speed;  // along x
        float brakes;
        float damage;
        float impact;
        bool collision;
        float random;
        u32 players;
        float dim;
        float effect, spread, flash, vignette;
    };
    // s = speed x 0.0015; e = 1.5 (0.05 + clamp(0.4 s (1.5 d + brakes + 1), 0, 0.55) + 0.2 s²).
    const sCase cases[] = {
        // At rest: e = 0.075, vignette 0.1, flash 0.4e.
        {0.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, 1, 0.0f, 0.075f, 0.001875f, 0.03f, 0.1f},
        // s = 0.5: e = 1.5 (0.05 + 0.2 + 0.05) = 0.45; v = clamp(0.4) = 0.4.
        {1000.0f / 3.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, 1, 0.0f, 0.45f, 0.01125f, 0.18f, 0.4f},
        // Brakes push the middle term to its bound 0.55: e = 1.5 (0.05 + 0.55 + 0.2 x 1) = 1.2.
        {1000.0f, 1.0f, 0.0f, 0.0f, false, 0.0f, 1, 0.0f, 1.2f, 0.03f, 0.48f, 0.6f},
        // A collision at s = 0.5 flashes (0.5 - 0.1) x 2 = 0.8, plus 0.4e, clamped.
        {1000.0f / 3.0f, 0.0f, 0.0f, 0.0f, true, 0.0f, 1, 0.0f, 0.45f, 0.01125f, 0.98f, 0.4f},
        // Impact 0.3 gives d = 0.5: e = 0.675; damage 1 and the draw 1 add
        // 0.3 x 2 x 1 x s = 0.3 to 0.4e.
        {1000.0f / 3.0f, 0.0f, 1.0f, 0.3f, false, 1.0f, 1, 0.0f, 1.5f * (0.05f + 0.2f * 1.75f + 0.05f), 0.025f * 1.5f * (0.05f + 0.2f * 1.75f + 0.05f), 0.57f, 0.45f},
        // Split screen: no speed effect, a plain vignette.
        {1000.0f / 3.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, 2, 0.0f, 0.0f, 0.01125f, 0.18f, 0.1f},
        // The dim level raises flash, effect and spread.
        {0.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, 2, 0.7f, 0.7f, 0.035f, 0.7f, 0.1f},
    };
    for (const sCase& c : cases) {
        qsPostProcessing::sBladeInputs in;
        in.velocity = FcVector{c.speed, 0.0f, 0.0f};
        in.brakes = c.brakes;
        in.damage = c.damage;
        in.impact_level = c.impact;
        in.collision = c.collision;
        in.random = c.random;
        in.local_players = c.players;
        in.dim = c.dim;
        FsPostProcessSettings out;
        qsPostProcessing::SetForBlade(in, out);
        EXPECT_NEAR(out.speed_blur, c.effect, 1e-5f) << c.speed << " " << c.players;
        EXPECT_NEAR(out.speed_blur_extra, c.spread, 1e-5f) << c.speed << " " << c.players;
        EXPECT_NEAR(out.defocus, c.flash, 1e-5f) << c.speed << " " << c.players;
        EXPECT_NEAR(out.glow_persistence, c.vignette, 1e-5f) << c.speed << " " << c.players;
    }
    // Paused: a collision does not flash.
    qsPostProcessing::sBladeInputs in;
    in.velocity = FcVector{1000.0f / 3.0f, 0.0f, 0.0f};
    in.collision = true;
    in.paused = true;
    FsPostProcessSettings out;
    qsPostProcessing::SetForBlade(in, out);
    EXPECT_NEAR(out.defocus, 0.18f, 1e-5f);
}

TEST(RaceViews, PostProcessingOfTheShot)
{
    struct sCase {
        bool follows;
        float speed;
        bool collision;
        u32 powerMove;
        u32 generated;
        float motion;
        float distance;
        bool paused;
        float dim;
        float effect, spread, flash, vignette;
    };
    const sCase cases[] = {
        // A followed blade at s = 0.8: flash 0.1 x clamp(0.1 x 3.33) ; e = 1.5 (0.05 + clamp(0.4 x 1, 0, 0.5)).
        {true, 1600.0f / 3.0f, false, 0, 0, 0.0f, 0.0f, false, 0.0f, 0.675f, 0.00675f, 0.27f + 0.0333333f, 0.6f},
        // Boosting adds 1.5 to the middle factor: clamped at 0.5.
        {true, 1000.0f / 3.0f, false, 1, 0, 0.0f, 0.0f, false, 0.0f, 0.825f, 0.00825f, 0.33f, 0.6f},
        // A collision flashes s.
        {true, 1000.0f / 3.0f, true, 0, 0, 0.0f, 0.0f, false, 0.0f, 0.45f, 0.0045f, 0.68f, 0.6f},
        // A generated shot: flash from the motion, e from the distance.
        {false, 0.0f, false, 0, 1, -0.5f, 0.6f, false, 0.0f, 0.4f, 0.004f, 0.31f, 0.25f},
        // Paused without a generated shot: full flash; dim raises e.
        {false, 0.0f, false, 0, 0, 0.0f, 0.9f, true, 0.3f, 0.3f, 0.002f, 1.0f, 0.25f},
        {false, 0.0f, false, 0, 0, 0.0f, 0.0f, false, 0.0f, 0.5f, 0.005f, 0.2f, 0.25f},
    };
    for (const sCase& c : cases) {
        qsPostProcessing::sShotInputs in;
        in.follows_blade = c.follows;
        in.velocity = FcVector{0.0f, 0.0f, c.speed};
        in.collision = c.collision;
        in.power_move = c.powerMove;
        in.generated = c.generated;
        in.motion = c.motion;
        in.distance = c.distance;
        in.paused = c.paused;
        in.dim = c.dim;
        FsPostProcessSettings out;
        qsPostProcessing::SetForShot(in, out);
        EXPECT_NEAR(out.speed_blur, c.effect, 1e-5f) << c.speed << " " << c.generated;
        EXPECT_NEAR(out.speed_blur_extra, c.spread, 1e-5f) << c.speed << " " << c.generated;
        EXPECT_NEAR(out.defocus, c.flash, 1e-5f) << c.speed << " " << c.generated;
        EXPECT_NEAR(out.glow_persistence, c.vignette, 1e-5f) << c.speed << " " << c.generated;
    }
}

TEST(RaceViews, PostProcessingExposureAndTint)
{
    qcTrackTweaks* tweaks = qcTrackTweaks::Create();
    tweaks->default_exposure = 1.25f;
    tweaks->default_sky_exposure = 0.75f;
    tweaks->auto_exposure = false;
    tweaks->exposure_target = 0.4f;
    tweaks->exposure_sky_target = 0.6f;
    tweaks->sun_colour = FcColour{1.0f, 0.5f, 0.0f};
    FsPostProcessSettings out;
    qsPostProcessing::SetCommon(tweaks, out);
    EXPECT_EQ(out.default_exposure, 1.25f);
    EXPECT_EQ(out.default_sky_exposure, 0.75f);
    EXPECT_FALSE(out.auto_exposure);
    EXPECT_EQ(out.exposure_target, 0.4f);
    EXPECT_EQ(out.exposure_sky_target, 0.6f);
    EXPECT_FLOAT_EQ(out.adaptation_rate, 0.4f);
    EXPECT_FLOAT_EQ(out.exposure_gain, 1.0f);
    EXPECT_FLOAT_EQ(out.exposure_min, 0.5f);
    EXPECT_FLOAT_EQ(out.exposure_max, 2.0f);
    EXPECT_FLOAT_EQ(out.metering_fraction, 1.0f);
    EXPECT_FLOAT_EQ(out.glare_colour.r, 1.0f);
    EXPECT_FLOAT_EQ(out.glare_colour.g, 0.44f);
    EXPECT_FLOAT_EQ(out.glare_colour.b, 0.02f);
    EXPECT_TRUE(out.flag);
    tweaks->Destroy();
    // Without tweaks, the tweaks' own defaults.
    qsPostProcessing::SetCommon(nullptr, out);
    EXPECT_EQ(out.default_exposure, 1.0f);
    EXPECT_TRUE(out.auto_exposure);
}

TEST(RaceViews, OverlaysByClientState)
{
    qcClient* client = qcClient::Create();
    ASSERT_NE(client, nullptr);
    tHudRacer a(0), b(1);
    client->local_players[0].player = a.player;
    client->local_players[2].player = b.player;
    int loadedTrack = 0;
    struct sCase {
        u32 state;
        bool timeTrial;
        bool loaded;
        bool paused;
        bool loading;
        u32 tipBound;
        u32 hudSlots;
        bool overview;
    };
    const sCase cases[] = {
        // Waiting for the event: only the prompt (when a controller is gone).
        {3, false, true, false, false, 0, 0, false},
        // Loading: the loading screen with its tip bound.
        {4, false, false, false, true, 1, 0, false},
        {5, true, false, false, true, 6, 0, false},
        {4, true, false, false, true, 6, 0, false},
        // Racing: the HUD of each active local slot.
        {8, false, true, false, false, 0, 0x5, false},
        {8, false, false, false, false, 0, 0, true},
        // Paused: no HUD.
        {8, false, true, true, false, 0, 0, false},
        // Finished: only eliminated blades keep their HUD.
        {9, false, true, false, false, 0, 0x4, false},
        {7, false, true, false, false, 0, 0, false},
    };
    b.proxy->eliminated = true;
    for (const sCase& c : cases) {
        client->state = c.state;
        client->settings.time_trial = c.timeTrial ? 1 : 0;
        client->p_track = c.loaded ? reinterpret_cast<qcClientTrack*>(&loadedTrack) : nullptr;
        client->paused = c.paused;
        const qsOverlayPlan plan = qsOverlayPlan::Choose(*client, false);
        EXPECT_EQ(plan.loading_screen, c.loading) << c.state;
        EXPECT_EQ(plan.tip_bound, c.tipBound) << c.state;
        EXPECT_EQ(plan.hud_slots, c.hudSlots) << c.state;
        EXPECT_EQ(plan.race_overview, c.overview) << c.state;
        const qsOverlayPlan missing = qsOverlayPlan::Choose(*client, true);
        EXPECT_TRUE(missing.controller_prompt);
    }
    client->p_track = nullptr;
    client->paused = false;
    for (qsLocalPlayer& slot : client->local_players) {
        slot.player = nullptr;
    }
    client->Destroy();
}

TEST(RaceViews, AGuestWithoutFrontEndSaysInTheLobbyThatItWaitsForTheNextRace)
{
    qcClient* client = qcClient::Create();
    ASSERT_NE(client, nullptr);
    int someServer = 0;
    struct sCase {
        u32 state;
        bool launch; // the launch options ask the event (no front end)
        bool host;   // a race server of its own
        bool waits;
    };
    const sCase cases[] = {
        {2, true, false, true},  {3, true, false, true},  {8, true, false, false},
        {2, true, true, false},  {3, true, true, false},  {2, false, false, false},
    };
    for (const sCase& c : cases) {
        client->state = c.state;
        client->restart_event = c.launch;
        client->local_server = c.host;
        client->server = reinterpret_cast<qiServerConnection*>(&someServer);
        const qsOverlayPlan plan = qsOverlayPlan::Choose(*client, false);
        EXPECT_EQ(plan.lobby_wait, c.waits) << c.state << " " << c.launch << " " << c.host;
        EXPECT_FALSE(plan.loading_screen) << c.state;
    }
    client->server = nullptr;
    client->Destroy();
}
