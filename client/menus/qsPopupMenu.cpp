#include "client/menus/qsPopupMenu.h"

#include "core/time/FcFrameClock.h"
#include "gui/PromptButtons.h"
#include "gui/qcOverlayMenu.h"
#include "services/locale/FcLocalisedStringRegistry.h"

#include <new>

namespace {

// The second line of a menu: which button goes back, which chooses.
FcString Hint(const char* backKey, const char* selectKey)
{
    return PromptButtonLabel(platform::PromptButton::B) + " " + PopupMenuText(backKey) + "        " +
           PopupMenuText(selectKey) + " " + PromptButtonLabel(platform::PromptButton::A);
}

}  // namespace

FcString PopupMenuText(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

qcOverlayMenu* NewPopupOverlayMenu(const char* titleKey, const char* backKey)
{
    qcOverlayMenu* menu = new (std::nothrow) qcOverlayMenu(true, 3, 0.0f, 30.0f);
    if (menu != nullptr) {
        menu->title = PopupMenuText(titleKey);
        menu->subtitle = Hint(backKey, "gui_select");
    }
    return menu;
}

void ClosePopupMenu(qsPopupMenu* popup)
{
    if (popup == nullptr) {
        return;
    }
    delete popup->menu;
    popup->menu = nullptr;
    popup->a = 0;
}

s32 ReadPopupAnswer(qsPopupMenu& popup, qsLocalPlayer* players, s32 backAnswer)
{
    qcOverlayMenu& menu = *popup.menu;
    menu.owner = popup.b;
    const s32 answer = menu.Update(FcFrameClock::Global().application_frame_seconds, players);
    if (answer == qcOverlayMenu::kBack) {
        return backAnswer;
    }
    if (answer == qcOverlayMenu::kAccepted && menu.selected < menu.items.count) {
        return menu.items[menu.selected].id;
    }
    return 0;
}
