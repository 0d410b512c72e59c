/*
 * Prepares the hand-over to the screen that joins a friend's session, then restarts the client for
 * it. The search request and the sign-in flags are shared static state that the pushed screen
 * picks up, so they are filled in before the push. The restart comes last.
 */
#include "screens/multiplayer/qcFriendSessionJoin.h"

#include "client/app/qcClientApp.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/session/qcClient.h"
#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "screens/multiplayer/qcOnlineMenuScreen.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/remote/qcRemoteServerConnection.h"

#include <cstring>

namespace {

// The lambda runs during static initialisation for its effect on the hook; the constant only gives
// it a place to run.
const bool kHookSet = [] {
    qsInGameMenuState::s_joinFriendSession = &qcFriendSessionJoin::JoinFriendSession;
    return true;
}();

}  // namespace

void qcFriendSessionJoin::JoinFriendSession(qsInGameMenuState& state, qcClient& client, s32 controllerPort)
{
    qsSessionSearchRequest& search = qsScreenHandOver::sSearchRequest;
    // Reset first, so that no criteria from an earlier search remain beside the invitation.
    search = qsSessionSearchRequest();
    search.join_invitation = 1;
    search.auto_join = 1;
    // Copied before the menus close, while state still holds the chosen session. The length is
    // that of the destination.
    std::memcpy(search.session_id, state.join_session_id, sizeof search.session_id);
    qcGUI* gui = client.app != nullptr ? client.app->GetGUI() : nullptr;
    const qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr && online->IsLoggedOn()) {
        if (gui != nullptr) {
            gui->race_settings.online = 1;
        }
        qcOnlineMenuScreen::SetupOnlinePlayerSelection(&client);
        qcNetworkWiring::PushOnce(gui, kSessionBrowser);
    } else {
        qsScreenHandOver::sStartPort = controllerPort;
        qsScreenHandOver::sAutoAccept = true;
        qcNetworkWiring::PushOnce(gui, kOnlineLogon);
    }
    state.CloseMenus(false);
    state.return_state = 0;
    // The session starts afresh for the friend's: a joined host's network
    // and the client's players go.
    qcClientApp* app = qcScreenBase::GetClientApp();
    // Only the application's own client is restarted; for any other the function ends with the
    // screen pushed.
    if (app == nullptr || app->GetClient() != &client) {
        return;
    }
    if (app->remote_server != nullptr) {
        app->remote_server->StopNetwork();
        app->remote_server->StartNetwork();
    }
    // Fetched before Stop, because Start needs the same pump again.
    FiFramePump* pump = client.pump;
    client.Stop();
    client.Start(pump);
}
