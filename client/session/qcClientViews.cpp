// The local views of a race: layout, cameras and the track's drawing.
#include "client/session/qcClient.h"

#include "blades/qcBladeProxy.h"
#include "cameras/CameraLinks.h"
#include "cameras/items/qiCameraItem.h"
#include "cameras/qcCameraDirector.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qsViewLayout.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiProgressDatabase.h"
#include "track/crowds/qcCrowdManager.h"
#include "track/effects/qcVisorEffects.h"
#include "track/qcClientTrack.h"
#include "track/qcTrackTweaks.h"

#include <cfloat>

namespace {

// Works out a camera for each local view, draws the track through it, and then finishes the
// picture. Outside the racing and finished states one full-screen camera serves every occupied
// slot; otherwise the slots are laid out and each active one gets its own camera and render, with
// a ghost view able to take slot 0 and end the loop. The frames and viewports stored on the way
// are read again after the 3D pass ends, when the visor drops are drawn, so the order of these
// stages matters. Post-processing comes last.
void DisplaySize(u32& width, u32& height)
{
    width = 640;
    height = 480;
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        width = device->GetWidth();
        height = device->GetHeight();
    }
}

bool IsActive(const qsLocalPlayer& slot)
{
    return qsViewLayout::IsActiveSlot(slot);
}

}  // namespace

void qcClient::LayoutViews()
{
    u32 width = 0;
    u32 height = 0;
    DisplaySize(width, height);
    // The views reach as far as the track's fog end, or 1000 when there is no track or it has no
    // tweaks.
    const float far = p_track != nullptr && p_track->p_tweaks != nullptr ? p_track->p_tweaks->fog_end : 1000.0f;
    qsViewLayout::LayoutLocalViews(local_players, kLocalSlots, width, height, far);
}

void qcClient::UpdateViews(const FsFrameTime& scaled)
{
    FillCameraRace();
    // The cameras shake as the current player's saved settings say (a port
    // past the four controllers names the current player).
    constexpr u32 kCurrentPlayer = 4;
    const qiProgressDatabase* progress = GetProgressDatabase();
    // Without a progress database the shake stays on.
    SetCameraShakeOn(progress == nullptr || progress->IsCameraShakeOn(kCurrentPlayer));
    qcCameraDirector* director = qcCameraDirector::Get();
    const float frame[2] = {scaled.dt, scaled.inverse_dt};
    u32 width = 0;
    u32 height = 0;
    DisplaySize(width, height);
    qcCrowdManager* crowds = p_track != nullptr ? p_track->crowd_manager : nullptr;

    if (state != kStateRacing && state != kStateFinished) {
        // One full-screen view for the intro and the replays.
        qsLocalPlayer::sView whole{0, 0, width, height, 4.0f / 3.0f, 0.1f, 1000.0f, 0};
        FsCameraFrame camera;
        const qcYoke* controls = nullptr;
        for (const qsLocalPlayer& slot : local_players) {
            // The first occupied slot steers the shared camera; later ones are ignored.
            if (slot.player != nullptr && controls == nullptr) {
                controls = &slot.yoke;
            }
        }
        // Stands in when no local slot has a player, so the director still gets controls to read.
        qcYoke neutral;
        neutral.Reset();
        bool haveCamera = false;
        if (director != nullptr) {
            director->context.view_shape = 0;
            // No craft is singled out here. The context is shared by all views, so a focus left
            // from an earlier split-screen frame has to be cleared.
            director->context.focus = nullptr;
            haveCamera = director->UpdateView(frame, 0, controls != nullptr ? controls : &neutral, camera);
        }
        for (u32 i = 0; i < kLocalSlots; ++i) {
            if (local_players[i].player != nullptr) {
                // Every occupied slot gets the one camera, so code reading a slot's frame needs no
                // special case for full screen. The listener moves only when the director supplied
                // a camera.
                view_frames[i] = camera;
                first_person[i] = haveCamera && director != nullptr && !director->IsTrackOrGeneratedShot();
                if (haveCamera) {
                    local_players[i].player->PlaceListener(camera.position, {}, director->listener_motion.velocity);
                }
            }
        }
        if (p_track != nullptr) {
            if (crowds != nullptr) {
                crowds->UpdateVisibility(camera);
            }
            p_track->Render(true, whole.ToViewport(), camera, vis_enabled);
        }
    } else {
        // Must come before the loop: it sets the slot.view rectangles that the renders use,
        // replacing the values written back on the previous frame.
        LayoutViews();
        u32 localPlayers = 0;
        for (const qsLocalPlayer& slot : local_players) {
            // Counted ahead of the loop because the kind of each view depends on how many players
            // share the screen, not just on its own slot.
            localPlayers += slot.player != nullptr ? 1 : 0;
        }
        bool first = true;
        for (u32 k = 0; k < kLocalSlots; ++k) {
            qsLocalPlayer& slot = local_players[k];
            // The ghost view belongs to slot 0 alone and is drawn even if that slot isn't active;
            // the camera then follows the ghost's craft instead of the player's.
            const bool ghostView = k == 0 && time_trial_view != 0 && time_trial != nullptr;
            if (!IsActive(slot) && !ghostView) {
                continue;
            }
            qcBladeProxy* focus = ghostView ? time_trial->GetGhostProxy() : slot.player->proxy;
            FsCameraFrame camera;
            bool haveCamera = false;
            if (director != nullptr) {
                director->context.view_shape = ghostView ? 0 : qsViewLayout::GetViewKind(localPlayers, k);
                // Shape and focus are set again for each view before UpdateView, and
                // context.camera is read before the next view replaces it.
                director->context.focus = focus;
                haveCamera = director->UpdateView(frame, k, &slot.yoke, camera);
            }
            view_frames[k] = camera;
            first_person[k] = haveCamera && director != nullptr && !director->IsTrackOrGeneratedShot();
            // From the bumper the pilot would fill the view: it is taken out
            // of this view only.
            const FcString cameraName =
                haveCamera && director->context.camera != nullptr ? director->context.camera->GetName() : FcString();
            const bool bumper = haveCamera && qsViewLayout::HidesPilot(cameraName);
            // The craft is shared by all views, so hiding has to come before this view's render
            // and be undone straight after it, or the other views would lose the pilot too.
            if (bumper && focus != nullptr) {
                focus->SetCharacterVisible(false);
            }
            // The ghost view keeps the field of view its camera gave; the others are adjusted for
            // the shape of their part of the screen before the crowd test and the render use it.
            if (haveCamera && !ghostView) {
                FsCameraFrame::SetFieldOfView(
                    camera, qsViewLayout::ViewFieldOfView(director->context.view_shape, cameraName, camera.field_of_view));
            }
            view_camera[k] = haveCamera ? director->context.camera : nullptr;
            if (p_track != nullptr) {
                if (crowds != nullptr) {
                    // Crowd visibility is worked out again for each camera, just before the render
                    // that relies on it.
                    crowds->UpdateVisibility(camera);
                }
                p_track->Render(first, slot.view.ToViewport(), camera, vis_enabled);
                // Only the first view actually rendered passes true, whichever slot it belongs to.
                first = false;
                // The viewport the track really used is copied back, so the visor pass below
                // covers the same area as the picture. Fractions of a pixel are cut off by the
                // casts.
                const qsTrackViewport& used = p_track->last_viewport;
                slot.view.x = static_cast<u32>(used.x);
                slot.view.y = static_cast<u32>(used.y);
                slot.view.width = static_cast<u32>(used.width);
                slot.view.height = static_cast<u32>(used.height);
                slot.view.aspect = used.aspect;
                slot.view.near_distance = used.near_plane;
                slot.view.far_distance = used.far_plane;
            }
            if (bumper && focus != nullptr) {
                // Visibility goes back on only if the craft has a character.
                focus->SetCharacterVisible(focus->p_character != nullptr);
            }
            if (haveCamera && slot.player != nullptr) {
                slot.player->PlaceListener(camera.position, {}, director->listener_motion.velocity);
            }
            if (ghostView) {
                // Ends the loop, so no other slot is drawn beside the ghost view.
                break;
            }
        }
    }
    // The HUD's dials, now: their wait for the renderer is the one the end
    // of 3D would make for the views, and the end of 3D's first pass frees
    // them for the HUD to sample without waiting (qcRaceHud::PrepareDials).
    PrepareHudDial();
    // The 3D picture is complete: the device makes from it the blurred scene,
    // the glow and the glare that the drops and the post-processing use.
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        device->End3D();
    }
    // The visor drops of each first-person view, over its picture.
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice();
        device != nullptr && (state == kStateRacing || state == kStateFinished)) {
        for (u32 k = 0; k < kLocalSlots; ++k) {
            qsLocalPlayer& slot = local_players[k];
            if (slot.visor == nullptr || !IsActive(slot)) {
                continue;
            }
            // Each slot's drops are confined to its own part of the screen.
            device->SetViewport(slot.view.ToViewport());
            // The camera is handed over before active is tested, so the visor is kept up to date
            // even on frames where it draws nothing.
            slot.visor->SetCamera(view_frames[k]);
            if (slot.visor->active) {
                device->DrawScreenParticles(slot.visor->drops);
            }
        }
    }
    // Runs after the drops, so they are already part of the picture it works on.
    if (post_enabled) {
        ApplyPostProcessing();
    }
}
