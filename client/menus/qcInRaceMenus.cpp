/*
 * Owns the in-race popups and the menu state, tells which are open and chooses what the overlay
 * draws. Openness is kept in two places: flags inside the popup records, which the builders set,
 * and the open bytes of this class, which the session sets. The post-race menu is drawn only when
 * both agree, so the closing methods clear both.
 */
#include "client/menus/qcInRaceMenus.h"

#include "client/menus/qsInGameMenuState.h"
#include "client/menus/qsPopupMenu.h"

#include <new>

namespace {

// The record's menu is destroyed before the record that points to it. The pointer is taken by
// reference so that the member itself ends up null.
void Free(qsPopupMenu*& popup)
{
    if (popup != nullptr) {
        DestroyPopupMenu(*popup);
    }
    delete popup;
    popup = nullptr;
}

bool IsBuilt(const qsPopupMenu* popup)
{
    return popup != nullptr && popup->menu != nullptr;
}

}  // namespace

qcInRaceMenus::qcInRaceMenus()
    : pause_menu(new (std::nothrow) qsPopupMenu()),
      menu_state(new (std::nothrow) qsInGameMenuState()),
      post_race_menu(new (std::nothrow) qsPopupMenu()),
      replay_save_menu(new (std::nothrow) qsPopupMenu()),
      replay_exit_menu(new (std::nothrow) qsPopupMenu()),
      confirm_menu(new (std::nothrow) qsPopupMenu())
{
}

qcInRaceMenus::~qcInRaceMenus()
{
    Free(pause_menu);
    delete menu_state;
    Free(post_race_menu);
    Free(replay_save_menu);
    Free(replay_exit_menu);
    Free(confirm_menu);
}

bool qcInRaceMenus::IsConfirmShown() const
{
    return confirm_menu != nullptr && confirm_menu->value1 != 0;
}

bool qcInRaceMenus::IsPostRaceShown() const
{
    return post_race_menu != nullptr && post_race_menu->value2 != 0;
}

bool qcInRaceMenus::IsMenuStateIdle() const
{
    return menu_state == nullptr || menu_state->IsIdle();
}

bool qcInRaceMenus::IsAnyOpen() const
{
    // The pause menu is left out of this answer.
    return post_race_open != 0 || replay_save_open != 0 || replay_exit_open != 0 || IsConfirmShown();
}

void qcInRaceMenus::CloseAll()
{
    if (pause_menu != nullptr) {
        pause_menu->value1 = 0;
    }
    if (confirm_menu != nullptr) {
        // The confirmation is destroyed, not just hidden, because BuildQuitConfirmMenu would reuse
        // an existing menu along with its old warning.
        DestroyPopupMenu(*confirm_menu);
        confirm_menu->value1 = 0;
    }
    restart_asked = false;
    ClosePostRaceMenus();
}

void qcInRaceMenus::ClosePostRaceMenus()
{
    if (post_race_menu != nullptr) {
        // The menus themselves stay allocated; the replay popups have no flag of their own, so
        // clearing the bytes closes them.
        post_race_menu->value2 = 0;
    }
    post_race_open = 0;
    replay_save_open = 0;
    replay_exit_open = 0;
}

void qcInRaceMenus::Draw(qcClient& client, bool paused) const
{
    DrawMenus(client, paused);
    // The online service's refusal shows over whatever is open.
    if (menu_state != nullptr) {
        DrawRefusalNotice(*menu_state);
    }
}

void qcInRaceMenus::DrawMenus(qcClient& client, bool paused) const
{
    // A visible confirmation replaces the other menus instead of being drawn over them.
    if (IsConfirmShown()) {
        DrawVisiblePopupMenu(confirm_menu);
        return;
    }
    if (paused) {
        if (menu_state != nullptr && !menu_state->IsIdle()) {
            DrawOnlineOverlay(*menu_state, client);
        } else {
            DrawVisiblePopupMenu(pause_menu);
        }
        // While paused, the post-race and replay menus are not drawn even if their bytes are set.
        return;
    }
    if (post_race_open != 0 && IsPostRaceShown()) {
        DrawPopupMenu(post_race_menu);
    }
    // The byte may be set although the menu could not be allocated, so the menu itself is tested
    // as well.
    if (replay_save_open != 0 && IsBuilt(replay_save_menu)) {
        DrawPopupMenu(replay_save_menu);
    }
    if (replay_exit_open != 0 && IsBuilt(replay_exit_menu)) {
        DrawPopupMenu(replay_exit_menu);
    }
    if (menu_state != nullptr && (menu_state->notice_kind != 0 || !menu_state->IsIdle())) {
        DrawOnlineOverlay(*menu_state, client);
    }
}
