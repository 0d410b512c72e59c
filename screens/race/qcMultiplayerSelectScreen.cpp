/*
 * Takes local pads from joining to being ready for a multiplayer race. A pad's step is its join
 * state, kept in a static array: OnAccept moves it forward, OnBack moves it back. A join is
 * answered later: OnAccept or ApplyJoinLists asks the client for a player and notes the slot in
 * pending_joins, and Update then builds the pilot menu or handles a refusal. Pilot, gears and
 * ready follow; once all joined players are ready, a further accept opens the lobby. Leaving a
 * session can rebuild the client wiring, after which client pointers must be fetched again.
 */
#include "screens/race/qcMultiplayerSelectScreen.h"

#include "client/app/qcClientApp.h"
#include "client/input/qiInputController.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "core/time/FcFrameClock.h"
#include "graphics/twod/FcFont.h"
#include "gui/PromptButtons.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "gui/qsScreenMetrics.h"
#include "platform/input/PadCalls.h"
#include "screens/base/qcClientWiring.h"
#include "screens/base/qsScreenHandOver.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiServerConnection.h"
#include "services/input/FiInputController.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/bars/qcFooterWidget.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcPlayerMenuWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/options/qcToggleWidget.h"

#include <cmath>

FC_DEFINE_CLASS(qcMultiplayerSelectScreen, qcPlayerSelectScreen, GetGameModule) {}

// The join state of each controller slot, shared by all instances and outliving them. It starts
// empty and EnsureStates fills it, so it is read and written through GetJoinState and
// SetJoinState.
FcArray<u32> qcMultiplayerSelectScreen::sControllerStates;

namespace {

constexpr s32 kMultiplayerGame = 26;
// Sent for a ready player on every Update of a local game; a network game sends
// kPlayerReadyInSelect instead, once per entry of the screen.
constexpr u32 kPlayerReadyState = 2;
constexpr u32 kPlayerReadyInSelect = 6;
constexpr u32 kPlayerBackAtPilots = 1;
constexpr float kMenuWidth = 160.0f;
constexpr float kMenuHeight = 250.0f;
constexpr u32 kPreferredCharacter = 1;

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

// The port of the pad bound to a record, or -1 when it has no controller or no device. Callers
// must allow for the -1 before using it as an index.
s32 PortOf(const qsLocalPlayer& record)
{
    if (record.controller == nullptr || record.controller->device == nullptr) {
        return -1;
    }
    return static_cast<s32>(record.controller->device->GetPort());
}

// Turns a port into an index that is valid for the panel tables. A port outside them falls back to
// the first panel, so -1 from PortOf gives panel 0.
u32 PanelOf(s32 port)
{
    return port >= 0 && port < static_cast<s32>(qcMultiplayerSelectScreen::kControllers) ? static_cast<u32>(port) : 0;
}

// Fills the array up to kControllers entries with kNoController. After the first call the loop
// ends at once, so each accessor can afford to call it.
void EnsureStates()
{
    while (qcMultiplayerSelectScreen::sControllerStates.count < qcMultiplayerSelectScreen::kControllers) {
        qcMultiplayerSelectScreen::sControllerStates.Add(qcMultiplayerSelectScreen::kNoController);
    }
}

// The 8-byte online id as the player record keeps it.
void IdBytes(u64 id, u8 (&out)[8])
{
    for (u32 i = 0; i < 8; ++i) {
        // The lowest byte goes first, whatever the machine's byte order: an id of 0x0102 gives 2,
        // 1 and then six zeros.
        out[i] = static_cast<u8>(id >> (8 * i));
    }
}

// The widget stays where it is put: its slide starts and ends there.
void PlaceAt(qiWidget& widget, float x, float y)
{
    widget.x = x;
    widget.y = y;
    // The slide's ends are whole numbers, so a fraction is cut off here while the widget's own
    // position keeps it: 84.5 gives 84. The casts are to unsigned, so positions must not be
    // negative.
    widget.start[0] = widget.end[0] = static_cast<u32>(x);
    widget.start[1] = widget.end[1] = static_cast<u32>(y);
}

// Keeps the order of the rest.
void RemoveIndex(FcArray<u32>& list, u32 i)
{
    // Moves each later entry down by one: 3, 5, 7 without index 0 becomes 5, 7. The index must be
    // below the count, which is lowered whatever the index was.
    for (u32 j = i + 1; j < list.count; ++j) {
        list[j - 1] = list[j];
    }
    --list.count;
}

// Whether the client's table still has this very player under its pid. Comparing the pointers, not
// just the pid, keeps a removal from hitting another player who now has that number.
bool TableHolds(const qcClient& client, const qsLocalPlayer& record)
{
    return record.player != nullptr && client.GetPlayer(record.player->pid) == record.player;
}

}  // namespace

// Creates the two bars this screen owns. Either may come back null, so the other methods test them
// before use.
qcMultiplayerSelectScreen::qcMultiplayerSelectScreen()
{
    EnsureStates();
    pending_joins.SetCapacity(kControllers);
    title = qcTitleWidget::Create();
    if (title != nullptr) {
        title->SetText(FcString("player_title_multi"));
        title->p_screen = this;
    }
    footer = qcFooterWidget::Create();
    if (footer != nullptr) {
        footer->p_screen = this;
    }
}

// The copy shares the bars with the original and gives up ownership, so its destructor leaves them
// alone. It must therefore not be used after the original has destroyed them.
qcMultiplayerSelectScreen::qcMultiplayerSelectScreen(const qcMultiplayerSelectScreen& other)
    : qcPlayerSelectScreen(other),
      title(other.title),
      footer(other.footer),
      all_ready(other.all_ready),
      active(other.active),
      m_ownsWidgets(false)
{
}

qcMultiplayerSelectScreen::~qcMultiplayerSelectScreen()
{
    if (m_ownsWidgets) {
        DestroyGearToggles();
        for (qiWidget* widget : widgets) {
            if (widget != nullptr) {
                widget->Destroy();
            }
        }
        if (title != nullptr) {
            title->Destroy();
        }
        if (footer != nullptr) {
            footer->Destroy();
        }
    }
    // Emptied in the copy as well, so that the rest of the destruction finds no pointers to
    // widgets that are destroyed or belong to another screen.
    widgets = FcArray<qiWidget*>();
}

// Takes any number: a slot out of range reads as kNoController. A controller of -1, cast to
// unsigned by the input handlers, becomes 4294967295 and is caught here.
u32 qcMultiplayerSelectScreen::GetJoinState(u32 c)
{
    EnsureStates();
    return c < kControllers ? sControllerStates[c] : kNoController;
}

void qcMultiplayerSelectScreen::SetJoinState(u32 c, u32 state)
{
    EnsureStates();
    if (c < kControllers) {
        sControllerStates[c] = state;
    }
}

// Asked of the wiring on each call and not kept in the screen, because a rebuild replaces the
// wiring and with it the slots that an earlier pointer led to.
qcClient* qcMultiplayerSelectScreen::Client() const
{
    return qcClientWiring::Client();
}

bool qcMultiplayerSelectScreen::IsNetworkGame() const
{
    return p_gui != nullptr && p_gui->race_settings.online != 0;
}

bool qcMultiplayerSelectScreen::HostsRaceServer() const
{
    const qcClient* client = Client();
    return client != nullptr && client->local_server;
}

// The locked pad is the one whose back press takes the whole screen back. A negative locked_port
// means no pad is locked; without that test it could match the -1 that PortOf gives for a pad
// without a device.
bool qcMultiplayerSelectScreen::IsLockedController(const qsLocalPlayer* record) const
{
    return record != nullptr && p_gui != nullptr && p_gui->locked_port >= 0 && PortOf(*record) == p_gui->locked_port;
}

// Finds a slot's menu among the screen's widgets. The menu's player field holds the controller
// index, not a pid, and its slot field the pad's port; the two numbers can differ.
qcPlayerMenuWidget* qcMultiplayerSelectScreen::FindPilotMenu(u32 c) const
{
    for (qiWidget* widget : widgets) {
        qcPlayerMenuWidget* menu = CastObject<qcPlayerMenuWidget>(widget);
        if (menu != nullptr && menu->player == c) {
            return menu;
        }
    }
    return nullptr;
}

bool qcMultiplayerSelectScreen::HasPilotMenu(u32 c) const
{
    return FindPilotMenu(c) != nullptr;
}

// Builds the pilot menu for controller c on the panel of its port and hands it to the widget list,
// which owns it from then on. Returns null when no menu can be created.
qcPlayerMenuWidget* qcMultiplayerSelectScreen::CreatePilotMenu(u32 c, u32 port)
{
    qcPlayerMenuWidget* menu = qcPlayerMenuWidget::Create();
    if (menu == nullptr) {
        return nullptr;
    }
    menu->player = c;
    menu->slot = port;
    ListBladeFolders();
    u32 first = 0;
    for (const FcString& folder : blade_names) {
        const qsBladeDisplayInfo* info = qcDisplayMaps::FindBlade(folder);
        // Folders without display data get no entry, so an index in the menu need not match the
        // index in blade_names.
        if (info == nullptr) {
            continue;
        }
        if (info->character_index == kPreferredCharacter && first == 0) {
            // The count before the entry is added is the index it will get: with one folder
            // skipped and one entry added so far, it is 1. The value stays 0 when no blade has the
            // preferred character, which selects the first entry.
            first = menu->items.count;
        }
        menu->AddValueItem(folder, info->player_name_key, info->player_slogan_key,
                           static_cast<int>(info->pilot_preview), static_cast<int>(info->split_portrait),
                           static_cast<int>(info->blade_preview));
    }
    menu->SelectItem(first);
    const u32 panel = PanelOf(static_cast<s32>(port));
    PlaceAt(*menu, kPanelX[panel], kPanelY[panel]);
    menu->width = static_cast<u32>(kMenuWidth);
    menu->height = static_cast<u32>(kMenuHeight);
    menu->alpha = 1.0f;
    menu->p_screen = this;
    widgets.Add(menu);
    return menu;
}

// Takes the menu out of the list before destroying it, so the list never holds a dead pointer. The
// last widget fills the gap, so the order of the widgets is not kept.
void qcMultiplayerSelectScreen::DestroyPilotMenu(u32 c)
{
    for (u32 i = 0; i < widgets.count; ++i) {
        qcPlayerMenuWidget* menu = CastObject<qcPlayerMenuWidget>(widgets[i]);
        if (menu != nullptr && menu->player == c) {
            widgets[i] = widgets[widgets.count - 1];
            --widgets.count;
            menu->Destroy();
            return;
        }
    }
}

// gear_toggles and gear_controllers run in parallel: the same index gives a toggle and its
// controller. The place, when asked for, is the index in both, or -1 when the slot has no toggle.
qcToggleWidget* qcMultiplayerSelectScreen::FindGearToggle(u32 c, s32* place) const
{
    for (u32 i = 0; i < gear_toggles.count && i < gear_controllers.count; ++i) {
        if (gear_toggles[i] != nullptr && gear_controllers[i] == c) {
            if (place != nullptr) {
                *place = static_cast<s32>(i);
            }
            return gear_toggles[i];
        }
    }
    if (place != nullptr) {
        *place = -1;
    }
    return nullptr;
}

// Destroys the toggles but leaves null entries and both counts in place, so the two arrays still
// match. A caller that wants them empty must zero both counts, as OnLeave does.
void qcMultiplayerSelectScreen::DestroyGearToggles()
{
    for (qcToggleWidget*& toggle : gear_toggles) {
        if (toggle != nullptr) {
            toggle->Destroy();
            toggle = nullptr;
        }
    }
}

// Takes the player from the race server and resets the screen's side of the slot. Menu, state and
// menu_created have to go together: with menu_created left set, CheckPendingJoins would build no
// menu when the pad joins again.
void qcMultiplayerSelectScreen::RemoveJoinedPlayer(u32 c)
{
    qcClient* client = Client();
    if (client != nullptr && c < kControllers) {
        const qsLocalPlayer& record = client->local_players[c];
        if (TableHolds(*client, record) && client->server != nullptr) {
            client->server->RemovePlayer(record.player->pid);
        }
    }
    DestroyPilotMenu(c);
    SetJoinState(c, kNotJoined);
    if (c < kControllers) {
        menu_created[c] = false;
    }
}

void qcMultiplayerSelectScreen::RemoveAllPlayers()
{
    // The places stay: a walk of the toggles skips the empty ones.
    DestroyGearToggles();
    qcClient* client = Client();
    if (client == nullptr) {
        return;
    }
    for (u32 c = 0; c < kControllers; ++c) {
        // Slots without a player are passed over and keep their join state. Refuse relies on this
        // for the pad it has just marked as refused.
        if (client->local_players[c].player != nullptr) {
            RemoveJoinedPlayer(c);
        }
    }
}

// Brings the join states in line with the pads that are present. Update calls it after its own
// changes and OnEnter after its marks, so both may leave a rough state for it to settle.
void qcMultiplayerSelectScreen::RefreshJoinStates()
{
    qcClient* client = Client();
    for (u32 c = 0; c < kControllers; ++c) {
        const qsLocalPlayer* record = client != nullptr ? &client->local_players[c] : nullptr;
        const u32 state = GetJoinState(c);
        if (record != nullptr && record->controller != nullptr) {
            if (state == kNoController) {
                // A pad that comes back resumes from what is still on screen: menu and toggle mean
                // the gears, a menu alone the pilot, neither means not joined. One that was ready
                // returns to the gears and has to accept again.
                SetJoinState(c, HasPilotMenu(c) ? (FindGearToggle(c) != nullptr ? kChoosingGears : kChoosingPilot)
                                                : kNotJoined);
            } else if (state == kChoosingPilot && record->player == nullptr) {
                SetJoinState(c, kNotJoined);
            }
        } else if (state != kNoController && state != kNotSignedIn) {
            // kNotSignedIn is kept even without a pad, since OnEnter sets it for the visit and
            // nothing here could work it out again.
            SetJoinState(c, kNoController);
        }
    }
}

// Leaves the network session and returns whether the wiring that follows could be built. The
// caller passes whether it hosts, as that can no longer be asked of the client once the wiring is
// replaced. Without an app there is nothing to rebuild, which counts as success.
bool qcMultiplayerSelectScreen::LeaveSession(bool hosting)
{
    qcClientApp* app = GetClientApp();
    if (app == nullptr) {
        return true;
    }
    if (hosting) {
        qiClientOnlineManager* online = GetClientOnlineManager();
        if (online != nullptr && online->IsSessionRegistered()) {
            online->UnregisterSession();
        }
    }
    // Back to local play (a local wiring stays as it is).
    if (app->network_mode != qcClientApp::kModeLocal && !qcClientWiring::Rebuild(*app, qcClientApp::kModeLocal)) {
        return false;
    }
    // A host is done once it is back on local wiring. A console that had joined another's session
    // goes on to the joining wiring.
    if (hosting) {
        return true;
    }
    return app->network_mode == qcClientApp::kModeJoining || qcClientWiring::Rebuild(*app, qcClientApp::kModeJoining);
}

void qcMultiplayerSelectScreen::OnEnter(qcGUIVideoQueue* videos)
{
    // Split-screen players join here: the keyboard is two pads, a half
    // each, from now until the main menu comes back. A network game keeps
    // the whole keyboard for its one player (its Space the throttle).
    platform::GetPadCalls().ShareKeyboard(!IsNetworkGame());
    if (videos != nullptr) {
        videos->Enqueue(true, FcString("videos/multiplay"), 1, 1);
    }
    all_ready = false;
    active = true;
    // Cleared on each entry, so that a network game reports its ready players to the race server
    // again.
    for (bool& sent : ready_sent) {
        sent = false;
    }
    if (p_gui != nullptr && p_gui->IsOnlineGame()) {
        for (u32 c = 0; c < kControllers; ++c) {
            bool joining = false;
            for (const u32 joined : qsScreenHandOver::sJoinControllers) {
                joining = joining || joined == c;
            }
            if (!joining) {
                // In an online game only the pads named in the hand-over lists may join. This has
                // to come before RefreshJoinStates, which would otherwise offer the join to any
                // pad that is plugged in.
                SetJoinState(c, kNotSignedIn);
            }
        }
    }
    pending_joins.count = 0;
    pending_joins.SetCapacity(kControllers);
    if (videos != nullptr) {
        videos->Stop();
    }
    RefreshJoinStates();
}

void qcMultiplayerSelectScreen::OnLeave(qcGUIVideoQueue* videos)
{
    active = false;
    if (videos != nullptr) {
        videos->Stop();
    }
    // Still in the history means the player can come back here: players and menus stay and the
    // pads return to the pilot choice. Otherwise the screen is left for good and players, states
    // and menus are all cleared.
    if (p_gui != nullptr && p_gui->IsInHistory(kScreenIndex)) {
        for (u32 c = 0; c < kControllers; ++c) {
            if (GetJoinState(c) != kNotSignedIn) {
                // Set even for slots with no pad or no player. RefreshJoinStates corrects those on
                // the next entry, to kNoController and kNotJoined.
                SetJoinState(c, kChoosingPilot);
            }
        }
    } else {
        if (qcClient* client = Client()) {
            for (u32 c = 0; c < kControllers; ++c) {
                const qsLocalPlayer& record = client->local_players[c];
                if (record.player == nullptr) {
                    continue;
                }
                if (TableHolds(*client, record) && client->server != nullptr) {
                    client->server->RemovePlayer(record.player->pid);
                }
                menu_created[c] = false;
            }
        }
        for (u32 c = 0; c < kControllers; ++c) {
            SetJoinState(c, kNoController);
        }
        for (qiWidget* widget : widgets) {
            if (widget != nullptr) {
                widget->Destroy();
            }
        }
        widgets.count = 0;
    }
    // Toggles go in both cases, which fits the states set above: no pad is left at the gears. Both
    // counts are zeroed together to keep the arrays parallel.
    DestroyGearToggles();
    gear_toggles.count = 0;
    gear_controllers.count = 0;
    all_ready = false;
}

// Asks for a player for each controller in the hand-over lists. Update calls it while
// sJoinListsApplied is false, and the flag set at the end keeps it from running on every update.
// Old menus and their flags are cleared first, so that CheckPendingJoins builds new ones.
void qcMultiplayerSelectScreen::ApplyJoinLists(qcClient& client)
{
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Destroy();
        }
    }
    widgets.count = 0;
    for (bool& created : menu_created) {
        created = false;
    }
    pending_joins.count = 0;
    const bool systemLink = p_gui != nullptr && p_gui->system_link;
    FcArray<u32>& controllers = qsScreenHandOver::sJoinControllers;
    for (u32 i = 0; i < controllers.count; ++i) {
        const u32 c = controllers[i];
        const u32 port = i < qsScreenHandOver::sJoinPorts.count ? qsScreenHandOver::sJoinPorts[i] : 0;
        // The lists can differ in length: a missing port counts as 0 and a missing id is added as
        // 0. As i rises by one each round, a single Add is enough to make index i valid.
        if (i >= qsScreenHandOver::sJoinUserIds.count) {
            qsScreenHandOver::sJoinUserIds.Add(0);
        }
        if (systemLink) {
            // In a system link game the id is made from the port and this console's connection.
            // When there is an online manager, the id it makes replaces this one.
            qsScreenHandOver::sJoinUserIds[i] =
                qiClientOnlineManager::MakeOfflineId(static_cast<u8>(port), client.own_connection);
            if (const qiClientOnlineManager* online = GetClientOnlineManager()) {
                qsScreenHandOver::sJoinUserIds[i] = online->MakeOfflinePlayerId(static_cast<u8>(port),
                                                                                client.own_connection);
            }
        }
        FcString name;
        if (p_gui != nullptr) {
            p_gui->GetPlayerDisplayName(name, port, qsScreenHandOver::sJoinUserIds[i]);
        }
        u8 id[8];
        IdBytes(qsScreenHandOver::sJoinUserIds[i], id);
        // Tested this late so that the id list is filled for every entry, even one whose
        // controller number is out of range.
        if (c >= kControllers) {
            continue;
        }
        // A player this slot still holds from an earlier game joins as it is.
        const qsLocalPlayer& record = client.local_players[c];
        const bool held = record.kind == qsLocalPlayer::kJoined && record.player != nullptr;
        if (held || client.AddLocalPlayer(true, static_cast<u8>(c), port, name, id, 0)) {
            pending_joins.Add(c);
        }
    }
    qsScreenHandOver::sJoinListsApplied = true;
}

// Handles a refusal by another console's race server: all local players are removed, the wiring is
// rebuilt for joining and a notice is shown. The client may be a different one afterwards, so the
// caller must not go on with its reference.
void qcMultiplayerSelectScreen::Refuse(u32 c)
{
    SetJoinState(c, kRefused);
    // The console leaves the session as a whole: the joins still awaited
    // were asked over the wiring about to be replaced, and their slots in
    // the new one, holding no player, would read as refused once more
    // (another rebuild, another notice over this one).
    pending_joins.count = 0;
    RemoveAllPlayers();
    qcClientApp* app = GetClientApp();
    bool wired = true;
    if (app != nullptr) {
        // Goes through local wiring before the joining one, so that a console already in joining
        // mode gets new wiring too.
        if (app->network_mode != qcClientApp::kModeLocal) {
            wired = qcClientWiring::Rebuild(*app, qcClientApp::kModeLocal);
        }
        if (app->network_mode != qcClientApp::kModeJoining) {
            wired = qcClientWiring::Rebuild(*app, qcClientApp::kModeJoining);
        }
    }
    if (!wired) {
        qcClientWiring::ShowNoWiringNotice(*this);
        return;
    }
    if (p_gui == nullptr) {
        return;
    }
    no_slots_notice = qcMessageWidget::Create();
    if (no_slots_notice == nullptr) {
        return;
    }
    no_slots_notice->ShowNotice(Localised(p_gui->IsOnlineGame() ? "multi_xbox_live" : "multi_system_link"),
                                Localised("live_err_not_enough_slots"), Localised("gui_continue"),
                                qcMessageWidget::kNoPicture, 0, 15, false);
    no_slots_notice->p_screen = this;
    p_gui->SetMessageBox(no_slots_notice);
    // Tells OnMessageBoxDismiss which box was open and so which screen to go back to.
    dialog_state = kDialogNoSlots;
}

// Looks for answers to the joins asked for earlier. It returns true only after Refuse, when the
// client reference may be stale and Update has to stop. At most one menu is built per call: with
// slots 0 and 2 pending and only 2 answered, 2 gets its menu and 0 is looked at again next time.
bool qcMultiplayerSelectScreen::CheckPendingJoins(qcClient& client)
{
    for (u32 i = 0; i < pending_joins.count;) {
        const u32 c = pending_joins[i];
        if (c >= kControllers) {
            ++i;
            continue;
        }
        const qsLocalPlayer& record = client.local_players[c];
        if (record.controller != nullptr && record.kind == qsLocalPlayer::kJoined && !menu_created[c]) {
            if (qcPlayerMenuWidget* menu = CreatePilotMenu(c, static_cast<u32>(PortOf(record) < 0 ? 0 : PortOf(record)))) {
                menu->video_queue = nullptr;
            }
            menu_created[c] = true;
            SetJoinState(c, kChoosingPilot);
            RemoveIndex(pending_joins, i);
            return false;
        }
        // The race server's refusal takes the waiting player back: the slot
        // keeps only its controller.
        if (record.kind == qsLocalPlayer::kControllerBound && record.player == nullptr) {
            RemoveIndex(pending_joins, i);
            if (client.local_server) {
                // The race server is this console's: leaving would end the
                // session for every console in it. Only this pad is turned
                // away; its panel says why.
                SetJoinState(c, kRefused);
                // The index is not advanced, because the removal has moved the next pending slot
                // into this place.
                continue;
            }
            Refuse(c);
            return true;
        }
        ++i;
    }
    return false;
}

void qcMultiplayerSelectScreen::Update(float dt, int state, float fade)
{
    qiScreen::Update(dt, state, fade);
    for (qcToggleWidget* toggle : gear_toggles) {
        if (toggle != nullptr) {
            toggle->Update(dt, state, fade);
        }
    }
    qcClient* client = Client();
    if (client == nullptr) {
        if (title != nullptr) {
            title->Update(dt, state, fade);
        }
        return;
    }
    if (client->state == qiClientConnection::kStateFrontEnd && p_gui != nullptr &&
        p_gui->GetTopScreen() != static_cast<s32>(kScreenDisconnected)) {
        // Pushed when the client has fallen back to the front end. Testing the top screen first
        // keeps it from being pushed again on each update.
        p_gui->PushScreen(kScreenDisconnected, true);
    }
    if (!qsScreenHandOver::sJoinListsApplied) {
        ApplyJoinLists(*client);
    }
    if (CheckPendingJoins(*client)) {
        return;
    }
    // Starts as "somebody has joined" and is cleared below by the first player who is not ready.
    // With no players it stays false; with one ready and one at the gears it goes true, then
    // false.
    all_ready = false;
    for (const qsLocalPlayer& record : client->local_players) {
        all_ready = all_ready || record.player != nullptr;
    }
    const bool network = IsNetworkGame();
    for (u32 c = 0; c < kControllers; ++c) {
        const qsLocalPlayer& record = client->local_players[c];
        if (record.player != nullptr) {
            if (GetJoinState(c) == kReady) {
                if (client->server != nullptr && !network) {
                    client->server->SetPlayerState(record.player->pid, kPlayerReadyState);
                } else if (client->server != nullptr && !ready_sent[c]) {
                    client->server->SetPlayerState(record.player->pid, kPlayerReadyInSelect);
                    ready_sent[c] = true;
                }
            } else {
                all_ready = false;
            }
        } else if (HasPilotMenu(c)) {
            // The slot has lost its player but still shows a menu. kNoController is a passing
            // value: RefreshJoinStates below turns it into kNotJoined if the pad is still there,
            // so it can join again.
            DestroyPilotMenu(c);
            SetJoinState(c, kNoController);
            menu_created[c] = false;
        }
    }
    RefreshJoinStates();
    if (title != nullptr) {
        title->Update(dt, state, fade);
    }
}

// Reached when a ready pad accepts and all are ready. In a system link game the voice setup is
// renewed first, with the local players and then the talkers of each connection.
void qcMultiplayerSelectScreen::StartLobby(qcClient& client)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (p_gui != nullptr && p_gui->system_link && online != nullptr) {
        online->ResetVoice(true);
        for (u32 i = 0; i < kControllers; ++i) {
            if (client.local_players[i].player != nullptr) {
                online->AddOfflinePlayer(i);
            }
        }
        online->ResetVoice(false);
        for (const u8 console : client.connections) {
            online->RegisterTalkers(console);
        }
    }
    // A console that joined another's session waits for that host; the one running the race server
    // keeps its client state.
    if (!HostsRaceServer()) {
        client.state = qiClientConnection::kStateWaiting;
    }
    if (p_gui != nullptr) {
        p_gui->PushScreen(kScreenLobby, false);
    }
}

// Moves one pad a step forward: join, pilot, gears, ready, lobby. Returns 0 when the press was
// used and 1 when the pad's state allows no step.
int qcMultiplayerSelectScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    const u32 c = static_cast<u32>(controller);
    const u32 s = GetJoinState(c);
    qcClient* client = Client();
    if (client == nullptr || c >= kControllers) {
        return 1;
    }
    qsLocalPlayer& local = client->local_players[c];
    // Any ready pad may start the lobby for all. all_ready comes from the last Update, so the
    // press that makes the last pad ready does not itself start it.
    if (s == kReady && all_ready) {
        StartLobby(*client);
        return 0;
    }
    if (local.player == nullptr) {
        if (s == kNotSignedIn || local.controller == nullptr) {
            return 1;
        }
        const u32 port = static_cast<u32>(PortOf(local));
        u64 userId = 0;
        qiClientOnlineManager* online = GetClientOnlineManager();
        if (online != nullptr && online->IsLoggedOn() && (p_gui == nullptr || !p_gui->system_link)) {
            if (const FcArray<qsOnlinePlayerInfo>* players = online->GetLoggedOnPlayers()) {
                for (const qsOnlinePlayerInfo& player : *players) {
                    if (player.port == port) {
                        // The id stays 0 when no logged-on player uses this pad's port.
                        userId = player.user_id;
                    }
                }
            }
        } else if (online != nullptr) {
            userId = online->MakeOfflinePlayerId(static_cast<u8>(port), client->own_connection);
        }
        FcString name;
        if (p_gui != nullptr) {
            p_gui->GetPlayerDisplayName(name, port, userId);
        }
        u8 id[8];
        IdBytes(userId, id);
        if (client->AddLocalPlayer(true, static_cast<u8>(c), port, name, id, 0)) {
            // The state stays as it is until CheckPendingJoins sees the answer; the pilot menu
            // does not exist yet.
            pending_joins.Add(c);
        }
        return 0;
    }
    if (s == kChoosingPilot) {
        SetJoinState(c, kChoosingGears);
        qcPlayerMenuWidget* menu = FindPilotMenu(c);
        if (menu == nullptr) {
            return 1;
        }
        last_player_id = local.player->pid;
        if (menu->selected < menu->items.count) {
            qsItemMenuItem& item = menu->items[menu->selected];
            // The chosen entry shows its second extra value while the choice stands. OnDirection
            // puts the first one back when the pad is choosing again.
            item.value = item.extra[1];
            if (const qsBladeDisplayInfo* info = qcDisplayMaps::FindBlade(item.key)) {
                client->SetLocalPlayerCharacter(last_player_id, info->character_index);
            }
        }
        if (qcToggleWidget* toggle = qcToggleWidget::Create()) {
            toggle->value = true;
            toggle->SetText(FcString("multi_choose_gear"));
            toggle->focused = true;
            // The menu's slot is the pad's port, so the toggle lands on the same panel as the
            // menu.
            const u32 panel = PanelOf(static_cast<s32>(menu->slot));
            PlaceAt(*toggle, std::trunc(kPanelX[panel]) + kToggleX, std::trunc(kPanelY[panel]) + kToggleY);
            toggle->p_screen = this;
            // Added as a pair; an entry in one array alone would shift every later toggle to the
            // wrong controller.
            gear_toggles.Add(toggle);
            gear_controllers.Add(c);
        }
        return 0;
    }
    if (s == kChoosingGears) {
        // Without a toggle the player's gear setting is left untouched and the pad still becomes
        // ready. The toggle is kept, unfocused, so that OnBack can return to it.
        if (qcToggleWidget* toggle = FindGearToggle(c)) {
            client->SetLocalPlayerAutoGears(local.player->pid, toggle->value);
            toggle->focused = false;
        }
        SetJoinState(c, kReady);
        return 0;
    }
    return 1;
}

bool qcMultiplayerSelectScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    const u32 c = static_cast<u32>(controller);
    const u32 s = GetJoinState(c);
    if (s == kChoosingPilot) {
        qcPlayerMenuWidget* menu = FindPilotMenu(c);
        if (menu == nullptr) {
            return false;
        }
        if (menu->selected < menu->items.count) {
            menu->items[menu->selected].value = menu->items[menu->selected].extra[0];
        }
        return menu->OnDirection(direction, controller, record != nullptr ? &record->yoke.menu_a : nullptr);
    }
    if (s == kChoosingGears) {
        qcToggleWidget* toggle = FindGearToggle(c);
        return toggle != nullptr && toggle->OnDirection(direction, controller, nullptr);
    }
    return false;
}

// Undoes one step for the pad. For a locked pad at the pilot choice it leaves the screen, and in a
// network game the session as well; any other pad there gives up just its own player.
bool qcMultiplayerSelectScreen::OnBack(int controller, qsLocalPlayer* record)
{
    const u32 c = static_cast<u32>(controller);
    const u32 s = GetJoinState(c);
    qcClient* client = Client();
    const bool network = IsNetworkGame();
    const bool locked = IsLockedController(record);
    switch (s) {
    case kNotJoined:
        if (locked && network && client != nullptr) {
            // Before joining, the locked pad can leave when the session is empty or full. With a
            // player count in between, the press changes nothing.
            if (client->session_player_count == 0) {
                RemoveAllPlayers();
                // Read before LeaveSession, which may replace the client this is asked of.
                const bool hosting = HostsRaceServer();
                if (hosting) {
                    LeaveSession(true);
                }
                if (p_gui != nullptr) {
                    p_gui->PopScreen(false);
                }
            } else if (client->session_player_count == kSessionSlots) {
                RemoveAllPlayers();
                LeaveSession(HostsRaceServer());
                if (p_gui != nullptr) {
                    p_gui->PopScreen(false);
                }
            }
        }
        return true;
    case kChoosingPilot: {
        if (record == nullptr || record->player == nullptr || client == nullptr) {
            return false;
        }
        if (!locked) {
            SetJoinState(c, kNotJoined);
            // The menu is not destroyed here: Update does that once it finds a menu whose slot
            // holds no player.
            client->RemoveLocalPlayer(record->player->pid);
            return true;
        }
        if (network) {
            // A host with others in its session is asked first, since leaving ends it for them.
            // Nothing is removed yet; OnMessageBoxConfirm does that.
            if (HostsRaceServer() && client->session_player_count > 1) {
                if (p_gui != nullptr) {
                    if (qcMessageWidget* box = qcMessageWidget::Create()) {
                        box->ShowQuestion(Localised("multi_terminate_session_title"),
                                          Localised("multi_terminate_session_info"), Localised("gui_select"),
                                          Localised("gui_cancel"), qcMessageWidget::kNoPicture, 0, 15, false);
                        box->p_screen = this;
                        p_gui->SetMessageBox(box);
                        dialog_state = kDialogTerminate;
                    }
                }
                return false;
            }
            RemoveJoinedPlayer(c);
            RemoveAllPlayers();
            const bool wired = LeaveSession(HostsRaceServer());
            if (p_gui != nullptr) {
                if (!wired) {
                    qcClientWiring::GoBackToMenu(*this);
                } else if (p_gui->IsInHistory(kScreenOnlineMenu)) {
                    p_gui->BackToScreen(kScreenOnlineMenu, false);
                } else {
                    p_gui->PopScreen(false);
                }
            }
            return true;
        }
        RemoveJoinedPlayer(c);
        RemoveAllPlayers();
        if (p_gui != nullptr) {
            p_gui->PopScreen(false);
        }
        return true;
    }
    case kChoosingGears: {
        s32 place = -1;
        qcToggleWidget* toggle = FindGearToggle(c, &place);
        if (toggle != nullptr) {
            toggle->Destroy();
            const u32 last = gear_toggles.count - 1;
            // The last pair fills the gap in both arrays, which keeps them parallel: controllers
            // 0, 2, 3 without the first become 3, 2. The place is valid whenever a toggle was
            // found.
            gear_toggles[static_cast<u32>(place)] = gear_toggles[last];
            gear_controllers[static_cast<u32>(place)] = gear_controllers[last];
            --gear_toggles.count;
            --gear_controllers.count;
        }
        SetJoinState(c, kChoosingPilot);
        return toggle != nullptr;
    }
    case kReady:
        if (qcToggleWidget* toggle = FindGearToggle(c)) {
            toggle->focused = true;
        }
        SetJoinState(c, kChoosingGears);
        return true;
    case kRefused:
        // Clears the refusal from the panel, after which another accept asks for a player again.
        SetJoinState(c, kNotJoined);
        return true;
    default:
        return false;
    }
}

bool qcMultiplayerSelectScreen::OnMessageBoxConfirm()
{
    RemoveAllPlayers();
    CloseMessageBox();
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    // The question is put only to a host, hence the true. The screen has already been popped, so
    // only failed wiring needs a further move, to the menu.
    if (!LeaveSession(true)) {
        qcClientWiring::GoBackToMenu(*this);
    }
    return true;
}

bool qcMultiplayerSelectScreen::OnMessageBoxDismiss()
{
    // Read before the box is closed, so that the choice below rests on the box that was open.
    // Turning down the question about ending the session matches neither case and simply closes
    // it.
    const int dismissed = dialog_state;
    CloseMessageBox();
    no_slots_notice = nullptr;
    if (p_gui == nullptr) {
        return true;
    }
    if (dismissed == qcClientWiring::kDialogNoWiring) {
        qcClientWiring::GoBackToMenu(*this);
    } else if (dismissed == kDialogNoSlots) {
        if (p_gui->IsOnlineGame() && p_gui->IsInHistory(kScreenOnlineMenu)) {
            p_gui->BackToScreen(kScreenOnlineMenu, false);
        } else if (p_gui->system_link && p_gui->IsInHistory(kScreenSystemLink)) {
            p_gui->BackToScreen(kScreenSystemLink, false);
        } else {
            p_gui->BackToScreen(kScreenMainMenu, false);
        }
    }
    return true;
}

// Works out what each panel says in place of a menu. States go by controller slot but prompts by
// port, so each record is first mapped to its panel. With one unjoined pad on port 0, panel 0
// offers the join and the others report no controller.
void qcMultiplayerSelectScreen::GetPanelPrompts(u32 (&prompts)[kControllers]) const
{
    bool used[kControllers] = {};
    for (u32& prompt : prompts) {
        prompt = kPromptNone;
    }
    qcClient* client = Client();
    for (u32 c = 0; client != nullptr && c < kControllers; ++c) {
        const qsLocalPlayer& record = client->local_players[c];
        if (record.controller == nullptr) {
            continue;
        }
        const u32 panel = PanelOf(PortOf(record));
        used[panel] = true;
        switch (GetJoinState(c)) {
        case kNoController:
            prompts[panel] = kPromptNoController;
            break;
        case kNotSignedIn:
            prompts[panel] = kPromptNotSignedIn;
            break;
        case kNotJoined:
            // A menu that is still on the panel must not have the join prompt drawn beneath it.
            prompts[panel] = HasPilotMenu(c) ? kPromptNone : kPromptJoin;
            break;
        case kRefused:
            prompts[panel] = kPromptNoSlots;
            break;
        default:
            break;
        }
    }
    for (u32 port = 0; port < kControllers; ++port) {
        if (!used[port]) {
            prompts[port] = kPromptNoController;
        }
    }
}

void qcMultiplayerSelectScreen::DrawPanels(float fade)
{
    u32 prompts[kControllers];
    GetPanelPrompts(prompts);
    for (u32 port = 0; port < kControllers; ++port) {
        const float x = kPanelX[port];
        const float y = kPanelY[port];
        switch (prompts[port]) {
        case kPromptNoController:
            qcPlayerMenuWidget::DrawNoControllerPrompt(x, y, fade);
            break;
        case kPromptNotSignedIn:
            qcPlayerMenuWidget::DrawNotLoggedOnPrompt(x, y, fade);
            break;
        case kPromptJoin:
            qcPlayerMenuWidget::DrawJoinPrompt(x, y, fade, port);
            break;
        case kPromptNoSlots:
            qcPlayerMenuWidget::DrawNoSlotsPrompt(x, y, fade);
            break;
        default:
            break;
        }
    }
}

void qcMultiplayerSelectScreen::DrawScrollArrows()
{
    qcClient* client = Client();
    if (client == nullptr) {
        return;
    }
    const u32 t = FcFrameClock::Global().application_total;
    // The factor is a full turn over 1000, so the cosine repeats every 1000 clock units and its
    // absolute value every 500: the offset is 0 at 0, 4 at 250 and 0 again at 500. Taking the
    // remainder first keeps the float exact however large the clock grows.
    const float o = (1.0f - std::fabs(std::cos(static_cast<float>(t % 1000) * 0.0062831859f))) * 4.0f;
    for (u32 c = 0; c < kControllers; ++c) {
        const qsLocalPlayer& record = client->local_players[c];
        if (record.controller == nullptr || GetJoinState(c) != kChoosingPilot) {
            continue;
        }
        const u32 panel = PanelOf(PortOf(record));
        const float y = kPanelY[panel] + 45.0f;
        // The offset is subtracted on the left and added on the right, so the two arrows move
        // apart and together.
        qcTapeMenuWidget::DrawScrollArrow(kPanelX[panel] - 24.0f - o, y, false);
        qcTapeMenuWidget::DrawScrollArrow(kPanelX[panel] + 230.0f + o, y, true);
    }
}

void qcMultiplayerSelectScreen::DrawNextStep(float fade)
{
    // The footer draws no second text: what to do once all are ready is
    // drawn here, at the bar's right end, in the footer's font.
    if (footer == nullptr || footer->sub_text.IsEmpty()) {
        return;
    }
    FcFont* small = GetGameFonts().Get(3);
    if (small == nullptr) {
        return;
    }
    small->colour[0] = small->colour[1] = small->colour[2] = 1.0f;
    small->colour[3] = fade;
    const qsScreenMetrics& metrics = qsScreenMetrics::Get();
    // The left safe margin is used on the right side too. For a width of 1280 and a margin of 64,
    // the text would end at 1280 - 64 - 14 = 1202.
    const float right = static_cast<float>(metrics.width) - static_cast<float>(metrics.display_mode.safe_left) - 14.0f;
    small->DrawTextW(right, footer->y + 7.0f, footer->sub_text.GetChars(), FcFont::kAlignRight);
    // The font is shared with other drawing, so its alpha is put back; otherwise the fade would
    // carry over to later text.
    small->colour[3] = 1.0f;
}

// Draws from back to front: prompts, menus, toggles, arrows, then the bars.
void qcMultiplayerSelectScreen::Render(float dt, int state, float fade)
{
    DrawPanels(fade);
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Render(dt, state, fade);
        }
    }
    for (qcToggleWidget* toggle : gear_toggles) {
        if (toggle != nullptr) {
            toggle->Render(dt, state, fade);
        }
    }
    // OnLeave clears this, so the arrows are gone while a screen that has been left is still being
    // drawn.
    if (active) {
        DrawScrollArrows();
    }
    if (title != nullptr) {
        title->Render(dt, state, fade);
    }
    if (footer != nullptr) {
        footer->SetText(Localised("gui_button_back"));
        // Empty until all are ready, which makes DrawNextStep return early. That call follows the
        // footer's own Render so that the text lies on top of the bar.
        footer->sub_text = FcUnicodeString::FromString(all_ready ? WithPromptButtons(Localised("hud_continue")) : FcString());
        footer->Render(dt, state, fade);
        DrawNextStep(fade);
    }
}
