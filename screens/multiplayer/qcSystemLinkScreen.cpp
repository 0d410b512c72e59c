/*
 * Offers joining or hosting a system-link game and prepares the client for the choice before the
 * next screen opens. OnEnter sets the network flags, resets the remote wiring and fills the tape,
 * whose two entries lead to JoinSystemLinkGame and HostSystemLinkGame. Both rebuild the wiring
 * where needed, set the flags, give the online manager the current client and push a screen, in
 * that order. The flags live in the GUI, where the session browser reads system_link to choose its
 * behaviour.
 */
#include "screens/multiplayer/qcSystemLinkScreen.h"

#include "client/app/qcClientApp.h"
#include "gui/qcGUI.h"
#include "gui/qsLocalPlayer.h"
#include "screens/base/qcClientWiring.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "screens/base/tcScreenAction.h"
#include "server/race/qiClientOnlineManager.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

FC_DEFINE_CLASS(qcSystemLinkScreen, qcScreenBase, GetGameModule) {}

namespace {

tcScreenAction<qcSystemLinkScreen, &qcSystemLinkScreen::JoinSystemLinkGame> s_join;
tcScreenAction<qcSystemLinkScreen, &qcSystemLinkScreen::HostSystemLinkGame> s_host;

}  // namespace

qcSystemLinkScreen::qcSystemLinkScreen()
{
    menu = qcTapeMenuWidget::Create();
    if (menu != nullptr) {
        menu->hint_accept = FcString("gui_select");
        menu->hint_back = FcString("gui_back");
        menu->hint_extra = FcString();
        AddWidget(menu);
    }
    if (qcTitleWidget* title = qcTitleWidget::Create()) {
        title->SetText(FcString("multi_system_link"));
        AddWidget(title);
    }
}

// Shares the menu with the original and does not own it, so the original must outlive the copy.
qcSystemLinkScreen::qcSystemLinkScreen(const qcSystemLinkScreen& other)
    : qcScreenBase(other), menu(other.menu), m_ownsWidgets(false)
{
}

qcSystemLinkScreen::~qcSystemLinkScreen()
{
    if (m_ownsWidgets) {
        for (qiWidget* widget : widgets) {
            if (widget != nullptr) {
                widget->Destroy();
            }
        }
    }
    widgets.count = 0;
    menu = nullptr;
}

void qcSystemLinkScreen::Update(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Update(dt, state, fade);
        }
    }
}

bool qcSystemLinkScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    return menu != nullptr && menu->OnDirection(direction, controller, record != nullptr ? &record->yoke.menu_a : nullptr);
}

// The two flags are changed together, so that online and system_link agree after each call;
// without a GUI nothing happens.
void qcSystemLinkScreen::SetNetworkFlags(bool on)
{
    if (p_gui != nullptr) {
        p_gui->race_settings.online = on ? 1 : 0;
        p_gui->system_link = on;
    }
}

void qcSystemLinkScreen::OnEnter(qcGUIVideoQueue* videos)
{
    SetNetworkFlags(true);
    qcNetworkWiring::QueueFilm(videos);
    qcNetworkWiring::ResetRemoteWiring(GetClientApp());
    if (menu == nullptr) {
        return;
    }
    // The entries are added on each entry to the screen, so the old ones must go first or they
    // would pile up.
    menu->Clear();
    AddTapeMenuItem(*menu, kJoinPicture, &s_join, "multi_join_game", "multi_join_game_sub", "", "", 3);
    AddTapeMenuItem(*menu, kHostPicture, &s_host, "multi_host_sys_link_game", "multi_host_game_sub", "", "", 3);
    menu->ShowSelected();
}

int qcSystemLinkScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    const bool handled = menu != nullptr && menu->OnAccept(controller, record != nullptr ? &record->yoke.menu_a : nullptr);
    return handled ? 0 : 1;
}

bool qcSystemLinkScreen::OnBack(int controller, qsLocalPlayer* record)
{
    qcNetworkWiring::ResetRemoteWiring(GetClientApp());
    SetNetworkFlags(false);
    if (p_gui != nullptr) {
        // The controller lock is released and looked for again before this screen is popped.
        p_gui->locked_record = nullptr;
        p_gui->FindLockedController();
        p_gui->PopScreen(false);
    }
    return true;
}

// The base class is asked only when the dismissed box was not the wiring notice.
bool qcSystemLinkScreen::OnMessageBoxDismiss()
{
    // The notice that the network could not be set up: the player stays
    // here to try again or go back.
    return qcClientWiring::CloseNoWiringNotice(*this) || qcScreenBase::OnMessageBoxDismiss();
}

bool qcSystemLinkScreen::JoinSystemLinkGame()
{
    qcClientApp* app = GetClientApp();
    qiClientOnlineManager* online = GetClientOnlineManager();
    // An existing remote server is kept, and the recent players with it. Only a fresh rebuild sets
    // the flags again and clears that list.
    if (!qcNetworkWiring::HasRemoteServer(app)) {
        if (!qcNetworkWiring::RebuildOrTell(*this, app, qcClientApp::kModeJoining)) {
            return true;
        }
        SetNetworkFlags(true);
        if (online != nullptr) {
            online->ClearRecentPlayers();
        }
    }
    if (online != nullptr) {
        // The client is fetched after the rebuild and not before, so the manager gets the one that
        // belongs to the present wiring.
        online->SetClient(app != nullptr ? app->GetClient() : nullptr);
    }
    qcNetworkWiring::PushOnce(p_gui, kSessionBrowser);
    return true;
}

bool qcSystemLinkScreen::HostSystemLinkGame()
{
    qcClientApp* app = GetClientApp();
    // Hosting rebuilds every time, even over wiring already there. If that fails, the flags, the
    // manager and the screen stack are left alone, and true still marks the press as handled.
    if (!qcNetworkWiring::RebuildOrTell(*this, app, qcClientApp::kModeHosting)) {
        return true;
    }
    SetNetworkFlags(true);
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->ClearRecentPlayers();
        online->SetClient(app != nullptr ? app->GetClient() : nullptr);
    }
    qcNetworkWiring::PushOnce(p_gui, kMultiplayerSelect);
    return true;
}
