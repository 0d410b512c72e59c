/*
 * Turns the online manager's error into a message box and the player's answer into the next
 * screen. OnEnter prepares the box and resets the wiring, and the first Update in the shown state
 * hands the box to the GUI. Confirm and dismiss then settle the error with the manager, and either
 * GoOn picks the screen to push or the current one is popped. The flag box_pending marks the time
 * in which the box still belongs to this screen.
 */
#include "screens/multiplayer/qcRebootScreen.h"

#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "screens/multiplayer/qcOnlineMenuScreen.h"
#include "server/race/qiClientOnlineManager.h"

FC_DEFINE_CLASS(qcRebootScreen, qcScreenBase, GetGameModule) {}

namespace {

constexpr u32 kStyle = 15;

}  // namespace

// The copy points to the same box as the original, so m_ownsBox is false and its destructor leaves
// that box alone.
qcRebootScreen::qcRebootScreen(const qcRebootScreen& other)
    : qcScreenBase(other),
      box_pending(other.box_pending),
      error_box(other.error_box),
      servers_busy(other.servers_busy),
      m_ownsBox(false)
{
}

qcRebootScreen::~qcRebootScreen()
{
    if (m_ownsBox) {
        DropPendingBox();
    }
}

void qcRebootScreen::DropPendingBox()
{
    // Only a box the GUI never took is this screen's to destroy.
    if (box_pending && error_box != nullptr && (p_gui == nullptr || p_gui->message_box != error_box)) {
        error_box->Destroy();
    }
    // The pointer is cleared only for a pending box; one already handed over stays known here.
    // With the flag down a second call does nothing, so the destructor may follow OnLeave.
    if (box_pending) {
        error_box = nullptr;
    }
    box_pending = false;
}

void qcRebootScreen::OnEnter(qcGUIVideoQueue* videos)
{
    // This has to come before error_box is overwritten, or an unshown box from an earlier entry
    // would be lost without being destroyed.
    DropPendingBox();
    qiClientOnlineManager* online = GetClientOnlineManager();
    const FcString error = online != nullptr ? online->GetErrorText() : FcString();
    error_box = qcMessageWidget::Create();
    // The busy case is recognised by comparing display texts, so the manager's error must be the
    // very text that this key gives.
    servers_busy = error == qcNetworkWiring::Text("live_err_servers_too_busy");
    const bool systemLink = p_gui != nullptr && p_gui->system_link;
    const FcString heading = qcNetworkWiring::Text(systemLink ? "multi_system_link" : "multi_xbox_live");
    if (error_box != nullptr) {
        // A remedy takes precedence over the busy case in choosing the box. OnMessageBoxConfirm,
        // however, looks at servers_busy and not at which box was shown.
        if (online != nullptr && online->HasErrorRemedy()) {
            error_box->ShowQuestion(heading, error, qcNetworkWiring::Text("live_err_dashboard"),
                                    qcNetworkWiring::Text("gui_cancel"), qcMessageWidget::kNoPicture, 0, kStyle, false);
            dialog_state = kQuestionDialog;
        } else if (servers_busy) {
            error_box->ShowQuestion(heading, error, qcNetworkWiring::Text("gui_continue"),
                                    qcNetworkWiring::Text("gui_cancel"), qcMessageWidget::kNoPicture, 0, kStyle, false);
            dialog_state = kQuestionDialog;
        } else {
            error_box->ShowNotice(heading, error, qcNetworkWiring::Text("gui_confirm"), qcMessageWidget::kNoPicture, 0,
                                  kStyle, false);
            dialog_state = kNoticeDialog;
        }
    }
    box_pending = true;
    ResetWiring();
}

void qcRebootScreen::ResetWiring()
{
    qcClientApp* app = GetClientApp();
    if (app == nullptr) {
        return;
    }
    // A client that holds the race server has its registered session dropped before the restart
    // and isn't rebuilt. Otherwise the restart comes first and the wiring is then rebuilt for
    // joining.
    if (qcNetworkWiring::HoldsRaceServer(app)) {
        qcNetworkWiring::DropRegisteredSession();
        app->RestartClient();
    } else {
        app->RestartClient();
        qcNetworkWiring::Rebuild(app, qcClientApp::kModeJoining);
    }
}

void qcRebootScreen::OnLeave(qcGUIVideoQueue* videos)
{
    DropPendingBox();
}

void qcRebootScreen::Update(float dt, int state, float fade)
{
    // The box gets its screen before the GUI takes it, so that its answer can find the way back
    // here. Lowering the flag ends this screen's ownership: from then on DropPendingBox leaves the
    // box alone.
    if (state == static_cast<int>(qcGUI::kShown) && box_pending) {
        if (error_box != nullptr) {
            error_box->p_screen = this;
        }
        if (p_gui != nullptr) {
            p_gui->SetMessageBox(error_box);
        }
        box_pending = false;
    }
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Update(dt, state, fade);
        }
    }
}

bool qcRebootScreen::OnMessageBoxConfirm()
{
    CloseMessageBox();
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr) {
        return false;
    }
    if (!servers_busy) {
        online->ResolveLogonError(true);
        // On the console the remedy left the game for the update or the
        // dashboard; here it is only told on standard error, so the player
        // goes on as after cancel rather than stay before an empty screen.
        online->ResolveLogonError(false);
        GoOn(false);
        return true;
    }
    // With busy servers, confirming settles the error and returns to the screen beneath instead of
    // choosing a new one through GoOn.
    online->ResolveLogonError(false);
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

bool qcRebootScreen::OnMessageBoxDismiss()
{
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        // The text is compared before the error is resolved, so that the way on rests on the error
        // the player was shown.
        const bool messageWaiting = online->GetErrorText() == qcNetworkWiring::Text("live_err_message_waiting");
        online->ResolveLogonError(false);
        GoOn(messageWaiting);
    }
    CloseMessageBox();
    return true;
}

// The tests run from the broadest to the narrowest. Play that isn't online goes to the multiplayer
// menu; a missing link, which includes an unset s_linkUp, clears both network flags and leads to
// the main menu. With the link up, only a waiting message gets past the logon screen: a logged-on
// player with an invitation goes to the session browser, one without to the online menu. A waiting
// message with nobody logged on pushes nothing.
void qcRebootScreen::GoOn(bool messageWaiting)
{
    if (p_gui == nullptr) {
        return;
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (p_gui->race_settings.online == 0) {
        qcNetworkWiring::PushOnce(p_gui, kMultiplayerMenu);
    } else if (qcClient::s_linkUp == nullptr || !qcClient::s_linkUp()) {
        p_gui->race_settings.online = 0;
        p_gui->system_link = false;
        qcNetworkWiring::PushOnce(p_gui, kMainMenu);
    } else if (!messageWaiting) {
        qcNetworkWiring::PushOnce(p_gui, kOnlineLogon);
    } else if (online != nullptr && online->IsLoggedOn()) {
        if (qsScreenHandOver::sSearchRequest.join_invitation != 0) {
            qcClientApp* app = GetClientApp();
            qcClient* client = app != nullptr ? app->GetClient() : nullptr;
            // The join lists are filled from the signed-in players before the session browser is
            // pushed.
            qcOnlineMenuScreen::SetupOnlinePlayerSelection(client);
            qcNetworkWiring::PushOnce(p_gui, kSessionBrowser);
        } else {
            qcNetworkWiring::PushOnce(p_gui, kOnlineMenu);
        }
    }
}
