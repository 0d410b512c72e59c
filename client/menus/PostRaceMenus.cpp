/*
 * Builds and steps the popups shown after a race, during replays and before quitting. Each builder
 * gives its items small ids, and the matching update function steps the menu for its owner and
 * translates back or the accepted id into a PostRaceMenus answer. The popup fields differ by menu:
 * the post-race menu has its owner in value1 and its visible flag in value2, the confirmation has
 * them the other way round. The updates answer 0 as long as no menu has been built.
 */
#include "client/menus/PostRaceMenus.h"

#include "client/menus/qsPopupMenu.h"
#include "client/session/qcClient.h"
#include "client/session/qiClientApplication.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "gui/GameRegion.h"
#include "gui/qcOverlayMenu.h"

#include <cstring>

namespace {

// The menus after the race take a whole second a frame: the fade-in at
// 2.0 per second is complete on their first frame.
constexpr float kFixedStep = 1.0f;
constexpr s32 kSmallFont = 2;
constexpr s32 kMenuFont = 3;

// Callers add their items first, because the layout and the selection work on what the menu holds
// by then.
void Finish(qcOverlayMenu& menu, const char* titleKey, const char* backKey)
{
    SetOverlayMenuTitle(menu, PopupMenuText(titleKey));
    SetOverlayMenuHint(menu, PopupMenuHint(backKey, "gui_select"), false);
    menu.Layout();
    SelectFirstSelectableItem(menu);
}

// The menu must exist, since it is dereferenced here; each update function tests it beforehand.
s32 Update(qsPopupMenu& popup, u8 owner, float dt, qcClient& client, s32& id)
{
    return UpdateOwnedMenu(*popup.menu, owner, dt, client.local_players, id);
}

}  // namespace

void BuildPostRaceMenu(qsPopupMenu& popup, bool show, bool exitOnly)
{
    // Hiding clears the flag only. UpdatePostRaceMenu looks at the menu pointer, not at this flag,
    // so the caller decides when the stepping stops.
    if (!show) {
        popup.value2 = 0;
        return;
    }
    popup.value2 = 1;
    DestroyPopupMenu(popup);
    // Remembers which set of items was built, since id 0 means exit in one set and watching the
    // replay in the other.
    popup.value3 = exitOnly ? 1 : 0;
    qcOverlayMenu* menu = NewPopupOverlayMenu(kMenuFont);
    popup.menu = menu;
    if (menu == nullptr) {
        return;
    }
    if (exitOnly) {
        menu->AddItem(PopupMenuText("paused_exit"), 0);
    } else {
        menu->AddItem(PopupMenuText("post_race_watch_replay"), 0);
        menu->AddItem(PopupMenuText("post_race_save"), 1);
        menu->AddItem(PopupMenuText("post_race_exit"), 2);
    }
    Finish(*menu, "post_race_title", "gui_cancel");
}

s32 UpdatePostRaceMenu(qsPopupMenu& popup, qcClient& client)
{
    if (popup.menu == nullptr) {
        return 0;
    }
    s32 id = 0;
    const s32 answer = Update(popup, popup.value1, kFixedStep, client, id);
    if (answer == qcOverlayMenu::kBack) {
        return PostRaceMenus::kBack;
    }
    if (answer != qcOverlayMenu::kAccepted) {
        return 0;
    }
    // Must come before the switch, which would read the lone exit item's id 0 as kWatchReplay.
    if (popup.value3 != 0) {
        return id == 0 ? PostRaceMenus::kExit : 0;
    }
    switch (id) {
    case 0:
        return PostRaceMenus::kWatchReplay;
    case 1:
        return PostRaceMenus::kSave;
    case 2:
        return PostRaceMenus::kExit;
    default:
        return 0;
    }
}

void BuildReplaySaveMenu(bool show, qsPopupMenu& popup)
{
    // Nothing is recorded on hide: this popup has no visible flag of its own, and whether it is
    // open is kept outside it.
    if (!show) {
        return;
    }
    if (popup.menu == nullptr) {
        popup.menu = NewPopupOverlayMenu(kMenuFont);
    } else {
        // A menu left from an earlier show is reused, so its items and its old size are cleared
        // before it is filled and laid out again.
        popup.menu->ClearItems();
        popup.menu->width = 0.0f;
        popup.menu->height = 0.0f;
    }
    qcOverlayMenu* menu = popup.menu;
    if (menu == nullptr) {
        return;
    }
    menu->AddItem(PopupMenuText("replay_menu_save"), 0);
    menu->AddItem(PopupMenuText("replay_menu_exit"), 1);
    Finish(*menu, "replay_menu_title", "gui_cancel");
}

s32 UpdateReplaySaveMenu(qsPopupMenu& popup, qcClient& client)
{
    if (popup.menu == nullptr) {
        return 0;
    }
    s32 id = 0;
    const s32 answer = Update(popup, popup.value1, kFixedStep, client, id);
    if (answer == qcOverlayMenu::kBack) {
        return PostRaceMenus::kReplayBack;
    }
    if (answer != qcOverlayMenu::kAccepted) {
        return 0;
    }
    return id == 0 ? PostRaceMenus::kReplaySave : (id == 1 ? PostRaceMenus::kReplayExit : 0);
}

void BuildReplayExitMenu(bool show, qsPopupMenu& popup)
{
    if (!show) {
        return;
    }
    // The content does not vary, so later shows skip the building and go straight to the
    // selection.
    if (popup.menu == nullptr) {
        popup.menu = NewPopupOverlayMenu(kSmallFont);
        if (popup.menu == nullptr) {
            return;
        }
        popup.menu->AddItem(PopupMenuText("replay_menu_exit"), 0);
        Finish(*popup.menu, "replay_menu_title", "gui_cancel");
    }
    // Matters from the second show on, when the player's last selection would otherwise remain; on
    // the first, Finish has already selected.
    SelectFirstSelectableItem(*popup.menu);
}

s32 UpdateReplayExitMenu(qsPopupMenu& popup, qcClient& client)
{
    if (popup.menu == nullptr) {
        return 0;
    }
    s32 id = 0;
    const s32 answer = Update(popup, popup.value1, kFixedStep, client, id);
    if (answer == qcOverlayMenu::kBack) {
        return PostRaceMenus::kExitMenuBack;
    }
    return answer == qcOverlayMenu::kAccepted && id == 0 ? PostRaceMenus::kExitMenuExit : 0;
}

u32 QuitWarningWrapWidth(const qcClient& client, const char* warningKey)
{
    // All four conditions are needed for wrapping: a warning key, this very warning, German text,
    // and an application to ask for the display mode.
    if (warningKey == nullptr || std::strcmp(warningKey, PostRaceMenus::kNoReplaySaveKey) != 0 ||
        std::strcmp(GetLanguageName(), "german") != 0 || client.app == nullptr) {
        return 0;
    }
    const qsDisplayMode& mode = client.app->GetDisplayMode();
    // A safe area from 64 to 1216 gives 1152 - 120 = 1032. A result of zero or less becomes 0, as
    // a negative number cast to u32 would turn into a huge width.
    const s32 width = mode.safe_right - mode.safe_left - PostRaceMenus::kWrapMargin;
    return width > 0 ? static_cast<u32>(width) : 0;
}

void BuildQuitConfirmMenu(bool show, qsPopupMenu& popup, const qcClient& client, const char* warningKey)
{
    if (!show) {
        // Destroying the menu here is what lets the next show carry a different warning, since an
        // existing menu is not rebuilt.
        DestroyPopupMenu(popup);
        popup.value1 = 0;
        return;
    }
    popup.value1 = 1;
    if (popup.menu == nullptr) {
        qcOverlayMenu* menu = NewPopupOverlayMenu(kMenuFont);
        popup.menu = menu;
        if (menu == nullptr) {
            return;
        }
        SetOverlayMenuTitle(*menu, PopupMenuText("are_you_sure"));
        // A null or empty key leaves the question without a warning text.
        if (warningKey != nullptr && warningKey[0] != '\0') {
            menu->AddText(PopupMenuText(warningKey), static_cast<s32>(menu->items.count),
                          QuitWarningWrapWidth(client, warningKey));
        }
        // The order puts the first selectable item on no, while the ids run the other way:
        // UpdateConfirmMenu reads 0 as yes.
        menu->AddItem(PopupMenuText("confirmation_no"), 1);
        menu->AddItem(PopupMenuText("confirmation_yes"), 0);
        SetOverlayMenuHint(*menu, PopupMenuHint("gui_back", "gui_select"), false);
        menu->Layout();
    }
    SelectFirstSelectableItem(*popup.menu);
}

s32 UpdateConfirmMenu(qsPopupMenu& popup, qcClient& client)
{
    if (popup.menu == nullptr || popup.value1 == 0) {
        return 0;
    }
    s32 id = 0;
    // This menu runs on the real frame time, unlike the others here with their fixed step, and its
    // owner is value2.
    const s32 answer =
        Update(popup, popup.value2, FcFrameClock::Global().application_frame_seconds, client, id);
    if (answer == qcOverlayMenu::kBack) {
        return PostRaceMenus::kConfirmNo;
    }
    if (answer != qcOverlayMenu::kAccepted) {
        return 0;
    }
    // Only id 0 confirms; an accepted item with another id counts as no.
    return id == 0 ? PostRaceMenus::kConfirmYes : PostRaceMenus::kConfirmNo;
}
