/*
 * Builds the three overlay menus of a 50/60 Hz choice and deletes them again: a list of three
 * items with ids 0 to 2, a test menu without items, and a countdown whose title starts at "5.0".
 * The constructor only fills and places them; no code here updates or draws them.
 */
#include "screens/frontend/qcFrequencySelect.h"

#include "gui/qcOverlayMenu.h"
#include "services/locale/FcLocalisedStringRegistry.h"

FC_DEFINE_CLASS(qcFrequencySelect, FiObject, GetGameModule) {}

namespace {

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

} // namespace

qcFrequencySelect::qcFrequencySelect()
{
    // A failed allocation gives null here instead of throwing, so each menu may be missing on its
    // own and code using these members has to check them.
    choice_menu = new (std::nothrow) qcOverlayMenu(false, 3, 0.0f, 30.0f);
    if (choice_menu != nullptr) {
        choice_menu->title = Localised("frequency_title");
        choice_menu->AddItem(Localised("frequency_50hz"), 0);
        choice_menu->AddItem(Localised("frequency_60hz"), 1);
        choice_menu->AddItem(Localised("frequency_test"), 2);
        choice_menu->subtitle = FcString("{A} ") + Localised("gui_select");
        choice_menu->centre_x = 320.0f;
        choice_menu->centre_y = 140.0f;
    }
    test_menu = new (std::nothrow) qcOverlayMenu(false, 3, -2.0f, 30.0f);
    if (test_menu != nullptr) {
        test_menu->centre_x = 320.0f;
        test_menu->centre_y = 330.0f;
    }
    countdown_menu = new (std::nothrow) qcOverlayMenu(true, 3, 0.0f, 30.0f);
    if (countdown_menu != nullptr) {
        countdown_menu->title = FcString("5.0");
        countdown_menu->subtitle = FcString("{B} ") + Localised("gui_back");
        countdown_menu->centre_x = 320.0f;
        countdown_menu->centre_y = 352.0f;
    }
}

qcFrequencySelect::~qcFrequencySelect()
{
    // Deleting null does nothing, so an object that got only some of its menus is destroyed
    // correctly.
    delete choice_menu;
    delete test_menu;
    delete countdown_menu;
}
