// The menus over a replay: the replay-save menu during the replay of the
// race just run, the replay-exit menu during a saved one. Each opens over
// the paused replay for the player who asked; its answers go through the
// quit confirmation, whose yes leaves the playback (saving first when that
// was asked).
#include "client/session/qcClient.h"

#include "client/menus/PostRaceMenus.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsPopupMenu.h"
#include "client/replay/qcRaceReplay.h"

namespace {

// What the menus ask of the replay's panel and playback.
struct sReplayMenuInput {
    // The last slot whose START press opens the menu (-1: none) or, with the
    // menu open, closes it.
    s32 opener = -1;
    bool start_pressed = false;
};

// The START presses of the slots on the replay-menu port: the last one's
// slot opens a closed menu; any of them answers an open one.
sReplayMenuInput ReadStartPresses(const qcClient& client)
{
    sReplayMenuInput input;
    for (u32 k = 0; k < qcClient::kLocalSlots; ++k) {
        const qsLocalPlayer& slot = client.local_players[k];
        if (qcYoke::IsPositivePressEdge(slot.yoke.menu_start) && client.IsOnReplayMenuPort(slot)) {
            input.start_pressed = true;
            input.opener = static_cast<s32>(k);
        }
    }
    return input;
}

// The slot that worked the panel's menu control (-1: none, or a declined
// confirmation closed a menu just now).
s32 MenuControlOpener(const qcClient& client)
{
    const qsReplayOverlay& panel = client.replay_panel;
    const bool asked = panel.activated != 0 && panel.selected == static_cast<s32>(qsReplayOverlay::kEject);
    return asked && client.menus->replay_save_blocked == 0 ? panel.activating_player : -1;
}

}  // namespace

void qcClient::HandleReplayMenus()
{
    if (replay_left) {
        return;
    }
    if (state == kStateReplay) {
        HandleReplaySaveMenu();
        // The panel's controls work while nothing holds the replay.
        if (menus == nullptr ||
            (menus->IsMenuStateIdle() && !menus->IsConfirmShown() && menus->replay_save_open == 0)) {
            replay_panel.activated = 0;
            UpdateReplayPlayback();
        }
    } else if (state == kStateSavedReplay) {
        replay_panel.activated = 0;
        if (menus == nullptr || menus->replay_exit_open == 0) {
            UpdateReplayPlayback();
        }
        HandleReplayExitMenu();
    }
}

void qcClient::HandleReplaySaveMenu()
{
    if (menus == nullptr || menus->replay_save_menu == nullptr) {
        return;
    }
    qsPopupMenu& popup = *menus->replay_save_menu;
    const u8 wasOpen = menus->replay_save_open;
    const sReplayMenuInput input = ReadStartPresses(*this);
    s32 opener = -1;
    s32 answer = 0;
    bool closedByStart = false;
    if (input.start_pressed) {
        if (wasOpen == 0) {
            opener = input.opener;
        } else {
            answer = PostRaceMenus::kReplayBack;
            closedByStart = true;
        }
    }
    // The panel's menu control, unless a declined confirmation just closed.
    if (wasOpen == 0 && opener < 0) {
        opener = MenuControlOpener(*this);
    }
    menus->replay_save_blocked = 0;
    if (opener >= 0) {
        menus->replay_save_open = 1;
    }
    if (wasOpen != 0) {
        if (!input.start_pressed) {
            answer = UpdateReplaySaveMenu(popup, *this);
        }
        PauseReplayForMenu();
        switch (answer) {
        case PostRaceMenus::kReplaySave:
            menus->save_after_confirm = true;
            OpenQuitConfirm(popup.value1, "");
            break;
        case PostRaceMenus::kReplayBack:
            menus->replay_save_open = 0;
            ShowReplayPanelAgain(!closedByStart);
            break;
        case PostRaceMenus::kReplayExit:
            menus->save_after_confirm = false;
            OpenQuitConfirm(popup.value1, PostRaceMenus::kNoReplaySaveKey);
            break;
        default:
            break;
        }
    }
    if (menus->replay_save_open != wasOpen && menus->replay_save_open != 0) {
        BuildReplaySaveMenu(true, popup);
        popup.value1 = static_cast<u8>(opener);
        PauseReplayForMenu();
    }
}

void qcClient::HandleReplayExitMenu()
{
    if (menus == nullptr || menus->replay_exit_menu == nullptr) {
        return;
    }
    qsPopupMenu& popup = *menus->replay_exit_menu;
    const u8 wasOpen = menus->replay_exit_open;
    s32 answer = 0;
    if (wasOpen != 0) {
        answer = UpdateReplayExitMenu(popup, *this);
        PauseReplayForMenu();
    }
    const sReplayMenuInput input = ReadStartPresses(*this);
    s32 opener = -1;
    if (input.start_pressed) {
        if (wasOpen == 0) {
            opener = input.opener;
        } else {
            answer = PostRaceMenus::kExitMenuBack;
        }
    }
    if (wasOpen == 0 && opener < 0) {
        opener = MenuControlOpener(*this);
    }
    menus->replay_save_blocked = 0;
    if (opener >= 0) {
        menus->replay_exit_open = 1;
    }
    switch (answer) {
    case PostRaceMenus::kExitMenuBack:
        menus->replay_exit_open = 0;
        ShowReplayPanelAgain(false);
        replay_panel.keep_minimised = 0;
        break;
    case PostRaceMenus::kExitMenuExit:
        menus->save_after_confirm = false;
        OpenQuitConfirm(popup.value1, "");
        break;
    default:
        break;
    }
    if (menus->replay_exit_open != wasOpen && menus->replay_exit_open != 0) {
        BuildReplayExitMenu(true, popup);
        popup.value1 = static_cast<u8>(opener);
        PauseReplayForMenu();
    }
}

void qcClient::PauseReplayForMenu()
{
    if (replay_panel.paused != 0) {
        return;
    }
    replay_panel.paused = 1;
    replay_panel.activated = 0;
    UpdateReplayPlayback();
}

void qcClient::ShowReplayPanelAgain(bool keepMinimisedAfter)
{
    if (replay_panel.keep_minimised == 0) {
        replay_panel.minimised = 0;
    }
    if (keepMinimisedAfter) {
        replay_panel.keep_minimised = 1;
    }
    // Play is selected again unless the playback stands at its end.
    const qsReplayOverlay::Context context = ReplayPanelContext();
    if (recording == nullptr || !recording->IsPlaybackAtEnd(context.playback_time)) {
        replay_panel.RequestReplayOverlayMode(qsReplayOverlay::kPlayPause, context);
    }
}
