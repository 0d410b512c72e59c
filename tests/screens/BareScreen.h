#pragma once

#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"

// A front-end screen with nothing of its own: only the base answers.
class tsBareScreen : public qcScreenBase {
    FC_DECLARE_CLASS(tsBareScreen);
};

// Puts a bare screen into every slot the GUI could not fill (a screen class
// this program does not have yet), so that a test sees the pushes that lead
// there.
inline void FillEmptySlots(qcGUI& gui)
{
    for (u32 i = 0; i < qcGUI::kScreenCount; ++i) {
        if (gui.GetScreen(i) == nullptr) {
            gui.SetScreen(i, tsBareScreen::Create());
        }
    }
}
