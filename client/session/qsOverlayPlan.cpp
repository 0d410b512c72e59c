#include "client/session/qsOverlayPlan.h"

#include "blades/qcBladeProxy.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "client/session/qsViewLayout.h"

qsOverlayPlan qsOverlayPlan::Choose(const qcClient& client, bool controllerMissing)
{
    qsOverlayPlan plan;
    plan.controller_prompt = controllerMissing;
    const u32 state = client.state;
    // Over the front end's screens the online menus and notices are drawn in
    // every client state: a guest's lobby is state 3.
    const bool frontEnd = client.app != nullptr && client.app->IsFrontEndActive();
    if ((state == qcClient::kStateLobby || state == qcClient::kStateWaiting) && client.restart_event &&
        !client.local_server && client.server != nullptr) {
        plan.lobby_wait = true;
        plan.in_race_menus = frontEnd && !controllerMissing;
        return plan;
    }
    if (state == qcClient::kStateWaiting) {
        plan.in_race_menus = frontEnd && !controllerMissing;
        return plan;
    }
    // The pause menus belong to the in-race menu code; while paused nothing
    // of the race is drawn over the frozen picture.
    if (client.paused) {
        plan.in_race_menus = !controllerMissing;
        return plan;
    }
    if (!client.hud_enabled) {
        return plan;
    }
    const bool loaded = client.p_track != nullptr;
    switch (state) {
    case qcClient::kStateTrackLoaded:
    case qcClient::kStateLoadReported:
        plan.loading_screen = true;
        plan.tip_bound = client.settings.time_trial != 0 ? 6 : 1;
        break;
    case qcClient::kStateRacing:
        if (!loaded) {
            plan.race_overview = true;
            break;
        }
        {
            // In a network race the board shows once every racing player of
            // this console has crossed the line and the winner is known.
            bool allIn = true;
            for (u32 k = 0; k < qcClient::kLocalSlots; ++k) {
                const qsLocalPlayer& slot = client.local_players[k];
                if (qsViewLayout::IsActiveSlot(slot)) {
                    plan.hud_slots |= 1u << k;
                    allIn = allIn && slot.player->pid < qcClient::kPlayerSlots &&
                            client.finished[slot.player->pid] != 0;
                }
            }
            plan.standings_board = client.IsNetworkGame() && client.hud_message_id != -1 && allIn;
            // The board's rows run across the top of the screen, where the
            // information block is, and down past the dial: over it the
            // finished views keep only what a finished race shows of them
            // (the big messages, the notices and the fade).
            plan.hud_finished_form = plan.standings_board;
        }
        break;
    case qcClient::kStateFinished:
        if (!loaded) {
            plan.race_overview = true;
            break;
        }
        plan.hud_finished_form = true;
        for (u32 k = 0; k < qcClient::kLocalSlots; ++k) {
            const qcClientPlayer* player = client.local_players[k].player;
            if (player != nullptr && player->proxy != nullptr && player->proxy->eliminated) {
                plan.hud_slots |= 1u << k;
            }
        }
        // The board gives way to the post-race menu and the popup.
        plan.standings_board = !controllerMissing && !client.IsMenuOpen();
        break;
    case qcClient::kStateIntro:
    case qcClient::kStateReplay:
    case qcClient::kStateSavedReplay:
        if (!loaded) {
            plan.race_overview = state == qcClient::kStateIntro;
            break;
        }
        if (client.attract) {
            plan.attract_overlay = true;
            break;
        }
        plan.intro_instructions = true;
        // The panel gives way to the replay menus and the popup.
        plan.replay_controls =
            state != qcClient::kStateIntro && client.replay_controls_enabled && !client.IsMenuOpen();
        break;
    default:
        break;
    }
    // The popups over the finish and the replays, the confirmation and the
    // online notices.
    plan.in_race_menus = !controllerMissing;
    return plan;
}
