/*
 * Runs the small two-item menu over the event list. The caller owns the qsPopupMenu, whose value1
 * serves as the visible flag. Show must come first, since it builds the menu; Update then turns
 * the player's choice into an answer, but hiding the popup afterwards is left to the caller.
 */
#include "screens/race/qcChampionshipOptionsPopup.h"

#include "client/menus/qsPopupMenu.h"
#include "gui/qcOverlayMenu.h"

namespace {

// Fully faded in on its first frame.
constexpr float kStep = 1.0f;
constexpr s32 kSmallFont = 2;

}  // namespace

void qcChampionshipOptionsPopup::ShowChampionshipOptionsMenu(bool show, qsPopupMenu& popup)
{
    if (!show) {
        popup.value1 = 0;
        return;
    }
    popup.value1 = 1;
    if (popup.menu == nullptr) {
        popup.menu = NewPopupOverlayMenu(kSmallFont);
        // Without a menu the flag is taken back, so IsVisible does not report a popup that cannot
        // be drawn.
        if (popup.menu == nullptr) {
            popup.value1 = 0;
            return;
        }
        popup.menu->title = PopupMenuText("champ_options");
        popup.menu->subtitle = PopupMenuHint("gui_cancel", "gui_select");
        popup.menu->AddItem(PopupMenuText("champ_options_change_blade"), kBladeItem);
        popup.menu->AddItem(PopupMenuText("champ_options_change_options"), kOptionsItem);
        popup.menu->Layout();
    }
    popup.menu->selected = 0;
}

bool qcChampionshipOptionsPopup::IsVisible(const qsPopupMenu& popup)
{
    return popup.value1 != 0;
}

int qcChampionshipOptionsPopup::UpdateChampionshipOptionsMenu(qsPopupMenu& popup, qsLocalPlayer* players)
{
    if (popup.menu == nullptr || popup.value1 == 0) {
        return kNothing;
    }
    qcOverlayMenu& menu = *popup.menu;
    menu.owner = -1;
    const s32 answer = menu.Update(kStep, players);
    if (answer == qcOverlayMenu::kBack) {
        return kBack;
    }
    // The index is checked before the item is read; an id other than the two known ones counts as
    // no choice.
    if (answer == qcOverlayMenu::kAccepted && menu.selected < menu.items.count) {
        const s32 id = menu.items[menu.selected].id;
        return id == kBladeItem ? kChangeBlade : (id == kOptionsItem ? kChangeOptions : kNothing);
    }
    return kNothing;
}

void qcChampionshipOptionsPopup::DrawChampionshipOptionsMenu(qsPopupMenu& popup)
{
    if (popup.menu != nullptr) {
        popup.menu->Draw(1.0f);
    }
}
