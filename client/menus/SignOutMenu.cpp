/*
 * Asks how to sign out and turns the chosen item into a kSignOut answer. BuildSignOutMenu numbers
 * the items by position, so the id of "sign_out_all" depends on whether the silent item stands
 * before it. UpdateSignOutMenu asks AllowsSilentSignIn again to undo that numbering, so the answer
 * fits as long as the permission is the same at both calls.
 */
#include "client/menus/SignOutMenu.h"

#include "client/menus/qsPopupMenu.h"
#include "gui/qcOverlayMenu.h"
#include "server/race/qiClientOnlineManager.h"

namespace {

bool AllowsSilentSignIn()
{
    const qiClientOnlineManager* online = GetClientOnlineManager();
    const qsOnlinePlayerInfo* record = online != nullptr ? online->GetSilentSignInState() : nullptr;
    return record != nullptr && record->sign_in_allowed != 0;
}

}  // namespace

void BuildSignOutMenu(bool show, qsPopupMenu& popup)
{
    if (!show) {
        popup.value2 = 0;
        return;
    }
    DestroyPopupMenu(popup);
    popup.menu = NewPopupOverlayMenu(2);
    if (popup.menu == nullptr) {
        return;
    }
    qcOverlayMenu& menu = *popup.menu;
    menu.title = PopupMenuText("are_you_sure");
    if (AllowsSilentSignIn()) {
        menu.AddItem(PopupMenuText("sign_out_silent_in"), 0);
    }
    // The count so far is the id: 1 after the silent item, 0 alone.
    menu.AddItem(PopupMenuText("sign_out_all"), static_cast<s32>(menu.items.count));
    menu.subtitle = PopupMenuHint("gui_cancel", "gui_select");
    menu.Layout();
    SelectFirstSelectableItem(menu);
    popup.value2 = 1;
}

s32 UpdateSignOutMenu(qsPopupMenu& popup, qsLocalPlayer* players)
{
    // Both tests are needed: a hidden popup keeps its menu, and a failed build has none.
    if (popup.menu == nullptr || popup.value2 == 0) {
        return kSignOutNothing;
    }
    s32 id = 0;
    const s32 answer = UpdateOwnedMenu(*popup.menu, popup.value1, 1.0f, players, id);
    if (answer == qcOverlayMenu::kBack) {
        return kSignOutBack;
    }
    if (answer != qcOverlayMenu::kAccepted) {
        return kSignOutNothing;
    }
    // Without the automatic sign-in the one item is "sign_out_all" (id 0).
    return id + (AllowsSilentSignIn() ? 1 : 2);
}
