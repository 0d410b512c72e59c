#include "screens/base/qcScreenInstaller.h"

#include "gui/qcGUI.h"
#include "screens/base/qcStillToComeScreen.h"

namespace {

void InstallHook(qcGUI& gui, qcClientApp* app)
{
    qcScreenInstaller::Install(gui, app);
}

// The hook is set before main runs, so every program that links the
// screens gets them.
const bool kHookSet = [] {
    qcGUI::SetScreenInstaller(&InstallHook);
    return true;
}();

}  // namespace

u32 qcScreenInstaller::Install(qcGUI& gui, qcClientApp* app)
{
    qcScreenBase::SetClientApp(app);
    u32 installed = 0;
    for (u32 slot = 0; slot < qcGUI::kScreenCount; ++slot) {
        if (gui.GetScreen(slot) != nullptr) {
            continue;
        }
        qcStillToComeScreen* screen = qcStillToComeScreen::Create();
        if (screen == nullptr) {
            continue;
        }
        screen->slot = slot;
        screen->p_gui = &gui;
        if (gui.SetScreen(slot, screen)) {
            ++installed;
        }
    }
    return installed;
}
