/*
 * Switches the client app between network modes by destroying its client and creating another,
 * with small helpers for sessions, text, film and drawing beside that. A failed network mode falls
 * back to the local one, so a false result from Rebuild means the requested mode is not running,
 * not that there is no client. The functions keep no state of their own between calls.
 */
#include "screens/multiplayer/qcNetworkWiring.h"

#include "client/app/qcClientApp.h"
#include "client/input/qiInputController.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FsPostProcessSettings.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "screens/base/qcClientWiring.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/input/FiInputController.h"
#include "services/locale/FcLocalisedStringRegistry.h"

bool qcNetworkWiring::Rebuild(qcClientApp* app, u32 mode)
{
    if (app == nullptr) {
        return false;
    }
    if (app->network_mode == mode && app->GetClient() != nullptr) {
        return true;
    }
    app->DestroyClient();
    // CreateClient takes no mode argument, so network_mode has to be set before the call.
    app->network_mode = mode;
    if (app->CreateClient()) {
        return true;
    }
    // A network wiring can fail (its ports held by another program): without
    // a client no pad reaches the menus, so the local wiring, which needs no
    // network, takes its place.
    if (mode != qcClientApp::kModeLocal) {
        // The outcome of this second attempt is not reported; after a false result GetClient tells
        // whether a client exists. If it does, a later Rebuild for kModeLocal returns true at
        // once.
        app->network_mode = qcClientApp::kModeLocal;
        app->CreateClient();
    }
    return false;
}

bool qcNetworkWiring::RebuildOrTell(qiScreen& screen, qcClientApp* app, u32 mode)
{
    // A null app counts as success here, although Rebuild alone gives false for it, so no notice
    // is shown.
    if (app == nullptr || Rebuild(app, mode)) {
        return true;
    }
    qcClientWiring::ShowNoWiringNotice(screen);
    return false;
}

void qcNetworkWiring::DropRegisteredSession()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr && online->IsSessionRegistered()) {
        online->UnregisterSession();
    }
}

void qcNetworkWiring::ResetRemoteWiring(qcClientApp* app)
{
    if (app == nullptr || !app->HasRemoteConsoles() || app->network_mode == qcClientApp::kModeLocal) {
        return;
    }
    // The session is unregistered while the old client still exists.
    DropRegisteredSession();
    app->DestroyClient();
    app->network_mode = qcClientApp::kModeLocal;
    app->CreateClient();
}

bool qcNetworkWiring::HasRemoteServer(const qcClientApp* app)
{
    return app != nullptr && app->remote_server != nullptr;
}

bool qcNetworkWiring::HoldsRaceServer(const qcClientApp* app)
{
    return app != nullptr && app->HostsRaceServer();
}

FcString qcNetworkWiring::Text(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

FcUnicodeString qcNetworkWiring::WideText(const char* key)
{
    return FcUnicodeString::FromString(Text(key));
}

void qcNetworkWiring::QueueFilm(qcGUIVideoQueue* videos)
{
    if (videos == nullptr || videos->count > qcGUIVideoQueue::kCapacity) {
        return;
    }
    qsVideoRequest request;
    request.name = FcString("videos/multiplay");
    request.open_flag = 1;
    request.interruptible = 1;
    videos->Push(request);
}

s32 qcNetworkWiring::RecordPort(const qsLocalPlayer* record)
{
    if (record == nullptr || record->controller == nullptr || record->controller->device == nullptr) {
        return -1;
    }
    return static_cast<s32>(record->controller->device->GetPort());
}

void qcNetworkWiring::PushOnce(qcGUI* gui, u32 screen)
{
    // Just the top screen is compared; one lying deeper in the stack would be pushed again.
    if (gui != nullptr && gui->GetTopScreen() != static_cast<s32>(screen)) {
        gui->PushScreen(screen, false);
    }
}

void qcNetworkWiring::DarkenBehindMenu(qcGUI* gui)
{
    // The order matters: pending text is flushed first so that it belongs to the picture being
    // blurred and darkened, and GUI drawing begins last so that the menu itself stays sharp.
    FlushGameFonts(GetGameFonts());
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        FsPostProcessSettings settings;
        settings.speed_blur = 0.2f;
        settings.defocus = 1.0f;
        settings.default_exposure = 0.75f;
        device->End3D();
        device->PostProcess(settings);
    }
    if (gui != nullptr) {
        gui->BeginGuiDraw();
    }
}
