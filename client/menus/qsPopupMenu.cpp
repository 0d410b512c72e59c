/*
 * Helpers shared by the popup menus: they look up localised texts, create and free menus, change
 * title and hint, draw, and run one frame of input. A menu from NewPopupOverlayMenu may be null
 * and belongs to the caller. The title and hint setters do nothing when the text is unchanged, and
 * lay the menu out again only if it already has a size.
 */
#include "client/menus/qsPopupMenu.h"

#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsGameFonts.h"
#include "services/locale/FcLocalisedStringRegistry.h"

#include <new>

FcString PopupMenuText(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

FcString PopupMenuHint(const char* backKey, const char* selectKey)
{
    // The markers {b} and {a} stand at the outer ends, with spaces between the two texts. A null
    // select key leaves the back half alone.
    FcString hint = FcString("{b} ") + PopupMenuText(backKey);
    if (selectKey != nullptr) {
        hint = hint + "        " + PopupMenuText(selectKey) + " {a}";
    }
    return hint;
}

qcOverlayMenu* NewPopupOverlayMenu(s32 font)
{
    return new (std::nothrow) qcOverlayMenu(true, font, 0.0f, 30.0f);
}

namespace {

bool HasSize(const qcOverlayMenu& menu)
{
    return menu.width != 0.0f || menu.height != 0.0f;
}

// A new title or hint changes the menu's size, not the player's place in it.
void LayOutKeepingSelection(qcOverlayMenu& menu)
{
    // Layout moves the selection, so it is put back if that item still exists.
    const u32 selected = menu.selected;
    menu.Layout();
    if (selected < menu.items.count) {
        menu.selected = selected;
    }
}

}  // namespace

void SetOverlayMenuTitle(qcOverlayMenu& menu, const FcString& title)
{
    if (menu.title == title) {
        return;
    }
    menu.title = title;
    if (HasSize(menu)) {
        LayOutKeepingSelection(menu);
    }
}

void SetOverlayMenuHint(qcOverlayMenu& menu, const FcString& text, bool keepLayout)
{
    // The options menu sets its hint every frame: a layout each time would
    // send the selection back to the first item.
    if (menu.subtitle == text) {
        return;
    }
    menu.subtitle = text;
    if (!keepLayout && HasSize(menu)) {
        LayOutKeepingSelection(menu);
    }
}

void SelectFirstSelectableItem(qcOverlayMenu& menu)
{
    menu.selected = 0;
    // Skips text items but stops at the last item, so a menu made up of text alone ends there.
    while (menu.selected + 1 < menu.items.count && menu.items[menu.selected].kind == qsOverlayMenuItem::kText) {
        ++menu.selected;
    }
}

void DestroyPopupMenu(qsPopupMenu& popup)
{
    delete popup.menu;
    popup.menu = nullptr;
}

void DrawPopupMenu(const qsPopupMenu* popup)
{
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    if (popup == nullptr || popup->menu == nullptr || device == nullptr) {
        return;
    }
    BeginScreenBatch(static_cast<float>(device->GetWidth()), static_cast<float>(device->GetHeight()));
    popup->menu->Draw(1.0f);
    // The menu leaves its title and hint queued.
    FlushGameFonts(GetGameFonts());
    FcPrimitiveBatch::Get().End();
}

void DrawVisiblePopupMenu(const qsPopupMenu* popup)
{
    if (popup != nullptr && popup->value1 != 0) {
        DrawPopupMenu(popup);
    }
}

s32 UpdateOwnedMenu(qcOverlayMenu& menu, s32 owner, float dt, qsLocalPlayer* players, s32& id)
{
    menu.owner = owner;
    const s32 answer = menu.Update(dt, players);
    // Read after the update, which may move the selection. An empty menu gives 0, the same value
    // as an item with id 0, so callers look at the answer first.
    id = menu.selected < menu.items.count ? menu.items[menu.selected].id : 0;
    return answer;
}
