/*
 * Builds a yes/no notice as an overlay menu in the constructor and deletes it in the destructor,
 * keeping the ids of the two answers.
 */
#include "screens/frontend/qcMemoryCardBootCheck.h"

#include "gui/qcOverlayMenu.h"
#include "services/locale/FcLocalisedStringRegistry.h"

FC_DEFINE_CLASS(qcMemoryCardBootCheck, FiObject, GetGameModule) {}

namespace {

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

} // namespace

qcMemoryCardBootCheck::qcMemoryCardBootCheck()
{
    // If the allocation fails, both answer ids stay -1. Otherwise each new line takes the previous
    // id plus one.
    menu = new (std::nothrow) qcOverlayMenu(false, 3, 0.0f, 30.0f);
    if (menu == nullptr) {
        return;
    }
    s32 id = menu->AddText(Localised("ps2_mc_12_5_8_1"), 0, 384);
    id = menu->AddText(FcString(" "), id + 1, 0);
    yes_id = menu->AddItem(Localised("confirmation_yes"), id + 1);
    no_id = menu->AddItem(Localised("confirmation_no"), yes_id + 1);
    menu->subtitle = FcString("{A} ") + Localised("gui_select");
}

qcMemoryCardBootCheck::~qcMemoryCardBootCheck()
{
    delete menu;
}
