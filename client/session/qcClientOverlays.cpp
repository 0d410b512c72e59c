// The post-processing of the views and what is drawn over them.
#include "client/session/qcClient.h"

#include "client/session/IntroOverlays.h"

#include "blades/qcBladeProxy.h"
#include "cameras/CameraLinks.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcCockpitCam.h"
#include "cameras/items/qcDollyCam.h"
#include "cameras/items/qcHeadCam.h"
#include "cameras/qcCameraDirector.h"
#include "client/hud/qcRaceHud.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/IntroOverlays.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qsOverlayPlan.h"
#include "client/session/qsPostProcessing.h"
#include "client/session/qsViewLayout.h"
#include "core/random/FcRandom.h"
#include "core/string/FcString.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "server/race/qiProgressDatabase.h"
#include "track/qcClientTrack.h"

#include <algorithm>

namespace {

// The larger of the two sides' contact timers stands for how hard the blade
// was just hit.
float ImpactLevel(const qcBladeProxy& proxy)
{
    return std::max(proxy.left_impact.timer, proxy.right_impact.timer);
}

// True only when the shot has a camera of one of the four kinds below and a target that resolves
// to a blade proxy. ApplyPostProcessing relies on the second half: after a true result it reads
// the blade without a null check.
bool FollowsBlade(const qsShotState& shot)
{
    if (shot.camera == nullptr || AsBladeProxy(shot.target) == nullptr) {
        return false;
    }
    const FiObject* camera = shot.camera;
    return CastObject<qcChaseCam>(camera) != nullptr || CastObject<qcCockpitCam>(camera) != nullptr ||
           CastObject<qcHeadCam>(camera) != nullptr || CastObject<qcDollyCam>(camera) != nullptr;
}

}  // namespace

// While racing, each active local player's view gets its own pass, fed by that player's blade. In
// other states one pass covers the whole screen, fed by the director's current shot.
void qcClient::ApplyPostProcessing()
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (device == nullptr || !post_enabled) {
        return;
    }
    FsPostProcessSettings settings;
    // One settings object is filled here and handed on to every later call, so in split screen the
    // second view starts from what the first one left in it.
    qsPostProcessing::SetCommon(p_track != nullptr ? p_track->p_tweaks : nullptr, settings);
    if (state == kStateRacing) {
        u32 racing = 0;
        // Counted before the drawing loop because each view is told the full number of players.
        // With two players of whom one has no proxy yet, the remaining view still gets 2.
        for (const qsLocalPlayer& slot : local_players) {
            racing += slot.player != nullptr ? 1 : 0;
        }
        for (const qsLocalPlayer& slot : local_players) {
            // The player is dereferenced right after the slot test, so IsActiveSlot must hold only
            // for slots that have a player.
            if (!qsViewLayout::IsActiveSlot(slot) || slot.player->proxy == nullptr) {
                continue;
            }
            const qcBladeProxy& proxy = *slot.player->proxy;
            qsPostProcessing::sBladeInputs in;
            in.velocity = proxy.display_state.velocity;
            in.impact_level = ImpactLevel(proxy);
            in.collision = proxy.display_state.collisions.count != 0;
            in.brakes = proxy.display_state.brakes;
            in.damage = proxy.display_state.damage;
            // Drawn anew for each view, so split-screen views don't share a value. Each draw also
            // advances the global generator.
            in.random = FcRandom::Global()->Float(0.0f, 1.0f);
            in.paused = paused;
            in.local_players = racing;
            in.dim = dim_level;
            qsPostProcessing::SetForBlade(in, settings);
            // The viewport has to be set before the pass, which is meant for this player's part of
            // the screen.
            device->SetViewport(slot.view.ToViewport());
            device->PostProcess(settings);
        }
        return;
    }
    // Without a director, or with a shot that doesn't follow a blade, only the pause flag and the
    // dim level are filled in and the rest keeps its defaults.
    qsPostProcessing::sShotInputs in;
    in.paused = paused;
    in.dim = dim_level;
    if (qcCameraDirector* director = qcCameraDirector::Get()) {
        const qsShotState& shot = director->shot_state;
        if (FollowsBlade(shot)) {
            const qcBladeProxy* blade = AsBladeProxy(shot.target);
            in.follows_blade = true;
            in.velocity = blade->display_state.velocity;
            in.collision = blade->display_state.collisions.count != 0;
            in.brakes = blade->display_state.brakes;
            in.power_move = blade->display_state.power_move;
        }
    }
    qsPostProcessing::SetForShot(in, settings);
    FsViewport whole;
    whole.width = static_cast<s32>(device->GetWidth());
    whole.height = static_cast<s32>(device->GetHeight());
    device->SetViewport(whole);
    device->PostProcess(settings);
}

// Asks for the plan with the same arguments as DrawOverlays, so that dials are prepared for the
// slots whose HUD is drawn. Change both calls together.
void qcClient::PrepareHudDial()
{
    qcRaceHud* hud = qcRaceHud::Get();
    if (hud == nullptr) {
        return;
    }
    hud->PrepareDials(qsOverlayPlan::Choose(*this, port_map.GetCount() != 0).hud_slots);
}

// The plan decides what is shown; this method only carries it out. The order of the blocks is the
// drawing order, with the menus and then the controller prompt last.
void qcClient::DrawOverlays(const qsDisplayMode& displayMode)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (device != nullptr) {
        FsViewport whole;
        // Width and height fall back to the device separately: a mode of 1280 x 0 on a 1920 x 1080
        // device gives 1280 x 1080.
        whole.width = static_cast<s32>(displayMode.width != 0 ? displayMode.width : device->GetWidth());
        whole.height = static_cast<s32>(displayMode.height != 0 ? displayMode.height : device->GetHeight());
        device->SetViewport(whole);
    }
    const qsOverlayPlan plan = qsOverlayPlan::Choose(*this, port_map.GetCount() != 0);
    if (plan.loading_screen) {
        DrawLoadingScreen(FcString::GetEmpty(), true, plan.tip_bound);
    }
    if (plan.lobby_wait) {
        DrawLoadingScreen("lan_waiting_next_race", false, 1);
    }
    if (plan.race_overview) {
        overview.Draw(last_keyframe, blade_places, lap_count, state >= kStateRacing);
    }
    qcRaceHud* hud = qcRaceHud::Get();
    if (plan.hud_slots != 0 && hud != nullptr) {
        const qiProgressDatabase* progress = GetProgressDatabase();
        // False only when a time trial has a ghost proxy and that ghost is hidden; with no time
        // trial or no ghost it stays true.
        const bool ghostShown = time_trial == nullptr || time_trial->GetGhostProxy() == nullptr ||
                                time_trial->IsGhostVisible();
        for (u32 k = 0; k < kLocalSlots; ++k) {
            // Bit k stands for local slot k, so a mask of 5 draws slots 0 and 2.
            if ((plan.hud_slots & (1u << k)) == 0) {
                continue;
            }
            const qsLocalPlayer& slot = local_players[k];
            const qcBladeProxy* proxy = slot.player != nullptr ? slot.player->proxy : nullptr;
            const float fade = proxy != nullptr ? proxy->GetFadePulse() : 0.0f;
            // The finished form passes zero for both the detail and the ghost, whatever the
            // player's settings are.
            if (plan.hud_finished_form) {
                hud->Draw(k, displayMode, slot.view.ToViewport(), slot.camera_frame, 0, 0, settings.online, fade);
            } else {
                // The detail comes from the progress database by controller port, or is 3 without
                // a database. Unlike the fade above, this reads the player unchecked, so the plan
                // must set this bit only for slots that have one.
                const u32 detail = progress != nullptr ? progress->GetHudDetail(slot.player->controller_port) : 3;
                hud->Draw(k, displayMode, slot.view.ToViewport(), slot.camera_frame, detail, ghostShown ? 1 : 0,
                          settings.online, fade);
            }
        }
    }
    if (plan.intro_instructions) {
        DrawIntroInstructions(state, !IsMenuOpen());
    }
    if (plan.replay_controls) {
        DrawReplayControls(displayMode);
    }
    if (plan.attract_overlay) {
        DrawAttractOverlay(displayMode, static_cast<FiTextureImage*>(logo.Get()));
    }
    if (plan.standings_board) {
        DrawStandingsBoard(displayMode);
    }
    if (plan.in_race_menus && menus != nullptr) {
        menus->Draw(*this, paused);
    }
    if (plan.controller_prompt) {
        DrawControllerPrompt(displayMode);
    }
}

// Gathers the playback time and the director's shot for the replay panel. A missing track gives
// time 0, and a missing director leaves the subjects at their defaults.
void qcClient::DrawReplayControls(const qsDisplayMode& displayMode) const
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const u32 width = displayMode.width != 0 ? displayMode.width : (device != nullptr ? device->GetWidth() : 0);
    const u32 height = displayMode.height != 0 ? displayMode.height : (device != nullptr ? device->GetHeight() : 0);
    qsReplayOverlay::Context context;
    context.playback_time = p_track != nullptr ? p_track->playback_time : 0.0f;
    qsReplayOverlay::Subjects subjects;
    if (const qcCameraDirector* director = qcCameraDirector::Get()) {
        context.director_manual = director->manual_replay != 0;
        context.manual_cameras = context.director_manual;
        // The shot's camera is handed over only in manual mode, while the followed target is
        // passed in either mode.
        if (context.director_manual) {
            subjects.manual_camera = director->shot_state.camera;
        }
        subjects.followed = director->shot_state.target;
    }
    replay_panel.Draw(context, subjects, static_cast<float>(width), static_cast<float>(height));
}
