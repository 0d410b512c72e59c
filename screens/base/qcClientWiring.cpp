/*
 * Connects the screens to the app's client. Ensure keeps a client that already fits the wanted
 * network mode and otherwise has Rebuild replace it; HandLocalPlayersToAI sets the autopilot flag
 * on the server's players. The notice functions share the screen's dialog_state, which records
 * that the open box is the one ShowNoWiringNotice put up.
 */
#include "screens/base/qcClientWiring.h"

#include "client/app/qcClientApp.h"
#include "client/app/qsClientLaunchOptions.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "gui/qiScreen.h"
#include "screens/base/qcScreenBase.h"
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/locale/FcLocalisedStringRegistry.h"

qcClient* qcClientWiring::Client()
{
    qcClientApp* app = qcScreenBase::GetClientApp();
    return app != nullptr ? app->GetClient() : nullptr;
}

bool qcClientWiring::Rebuild(qcClientApp& app, u32 mode)
{
    // An installed s_rebuild replaces all the steps below, including the session's release.
    if (s_rebuild != nullptr) {
        return s_rebuild(app, mode);
    }
    // Tests the old mode, so it must run before network_mode is overwritten; it also releases the
    // session while the old client still exists.
    if (app.network_mode != qcClientApp::kModeLocal) {
        qiClientOnlineManager* online = GetClientOnlineManager();
        if (online != nullptr && online->IsSessionRegistered()) {
            online->UnregisterSession();
        }
    }
    app.DestroyClient();
    // The new mode stays set even when creation fails. Ensure also asks for a client, so a later
    // call tries again if there is none.
    app.network_mode = mode;
    return app.CreateClient() && app.GetClient() != nullptr;
}

bool qcClientWiring::Ensure(qcClientApp& app, u32 mode)
{
    if (app.network_mode == mode && app.GetClient() != nullptr) {
        return true;
    }
    return Rebuild(app, mode);
}

void qcClientWiring::HandLocalPlayersToAI()
{
    qcClientApp* app = qcScreenBase::GetClientApp();
    qcServer* server = app != nullptr ? app->GetRaceServer() : nullptr;
    const qcClient* client = app != nullptr ? app->GetClient() : nullptr;
    if (!qsClientLaunchOptions::Get().autopilot || server == nullptr || client == nullptr) {
        return;
    }
    // Local players are matched to the server's by pid; slots without a player and pids unknown to
    // the server are skipped.
    for (const qsLocalPlayer& local : client->local_players) {
        if (local.player == nullptr) {
            continue;
        }
        if (qcServerPlayer* player = server->GetPlayer(local.player->pid)) {
            player->autopilot = true;
        }
    }
}

void qcClientWiring::ShowNoWiringNotice(qiScreen& screen)
{
    if (screen.p_gui == nullptr) {
        return;
    }
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box == nullptr) {
        // Without a box there is nothing to dismiss: go back at once.
        GoBackToMenu(screen);
        return;
    }
    FcLocalisedStringRegistry& text = GetLocalisedStringRegistry();
    box->ShowNotice(text.Lookup(FcString("gui_multiplayer")), text.Lookup(FcString("multi_no_wiring")),
                    text.Lookup(FcString("gui_continue")), qcMessageWidget::kNoPicture, 0, 15, false);
    // The box learns its screen before the GUI receives it.
    box->p_screen = &screen;
    screen.p_gui->SetMessageBox(box);
    screen.dialog_state = kDialogNoWiring;
}

bool qcClientWiring::CloseNoWiringNotice(qiScreen& screen)
{
    // False tells the caller that another dialog, or none, is open and that nothing was closed.
    if (screen.dialog_state != kDialogNoWiring) {
        return false;
    }
    screen.CloseMessageBox();
    return true;
}

void qcClientWiring::GoBackToMenu(qiScreen& screen)
{
    if (screen.p_gui == nullptr) {
        return;
    }
    // Tries to return to the menu first and pushes it only when BackToScreen yields no screen.
    if (screen.p_gui->BackToScreen(kScreenMultiplayerMenu, false) == nullptr) {
        screen.p_gui->PushScreen(kScreenMultiplayerMenu, false);
    }
}
