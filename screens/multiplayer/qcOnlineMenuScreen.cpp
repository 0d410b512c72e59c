/*
 * Offers signed-in players the ways into an online game, plus friends and records. OnEnter fills
 * the tape menu, and OnAccept notes who pressed before the tape runs an entry's action, because
 * some actions read controller_port and player_id. Hosting swaps the tape for a footer and sets
 * registering; Update then waits for the manager to report the session registered and moves on to
 * player selection. Joining and hosting both pass the signed-in players on through the join lists
 * in qsScreenHandOver.
 */
#include "screens/multiplayer/qcOnlineMenuScreen.h"

#include "client/app/qcClientApp.h"
#include "client/input/qcInput.h"
#include "client/input/qiInputController.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "gui/qcGUI.h"
#include "gui/qsLocalPlayer.h"
#include "screens/base/qcClientWiring.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "screens/base/tcScreenAction.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/input/FiInputController.h"
#include "widgets/bars/qcFooterWidget.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

FC_DEFINE_CLASS(qcOnlineMenuScreen, qcScreenBase, GetGameModule) {}

namespace {

tcScreenAction<qcOnlineMenuScreen, &qcOnlineMenuScreen::JoinGame> s_join;
tcScreenAction<qcOnlineMenuScreen, &qcOnlineMenuScreen::HostGame> s_host;
tcScreenAction<qcOnlineMenuScreen, &qcOnlineMenuScreen::HostPrivateGame> s_hostPrivate;
tcScreenAction<qcOnlineMenuScreen, &qcOnlineMenuScreen::OpenFriendsMenu> s_friends;
tcScreenAction<qcOnlineMenuScreen, &qcOnlineMenuScreen::ShowOnlineRecords> s_records;

const FcArray<qsOnlinePlayerInfo>* LoggedOnPlayers()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    return online != nullptr ? online->GetLoggedOnPlayers() : nullptr;
}

qcClient* Client()
{
    qcClientApp* app = qcScreenBase::GetClientApp();
    return app != nullptr ? app->GetClient() : nullptr;
}

// Null when any link from app to client to menus is missing. Update and Render take that as no
// menu open, and OpenFriendsMenu refuses.
qsInGameMenuState* MenuState()
{
    qcClient* client = Client();
    return client != nullptr && client->menus != nullptr ? client->menus->menu_state : nullptr;
}

}  // namespace

qcOnlineMenuScreen::qcOnlineMenuScreen()
{
    footer_widget = qcFooterWidget::Create();
    if (footer_widget != nullptr) {
        footer_widget->p_screen = this;
    }
    tape_widget = qcTapeMenuWidget::Create();
    if (tape_widget != nullptr) {
        tape_widget->p_screen = this;
        tape_widget->hint_accept = FcString("gui_select");
        tape_widget->hint_back = FcString("gui_back");
        tape_widget->hint_extra = FcString();
    }
    title_widget = qcTitleWidget::Create();
    if (title_widget != nullptr) {
        title_widget->p_screen = this;
        title_widget->SetText(FcString("multi_xbox_live"));
    }
    ShowOnly(tape_widget);
}

// The copy borrows the widgets, so its destructor leaves them alone and the owning screen must
// outlast its use of them.
qcOnlineMenuScreen::qcOnlineMenuScreen(const qcOnlineMenuScreen& other)
    : qcScreenBase(other),
      registering(other.registering),
      footer_widget(other.footer_widget),
      tape_widget(other.tape_widget),
      title_widget(other.title_widget),
      controller_port(other.controller_port),
      player_id(other.player_id),
      m_ownsWidgets(false)
{
}

qcOnlineMenuScreen::~qcOnlineMenuScreen()
{
    widgets.count = 0;
    if (m_ownsWidgets) {
        for (qiWidget* widget : {static_cast<qiWidget*>(footer_widget), static_cast<qiWidget*>(tape_widget),
                                 static_cast<qiWidget*>(title_widget)}) {
            if (widget != nullptr) {
                widget->Destroy();
            }
        }
    }
    footer_widget = nullptr;
    tape_widget = nullptr;
    title_widget = nullptr;
}

// The widget taken off stays alive in its member but gets no Update or Render call through
// widgets. Null leaves nothing shown.
void qcOnlineMenuScreen::ShowOnly(qiWidget* widget)
{
    widgets.count = 0;
    if (widget != nullptr) {
        widgets.Add(widget);
    }
}

// Guests count as signed in here. A negative port is turned away first, because the cast would
// make -1 into 4294967295.
bool qcOnlineMenuScreen::IsLoggedOnPort(s32 port)
{
    const FcArray<qsOnlinePlayerInfo>* players = LoggedOnPlayers();
    if (players == nullptr || port < 0) {
        return false;
    }
    for (const qsOnlinePlayerInfo& player : *players) {
        if (player.port == static_cast<u32>(port)) {
            return true;
        }
    }
    return false;
}

// Fills three parallel lists, where one index describes one signed-in player. With controllers on
// ports 0 and 2, a player on port 2 gets controller index 1, port 2 and their user id. The lists
// are emptied first, so with nobody signed in they stay empty.
void qcOnlineMenuScreen::SetupOnlinePlayerSelection(const qcClient* client)
{
    qsScreenHandOver::sJoinControllers.count = 0;
    qsScreenHandOver::sJoinPorts.count = 0;
    qsScreenHandOver::sJoinUserIds.count = 0;
    const FcArray<qsOnlinePlayerInfo>* players = LoggedOnPlayers();
    if (players != nullptr) {
        const qcInput* input = client != nullptr ? client->input : nullptr;
        for (const qsOnlinePlayerInfo& player : *players) {
            // Stays 0 when there is no input or no controller reports the player's port.
            u32 index = 0;
            if (input != nullptr) {
                for (u32 i = 0; i < input->controllers.count; ++i) {
                    const qiInputController* controller = input->controllers.items[i];
                    if (controller != nullptr && controller->device != nullptr &&
                        controller->device->GetPort() == player.port) {
                        index = i;
                        break;
                    }
                }
            }
            qsScreenHandOver::sJoinControllers.Add(index);
            qsScreenHandOver::sJoinPorts.Add(player.port);
            qsScreenHandOver::sJoinUserIds.Add(player.user_id);
        }
    }
    qsScreenHandOver::sJoinListsApplied = false;
}

void qcOnlineMenuScreen::OnEnter(qcGUIVideoQueue* videos)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    // online needs no test of its own inside, since LoggedOnPlayers gives a list just when the
    // manager exists.
    if (const FcArray<qsOnlinePlayerInfo>* players = LoggedOnPlayers()) {
        for (const qsOnlinePlayerInfo& player : *players) {
            if (player.guest == 0) {
                online->StartFriendUpdates(static_cast<u8>(player.port));
            }
        }
    }
    qcNetworkWiring::QueueFilm(videos);
    qcNetworkWiring::ResetRemoteWiring(GetClientApp());
    if (footer_widget != nullptr) {
        footer_widget->SetText(FcString());
    }
    ShowOnly(tape_widget);
    if (tape_widget != nullptr) {
        tape_widget->Clear();
        AddTapeMenuItem(*tape_widget, 114, &s_join, "multi_join_game", "multi_join_game_sub", "", "", 3);
        AddTapeMenuItem(*tape_widget, 112, &s_host, "multi_host_game", "multi_host_game_sub", "", "", 3);
        AddTapeMenuItem(*tape_widget, 113, &s_hostPrivate, "multi_host_private_game", "multi_host_private_game_sub",
                        "", "", 3);
        AddTapeMenuItem(*tape_widget, 64, &s_friends, "multi_friends", "multi_friends_sub", "", "", 3);
        tape_widget->AddPictureEntry(FcString("gallery/thumbnails/Gal_onlinerecords.fab"), &s_records,
                                     qcNetworkWiring::WideText("gui_gallery_online_record"),
                                     qcNetworkWiring::WideText("gui_gallery_online_record_sub"), FcUnicodeString(),
                                     FcString(), 3);
        tape_widget->ShowSelected();
    }
    // Must be cleared before the pending host request below, as Host does nothing while
    // registering is set.
    registering = false;
    // The flag is cleared before hosting so that one request is served once. This step comes last
    // because Host replaces the tape just shown with the footer.
    if (qsScreenHandOver::sHostPending) {
        qsScreenHandOver::sHostPending = false;
        HostGame();
    }
}

int qcOnlineMenuScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    // Noted before any check, so a press that is then turned away still changes controller_port. A
    // record without a player leaves the earlier player_id in place.
    controller_port = qcNetworkWiring::RecordPort(record);
    if (record != nullptr && record->player != nullptr) {
        player_id = record->player->pid;
    }
    // The tape takes the press even while the registering footer hides it:
    // joining a game then gives up the session being registered.
    if (!IsLoggedOnPort(controller_port) || tape_widget == nullptr) {
        return 1;
    }
    return tape_widget->OnAccept(controller, record != nullptr ? &record->yoke.menu_a : nullptr) ? 0 : 1;
}

bool qcOnlineMenuScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    if (!IsLoggedOnPort(qcNetworkWiring::RecordPort(record)) || tape_widget == nullptr) {
        return false;
    }
    return tape_widget->OnDirection(direction, controller, &record->yoke.menu_a);
}

// Any signed-in port may leave. A registered session is given up, and a client with remote
// consoles restarted, before the sign-in screen is pushed.
bool qcOnlineMenuScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (!IsLoggedOnPort(qcNetworkWiring::RecordPort(record))) {
        return false;
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr && online->IsSessionRegistered()) {
        online->UnregisterSession();
        registering = false;
    }
    qcClientApp* app = GetClientApp();
    if (app != nullptr && app->HasRemoteConsoles()) {
        app->RestartClient();
    }
    qcNetworkWiring::PushOnce(p_gui, kOnlineLogon);
    return true;
}

bool qcOnlineMenuScreen::OnMessageBoxDismiss()
{
    // The notice that the network could not be set up: the player stays on
    // the menu to try again or sign out.
    return qcClientWiring::CloseNoWiringNotice(*this) || qcScreenBase::OnMessageBoxDismiss();
}

// Gives up a session registered here before looking for another, rebuilds the wiring unless a
// remote server is already there, then hands the signed-in players to the match screen. It returns
// true even when the rebuild fails, since the press was dealt with and the player has been told.
bool qcOnlineMenuScreen::JoinGame()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr && online->IsSessionRegistered()) {
        online->UnregisterSession();
        registering = false;
    }
    qcClientApp* app = GetClientApp();
    if (!qcNetworkWiring::HasRemoteServer(app)) {
        if (!qcNetworkWiring::RebuildOrTell(*this, app, qcClientApp::kModeJoining)) {
            return true;
        }
        if (p_gui != nullptr) {
            p_gui->race_settings.online = 1;
            p_gui->system_link = false;
        }
        registering = false;
    }
    // Fetched after the rebuild, so the client used is the one in place now. The scan must precede
    // the join lists, because they store positions in its controller array.
    qcClient* client = Client();
    if (client != nullptr && client->input != nullptr) {
        client->input->ScanDevices();
    }
    SetupOnlinePlayerSelection(client);
    if (p_gui != nullptr) {
        p_gui->PushScreen(kOnlineMatch, false);
    }
    return true;
}

// Starts registering a session; Update moves on when the manager reports it done. A second press
// while one is under way returns false, and a failed rebuild returns true with registering still
// clear.
bool qcOnlineMenuScreen::Host(u32 publicSlots)
{
    if (registering) {
        return false;
    }
    if (!qcNetworkWiring::RebuildOrTell(*this, GetClientApp(), qcClientApp::kModeHosting)) {
        return true;
    }
    if (p_gui != nullptr) {
        p_gui->race_settings.online = 1;
        p_gui->system_link = false;
    }
    FcUnicodeString name;
    const FcArray<qsOnlinePlayerInfo>* players = LoggedOnPlayers();
    // The session carries the first signed-in player's name, cut to kMaxHostNameChars. The name
    // stays empty when nobody is signed in.
    if (players != nullptr && players->count != 0) {
        const FcUnicodeString full = FcUnicodeString::FromString((*players)[0].name);
        const u32 length = full.GetLength() < kMaxHostNameChars ? full.GetLength() : kMaxHostNameChars;
        name = FcUnicodeString::Adopt(FcUnicodeStringRep::CreateFromChars(full.GetChars(), length));
    }
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->RegisterSession(name, publicSlots, kPrivateSlots, 0);
    }
    registering = true;
    if (footer_widget != nullptr) {
        footer_widget->SetText(qcNetworkWiring::Text("multi_registering_session"));
    }
    ShowOnly(footer_widget);
    return true;
}

bool qcOnlineMenuScreen::HostGame()
{
    return Host(kPublicSlots);
}

bool qcOnlineMenuScreen::HostPrivateGame()
{
    // With no public slots, the private ones that Host passes in both cases are what is left.
    return Host(0);
}

bool qcOnlineMenuScreen::OpenFriendsMenu()
{
    if (const FcArray<qsOnlinePlayerInfo>* players = LoggedOnPlayers()) {
        for (const qsOnlinePlayerInfo& player : *players) {
            // A guest is refused; controller_port comes from the press that OnAccept noted.
            if (player.guest != 0 && static_cast<s32>(player.port) == controller_port) {
                return false;
            }
        }
    }
    qcClient* client = Client();
    qsInGameMenuState* state = MenuState();
    if (client == nullptr || state == nullptr) {
        return false;
    }
    // The owner is set before the menu is built. OnAccept lets just signed-in ports reach the
    // tape, so the port is not negative when it is narrowed.
    state->owner_port = static_cast<u8>(controller_port);
    state->owner_player = player_id;
    BuildOptionsMenu(*state, *client, true, p_gui != nullptr && p_gui->race_settings.online != 0);
    return true;
}

bool qcOnlineMenuScreen::ShowOnlineRecords()
{
    qsScreenHandOver::sRecordsPort = static_cast<u8>(controller_port);
    if (p_gui != nullptr) {
        p_gui->PushScreen(kOnlineRecords, false);
    }
    return true;
}

void qcOnlineMenuScreen::Update(float dt, int state, float fade)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr) {
        // Runs before the test below, so a registration that completes in this update is noticed
        // in the same call.
        online->Update(dt);
    }
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Update(dt, state, fade);
        }
    }
    // registering is not cleared here, so this can run on later updates too. The player lists are
    // filled now and not when hosting began, so sign-ins since then are included.
    if (registering && online != nullptr && online->IsSessionRegistered()) {
        SetupOnlinePlayerSelection(Client());
        qcNetworkWiring::PushOnce(p_gui, kMultiplayerSelect);
    }
    const qsInGameMenuState* menuState = MenuState();
    // A missing menu state counts as idle, so menu_open does not stay set once the client has
    // gone.
    if (p_gui != nullptr && (menuState == nullptr || menuState->IsIdle())) {
        p_gui->menu_open = false;
    }
}

void qcOnlineMenuScreen::Render(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Render(dt, state, fade);
        }
    }
    // The title is not in widgets, so it shows with the tape and with the footer alike.
    if (title_widget != nullptr) {
        title_widget->Render(dt, state, fade);
    }
    const qsInGameMenuState* menuState = MenuState();
    if (menuState == nullptr || menuState->IsIdle()) {
        return;
    }
    // An overlay menu is open (the client draws it): the menu behind it is
    // darkened.
    qcNetworkWiring::DarkenBehindMenu(p_gui);
}
