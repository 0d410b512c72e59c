/*
 * Draws a single line of text in place of a screen and treats A and B alike: both end in GoBack,
 * which pops to the previous screen or pushes the main menu.
 */
#include "screens/base/qcStillToComeScreen.h"

#include "gui/GuiDrawing.h"
#include "gui/qcGUI.h"
#include "gui/qsGameFonts.h"
#include "graphics/twod/FcFont.h"

FC_DEFINE_CLASS(qcStillToComeScreen, qcScreenBase, GetGameModule) {}

void qcStillToComeScreen::Render(float dt, int state, float fade)
{
    qiScreen::Render(dt, state, fade);
    if (FcFont* font = GetGameFonts().Get(0)) {
        font->colour[3] = fade;
        DrawTextCentred(font, 220.0f, kText);
    }
}

void qcStillToComeScreen::GoBack()
{
    if (p_gui == nullptr) {
        return;
    }
    if (p_gui->history.count >= 2) {
        p_gui->PopScreen(false);
    } else if (slot != qcGUI::kScreenMainMenu) {
        p_gui->PushScreen(qcGUI::kScreenMainMenu, false);
    }
}

int qcStillToComeScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    GoBack();
    return 0;
}

bool qcStillToComeScreen::OnBack(int controller, qsLocalPlayer* record)
{
    GoBack();
    return false;
}
