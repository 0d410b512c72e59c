#include "screens/base/qcScreenInstaller.h"

#include "gui/qcGUI.h"
#include "screens/base/qcStillToComeScreen.h"

namespace {

qcScreenInstaller::tFactory s_factories[qcGUI::kScreenCount] = {};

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
        qiScreen* screen = s_factories[slot] != nullptr ? s_factories[slot]() : nullptr;
        if (screen == nullptr) {
            qcStillToComeScreen* standIn = qcStillToComeScreen::Create();
            if (standIn != nullptr) {
                standIn->slot = slot;
            }
            screen = standIn;
        }
        if (screen == nullptr) {
            continue;
        }
        screen->p_gui = &gui;
        if (gui.SetScreen(slot, screen)) {
            ++installed;
        }
    }
    return installed;
}

void qcScreenInstaller::Register(u32 slot, tFactory factory)
{
    if (slot < qcGUI::kScreenCount) {
        s_factories[slot] = factory;
    }
}

bool qcScreenInstaller::IsRegistered(u32 slot)
{
    return slot < qcGUI::kScreenCount && s_factories[slot] != nullptr;
}
