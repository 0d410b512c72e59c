/*
 * Offers split screen, system link and online play as a tape menu and prepares what each choice
 * needs. OnEnter ends a registered session, puts a remote wiring back to local, resets the shared
 * search request and builds the entries; OnLeave remembers the selected one. OnAccept notes the
 * controller and its port before the menu handles the press, because the actions read them.
 * Results travel on through the static fields of qsScreenHandOver and, for split screen and system
 * link, flags on the GUI.
 */
#include "screens/multiplayer/qcMultiplayerMenuScreen.h"

#include "client/app/qcClientApp.h"
#include "client/input/qiInputController.h"
#include "client/session/qcClient.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qsLocalPlayer.h"
#include "platform/net/EthernetLink.h"
#include "screens/base/qcClientWiring.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/base/tcScreenAction.h"
#include "screens/progress/qcProgress.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/input/FiInputController.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

FC_DEFINE_CLASS(qcMultiplayerMenuScreen, qcScreenBase, GetGameModule) {}

namespace {

tcScreenAction<qcMultiplayerMenuScreen, &qcMultiplayerMenuScreen::OnSplitScreen> sSplitScreen;
tcScreenAction<qcMultiplayerMenuScreen, &qcMultiplayerMenuScreen::OnSystemLink> sSystemLink;
tcScreenAction<qcMultiplayerMenuScreen, &qcMultiplayerMenuScreen::OnOnline> sOnline;

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

constexpr s32 kNoPort = 0;

s32 PortOf(const qsLocalPlayer* record)
{
    // If any link on the way to the device is null, the result is 0, the starting value of
    // accept_port, where qcNetworkWiring::RecordPort gives -1.
    if (record == nullptr || record->controller == nullptr || record->controller->device == nullptr) {
        return kNoPort;
    }
    return static_cast<s32>(record->controller->device->GetPort());
}

// One joining player: the three lists replaced by one entry each, to be
// applied by the select screen on its next frame.
void SetJoinLists(u32 controller, u32 port, u64 userId)
{
    // Index 0 of each list describes the same player, so all three are emptied and refilled
    // together; an entry left from an earlier choice would pair a controller with the wrong port
    // or user id.
    qsScreenHandOver::sJoinControllers.count = 0;
    qsScreenHandOver::sJoinPorts.count = 0;
    qsScreenHandOver::sJoinUserIds.count = 0;
    qsScreenHandOver::sJoinControllers.Add(controller);
    qsScreenHandOver::sJoinPorts.Add(port);
    qsScreenHandOver::sJoinUserIds.Add(userId);
    qsScreenHandOver::sJoinListsApplied = false;
}

}  // namespace

qcMultiplayerMenuScreen::qcMultiplayerMenuScreen()
{
    menu = qcTapeMenuWidget::Create();
    if (menu != nullptr) {
        menu->p_screen = this;
        widgets.Add(menu);
    }
    if (qcTitleWidget* title = qcTitleWidget::Create()) {
        title->SetText(FcString("gui_multiplayer"));
        title->p_screen = this;
        widgets.Add(title);
    }
}

// The original stays the owner: a copy holds the same widget pointers with m_ownsWidgets false, so
// it must not use them once the original has destroyed them.
qcMultiplayerMenuScreen::qcMultiplayerMenuScreen(const qcMultiplayerMenuScreen& other)
    : qcScreenBase(other),
      accept_port(other.accept_port),
      menu(other.menu),
      saved_selection(other.saved_selection),
      m_ownsWidgets(false)
{
}

qcMultiplayerMenuScreen::~qcMultiplayerMenuScreen()
{
    if (m_ownsWidgets) {
        for (qiWidget* widget : widgets) {
            if (widget != nullptr) {
                widget->Destroy();
            }
        }
    }
    widgets = FcArray<qiWidget*>();
}

u32 qcMultiplayerMenuScreen::SystemLinkState()
{
    return platform::IsEthernetLinkUp() ? qsTapeMenuEntry::kPlain : qsTapeMenuEntry::kLocked;
}

void qcMultiplayerMenuScreen::OnEnter(qcGUIVideoQueue* videos)
{
    if (videos != nullptr && videos->count <= 5) {
        videos->Push(qsVideoRequest{FcString("videos/multiplay"), 1, 1});
    }
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online != nullptr && online->IsSessionRegistered()) {
        online->UnregisterSession();
    }
    qcClientApp* app = GetClientApp();
    // No rebuild happens when the mode is already local or HasRemoteConsoles is false. After a
    // failure the notice is shown but entering goes on, so the menu is still built;
    // OnMessageBoxDismiss then leads away.
    if (app != nullptr && app->HasRemoteConsoles() && app->network_mode != qcClientApp::kModeLocal) {
        if (!qcClientWiring::Rebuild(*app, qcClientApp::kModeLocal)) {
            qcClientWiring::ShowNoWiringNotice(*this);
        }
    }
    qsSessionSearchRequest& search = qsScreenHandOver::sSearchRequest;
    search.match_skill = search.match_track = search.match_players = search.join_invitation = 0;
    search.auto_join = 1;
    if (menu == nullptr) {
        return;
    }
    // Without Clear a second visit would add three more entries. The order of adding must match
    // kSplitScreenEntry, kSystemLinkEntry and kOnlineEntry, since Update finds the system link
    // entry by that index.
    menu->Clear();
    const FcString split = Localised("multi_split_screen");
    const FcString splitSub = Localised("multi_split_screen_sub");
    const FcString link = Localised("multi_system_link");
    const FcString linkSub = Localised("multi_system_link_sub");
    const FcString live = Localised("multi_xbox_live");
    const FcString liveSub = Localised("multi_xbox_live_sub");
    AddTapeMenuItem(*menu, 109, &sSplitScreen, split.GetChars(), splitSub.GetChars(), "", "",
                    qsTapeMenuEntry::kPlain);
    AddTapeMenuItem(*menu, 110, &sSystemLink, link.GetChars(), linkSub.GetChars(), "", "", SystemLinkState());
    AddTapeMenuItem(*menu, 111, &sOnline, live.GetChars(), liveSub.GetChars(), "", "", qsTapeMenuEntry::kPlain);
    menu->hint_accept = FcString("gui_select");
    menu->hint_back = FcString("gui_back");
    menu->hint_extra = FcString();
    // The first tile at the tape's home, inside the title-safe area:
    // at 0 it stood cut off at the screen's edge.
    menu->tape_x = menu->target_x = qcTapeMenuWidget::HomeX();
    menu->tape_speed = 0.0f;
    menu->ScrollTo(saved_selection >= 0 ? static_cast<u32>(saved_selection) : 0);
    if (const qsTapeMenuEntry* entry = menu->RingEntryFromNewest(menu->selected)) {
        menu->text = entry->title;
        menu->sub_text = entry->sub_title;
    }
    if (p_gui != nullptr) {
        p_gui->FindLockedController();
    }
}

void qcMultiplayerMenuScreen::OnLeave(qcGUIVideoQueue*)
{
    // The menu's selected counts back from the newest entry, saved_selection forward from the
    // first. With three entries, selected 2 is saved as 3 - 1 - 2 = 0, split screen, and selected
    // 0 as 2, online. An empty menu keeps the earlier value.
    if (menu != nullptr && menu->GetCount() != 0) {
        saved_selection = static_cast<s32>(menu->GetCount() - 1 - menu->selected);
    }
}

void qcMultiplayerMenuScreen::Update(float dt, int state, float fade)
{
    qiScreen::Update(dt, state, fade);
    // At least two entries are needed because the index below is unsigned: with one entry, 1 - 1 -
    // 1 would wrap to a huge number. With three it gives 1.
    if (menu != nullptr && menu->GetCount() > 1) {
        // Entries count from the newest: the system-link entry is the
        // second newest of three.
        const u32 fromNewest = menu->GetCount() - 1 - kSystemLinkEntry;
        if (qsTapeMenuEntry* entry = menu->RingEntryFromNewest(fromNewest)) {
            // Refreshed on each update, so the entry locks or unlocks while the screen is open.
            entry->state = SystemLinkState();
        }
    }
}

bool qcMultiplayerMenuScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    return menu != nullptr && menu->OnDirection(direction, controller, record != nullptr ? &record->yoke.menu_a : nullptr);
}

int qcMultiplayerMenuScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    accept_port = PortOf(record);
    if (menu != nullptr && menu->OnAccept(controller, record != nullptr ? &record->yoke.menu_a : nullptr)) {
        return 0;
    }
    return 1;
}

bool qcMultiplayerMenuScreen::OnBack(int, qsLocalPlayer*)
{
    if (p_gui != nullptr) {
        p_gui->BackToScreen(kScreenMainMenu, false);
    }
    return true;
}

bool qcMultiplayerMenuScreen::OnMessageBoxDismiss()
{
    // The notice that the local wiring could not be made again: nothing
    // can be played from here, so back to the main menu.
    const bool noWiring = dialog_state == qcClientWiring::kDialogNoWiring;
    // The dialog state was read first, so the decision does not depend on what closing the box
    // does to it.
    CloseMessageBox();
    if (noWiring && p_gui != nullptr) {
        p_gui->BackToScreen(kScreenMainMenu, false);
    }
    return true;
}

bool qcMultiplayerMenuScreen::OnSplitScreen()
{
    qcClientApp* app = GetClientApp();
    if (app != nullptr && app->remote_server != nullptr) {
        app->RestartClient();
    }
    // Tested after the restart, so a restart that leaves no client is caught as well. A failed
    // rebuild returns before the flags, the join lists or the screen change, and the player stays
    // here with the notice.
    if (app != nullptr && app->GetClient() == nullptr && !qcClientWiring::Rebuild(*app, qcClientApp::kModeLocal)) {
        qcClientWiring::ShowNoWiringNotice(*this);
        return true;
    }
    if (p_gui != nullptr) {
        p_gui->race_settings.online = 0;
        p_gui->system_link = false;
    }
    SetJoinLists(static_cast<u32>(controller_index), static_cast<u32>(accept_port),
                 qcProgress::GetOnlineUserIdForPort(static_cast<u32>(accept_port)));
    if (p_gui != nullptr) {
        p_gui->PushScreen(kScreenMultiplayerSelect, false);
    }
    return true;
}

bool qcMultiplayerMenuScreen::OnSystemLink()
{
    if (p_gui != nullptr) {
        p_gui->PushScreen(kScreenSystemLink, false);
        p_gui->race_settings.online = 1;
        p_gui->system_link = true;
    }
    u64 userId = 0;
    // The client is fetched at the moment of choice because the wiring can be rebuilt while this
    // screen is in use. Without a client the offline id is made with connection 0; without an
    // online manager userId stays 0.
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        qcClient* client = qcClientWiring::Client();
        online->SetClient(client);
        online->ResetVoice(true);
        userId = online->MakeOfflinePlayerId(static_cast<u8>(accept_port), client != nullptr ? client->own_connection : 0);
    }
    SetJoinLists(static_cast<u32>(controller_index), static_cast<u32>(accept_port), userId);
    return true;
}

bool qcMultiplayerMenuScreen::OnOnline()
{
    // This choice hands over the port and leaves the join lists and network flags as they were.
    // The test of the top screen keeps a repeated press from stacking a second logon screen.
    qsScreenHandOver::sStartPort = accept_port;
    if (p_gui != nullptr && p_gui->GetTopScreen() != static_cast<s32>(kScreenOnlineLogon)) {
        p_gui->PushScreen(kScreenOnlineLogon, false);
    }
    return true;
}
