#include "screens/base/qcScreenInstaller.h"

#include "core/object/FcModuleRegistry.h"
#include "core/object/FiClass.h"
#include "gui/qcGUI.h"
#include "screens/base/qcStillToComeScreen.h"

namespace {

// The screens' classes by screen index; a class that is not registered (its
// area not linked or not built yet) leaves its slot to the stand-in.
const char* const kScreenClasses[qcGUI::kScreenCount] = {
    "qcOnlineLogonScreen",   "qcMainMenuScreen",      "qcStartScreen",           "qcLogoScreen",
    "qcSingleplayerSelectScreen", "qcMultiplayerSelectScreen", "qcMultiplayerSelectScreenPS2", "qcLobbyScreen",
    "qcTrackSelectScreen",   "qcRaceSelectScreen",    "qcMultiplayerMenuScreen", "qcSystemLinkScreen",
    "qcOnlineMenuScreen",    "qcOnlineMatchScreen",   "qcRebootScreen",          "qcSessionBrowserScreen",
    "qcDisconnectedScreen",  "qcReplaySelectScreen",  "qcProfileScreen",         "qcGalleryScreen",
    "qcEventSelectScreen",   "qcImageSelectScreen",   "qcMovieSelectScreen",     "qcRecordSelectScreen",
    "qcOnlineTrackRecordScreen", "qcOptionsMenuScreen", "qcCreditsScreen",       "qcOverwriteReplayScreen",
};

qiScreen* CreateRegisteredScreen(u32 slot)
{
    FiClass* screenClass = FcModuleRegistry::Instance()->FindClass(kScreenClasses[slot]);
    if (screenClass == nullptr) {
        return nullptr;
    }
    FiObject* object = screenClass->CreateInstance(FcString());
    qiScreen* screen = dynamic_cast<qiScreen*>(object);
    if (screen == nullptr && object != nullptr) {
        object->Destroy();
    }
    return screen;
}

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
    // Set before the first screen is made, so that a constructor which asks GetClientApp already
    // gets this application.
    qcScreenBase::SetClientApp(app);
    u32 installed = 0;
    for (u32 slot = 0; slot < qcGUI::kScreenCount; ++slot) {
        // An occupied slot keeps its screen, so running this again only fills gaps and the count
        // covers only the new ones.
        if (gui.GetScreen(slot) != nullptr) {
            continue;
        }
        qiScreen* screen = CreateRegisteredScreen(slot);
        if (screen == nullptr) {
            qcStillToComeScreen* standIn = qcStillToComeScreen::Create();
            if (standIn == nullptr) {
                continue;
            }
            standIn->slot = slot;
            screen = standIn;
        }
        screen->p_gui = &gui;
        if (gui.SetScreen(slot, screen)) {
            ++installed;
        }
    }
    return installed;
}
