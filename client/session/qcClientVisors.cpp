// The visor drops of the local views.
#include "client/session/qcClient.h"

#include "client/session/qcClientPlayer.h"
#include "track/effects/qcVisorEffects.h"

void qcClient::CreateVisorEffects()
{
    for (u32 i = 0; i < kLocalSlots; ++i) {
        qsLocalPlayer& slot = local_players[i];
        // A slot that already holds drops is passed over untouched, so a later call fills only the
        // slots that have gained a player since.
        if (slot.player == nullptr || slot.visor != nullptr) {
            continue;
        }
        slot.visor = qcVisorEffects::Create();
        if (slot.visor != nullptr) {
            slot.visor->blade = slot.player->proxy;
            slot.visor->track = p_track;
            slot.visor->active = false;
        }
        // With no remembered camera, the first update that has a view camera counts as a camera
        // change, so the drops are reset before they first run.
        visor_camera[i] = nullptr;
        first_person[i] = false;
    }
}

void qcClient::DestroyVisorEffects()
{
    for (u32 i = 0; i < kLocalSlots; ++i) {
        if (local_players[i].visor != nullptr) {
            local_players[i].visor->Destroy();
            // The cleared pointer is what lets CreateVisorEffects fill this slot again, and it
            // makes a second destroy do nothing.
            local_players[i].visor = nullptr;
        }
        visor_camera[i] = nullptr;
    }
}

void qcClient::UpdateVisorEffects(float dt)
{
    for (u32 i = 0; i < kLocalSlots; ++i) {
        qcVisorEffects* visor = local_players[i].visor;
        if (visor == nullptr) {
            continue;
        }
        // Out of a first-person shot, or into another camera, the drops go.
        if (visor->active && !first_person[i]) {
            visor->Reset();
            visor->rate = 0.0f;
        }
        // This has to follow the test above, which compares last frame's value with the new one so
        // that leaving first person resets once.
        visor->active = first_person[i];
        if (view_camera[i] != visor_camera[i]) {
            visor->Reset();
            visor->rate = 0.0f;
            visor_camera[i] = view_camera[i];
        }
        visor->Update(dt);
    }
}
