/*
 * Runs the waiting room of a multiplayer race: a tape of actions, the session's player list and
 * the chosen track and laps. OnEnter builds the tape according to whether this client hosts, and
 * the tiles call back into the screen through static action objects. Update follows the players'
 * states to choose the hint and queues a film when the track changes. OnAccept stores who pressed
 * before the tape runs an action, because the actions take no arguments.
 */
#include "screens/multiplayer/qcLobbyScreen.h"

#include "client/app/qcClientApp.h"
#include "client/input/qiInputController.h"
#include "client/menus/SessionPlayerList.h"
#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "screens/base/qcClientWiring.h"
#include "screens/base/tcScreenAction.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "server/race/qcServer.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qiPlayer.h"
#include "server/race/qiServerConnection.h"
#include "services/input/FiInputController.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiSoundDevice.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <cmath>
#include <cstdio>

FC_DEFINE_CLASS(qcLobbyScreen, qcScreenBase, GetGameModule) {}

namespace {

// Each object binds one method of the screen and holds no data of its own, so a single static
// instance serves every lobby screen.
tcScreenAction<qcLobbyScreen, &qcLobbyScreen::OnChooseTrack> sChooseTrack;
tcScreenAction<qcLobbyScreen, &qcLobbyScreen::OnStartRace> sStartRace;
tcScreenAction<qcLobbyScreen, &qcLobbyScreen::OnFriends> sFriends;
tcScreenAction<qcLobbyScreen, &qcLobbyScreen::OnSwitchAI> sSwitchAI;

// Player states as the lobby reads them.
constexpr u32 kBackAtPilots = 1;
// Set for joined local players in OnEnter; a player in this state does not count as still
// choosing.
constexpr u32 kInLobby = 2;
constexpr u32 kLoading = 3;
constexpr u32 kRacing = 4;
constexpr u32 kReadyInSelect = 6;
constexpr u32 kTrackFont = 3;

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

// Gives the pad's port, or -1 when the record, its controller or its device is missing. Callers
// that store the port in a u8 must turn -1 into 0 first, since the cast would make it 255.
s32 PortOf(const qsLocalPlayer* record)
{
    if (record == nullptr || record->controller == nullptr || record->controller->device == nullptr) {
        return -1;
    }
    return static_cast<s32>(record->controller->device->GetPort());
}

// Tells whether any local slot still has a player; Update leaves the lobby for the multiplayer
// menu when none has.
bool HasLocalPlayer(const qcClient& client)
{
    for (const qsLocalPlayer& local : client.local_players) {
        if (local.player != nullptr) {
            return true;
        }
    }
    return false;
}

}  // namespace

qcLobbyScreen::qcLobbyScreen()
{
    // A widget the list cannot take would be owned by nobody: it goes.
    menu = qcTapeMenuWidget::Create();
    if (menu != nullptr) {
        menu->p_screen = this;
        if (widgets.Add(menu) == nullptr) {
            menu->Destroy();
            menu = nullptr;
        }
    }
    if (qcTitleWidget* title = qcTitleWidget::Create()) {
        title->SetText(FcString("lobby_title"));
        title->p_screen = this;
        if (widgets.Add(title) == nullptr) {
            title->Destroy();
        }
    }
}

// The copy shares the widget pointers and is marked as not owning them, so its destructor leaves
// them to the screen that created them. It must not outlive that screen's widgets.
qcLobbyScreen::qcLobbyScreen(const qcLobbyScreen& other)
    : qcScreenBase(other),
      menu(other.menu),
      accept_port(other.accept_port),
      accept_player_id(other.accept_player_id),
      shown_track(other.shown_track),
      video_queue(other.video_queue),
      ai_enabled(other.ai_enabled),
      remote_race_running(other.remote_race_running),
      m_ownsWidgets(false)
{
}

qcLobbyScreen::~qcLobbyScreen()
{
    if (m_ownsWidgets) {
        for (qiWidget* widget : widgets) {
            if (widget != nullptr) {
                widget->Destroy();
            }
        }
    }
    // Replaced by an empty list for owners and copies alike, so no pointer is left for code that
    // runs later.
    widgets = FcArray<qiWidget*>();
}

qcClient* qcLobbyScreen::Client() const
{
    return qcClientWiring::Client();
}

// Null while the client or its in-race menus do not exist, so each caller has to test the result.
qsInGameMenuState* qcLobbyScreen::MenuState() const
{
    qcClient* client = Client();
    return client != nullptr && client->menus != nullptr ? client->menus->menu_state : nullptr;
}

bool qcLobbyScreen::IsRemoteRaceRunning(const qcClient& client) const
{
    for (u32 slot = 0; slot < qcClient::kPlayerSlots; ++slot) {
        const qcClientPlayer* player = client.GetPlayer(slot);
        // Players on this client's own connection are passed over, so a local player who is
        // loading or racing does not count as a remote race.
        if (player != nullptr && player->cid != client.own_connection &&
            (player->state == kLoading || player->state == kRacing)) {
            return true;
        }
    }
    return false;
}

// Rebuilds the tape on each visit, because hosting, the track and the sign-in may have changed
// since the last one. Afterwards it starts the friend updates, reports the joined local players as
// being in the lobby, queues the background film and hands the in-game menu to the locked player.
void qcLobbyScreen::OnEnter(qcGUIVideoQueue* videos)
{
    video_queue = videos;
    qcClient* client = Client();
    qiClientOnlineManager* online = GetClientOnlineManager();
    qsRaceSettings* race = p_gui != nullptr ? &p_gui->race_settings : nullptr;
    if (menu != nullptr) {
        menu->Clear();
        // Only the host gets the track, start and AI tiles. A client that joined another's game
        // sees at most the friends tile.
        if (client != nullptr && client->local_server) {
            const FcString track = Localised("lobby_track_select");
            const FcString trackSub = Localised("lobby_track_select_sub");
            AddTapeMenuItem(*menu, kTrackPicture, &sChooseTrack, track.GetChars(), trackSub.GetChars(), "", "",
                            qsTapeMenuEntry::kPlain);
            const qcClientApp* app = GetClientApp();
            if (app != nullptr && app->GetRaceServer() != nullptr && race != nullptr) {
                // The server is given the setting less a half, so an ai_skill of 3 is passed on as
                // 2.5.
                app->GetRaceServer()->SetAISkill(race->ai_skill - 0.5f);
            }
            // Without race settings or a track name the start tile is added shaded. The tape is
            // built again on the next entry, which is when a newly chosen track makes it plain.
            const bool noTrack = race == nullptr || race->name.IsEmpty();
            const FcString start = Localised("lobby_start_race");
            const FcString startSub = Localised("lobby_start_race_sub");
            AddTapeMenuItem(*menu, kStartPicture, &sStartRace, start.GetChars(), startSub.GetChars(), "", "",
                            noTrack ? qsTapeMenuEntry::kShaded : qsTapeMenuEntry::kPlain);
            const FcString ai = Localised("lobby_ai");
            // With AI on, the off text is shown, and the other way round: the subtitle tells what
            // pressing the tile would do. OnSwitchAI uses the same pairing.
            const FcString aiSub = Localised(ai_enabled ? "lobby_ai_sub_off" : "lobby_ai_sub_on");
            AddTapeMenuItem(*menu, ai_enabled ? kAIOnPicture : kAIOffPicture, &sSwitchAI, ai.GetChars(),
                            aiSub.GetChars(), "", "", qsTapeMenuEntry::kPlain);
            if (race != nullptr) {
                // The screen's flag overrides the race setting on entry, so the tile and the race
                // to be started agree.
                race->fill_with_ai = ai_enabled ? 1 : 0;
            }
        }
        const bool network = race != nullptr && race->online != 0;
        // The friends tile comes last. A host therefore has three or four tiles, a count
        // OnSwitchAI uses to find the AI entry.
        if (network || (online != nullptr && (online->IsLoggedOn() || online->IsSilentlySignedIn()))) {
            const FcString friends = Localised("lobby_friends_and_players");
            const FcString friendsSub = Localised("lobby_friends_and_players_sub");
            AddTapeMenuItem(*menu, kFriendsPicture, &sFriends, friends.GetChars(), friendsSub.GetChars(), "", "",
                            qsTapeMenuEntry::kPlain);
        }
        // The caption is a copy of the selected entry's texts and has to be set by hand after a
        // rebuild; an empty tape has no entry to copy.
        if (const qsTapeMenuEntry* entry = menu->RingEntryFromNewest(menu->selected)) {
            menu->text = entry->title;
            menu->sub_text = entry->sub_title;
        }
        menu->hint_accept = FcString("gui_select");
        menu->hint_back = FcString("gui_back");
        menu->hint_extra = FcString();
        // The first tile at the tape's home, inside the title-safe area:
        // at 0 it stood cut off at the screen's edge.
        menu->tape_x = menu->target_x = qcTapeMenuWidget::HomeX();
        menu->tape_speed = 0.0f;
    }
    if (online != nullptr) {
        if (online->IsSilentlySignedIn()) {
            online->StartFriendUpdates(0);
        } else if (online->IsLoggedOn()) {
            if (const FcArray<qsOnlinePlayerInfo>* players = online->GetLoggedOnPlayers()) {
                for (const qsOnlinePlayerInfo& player : *players) {
                    // Guests have no friends list of their own to follow, so updates start only
                    // for the other logged-on players, each on their own port.
                    if (player.guest == 0) {
                        online->StartFriendUpdates(static_cast<u8>(player.port));
                    }
                }
            }
        }
    }
    if (client != nullptr) {
        remote_race_running = IsRemoteRaceRunning(*client);
        for (const qsLocalPlayer& local : client->local_players) {
            // Only joined records with a player are reported, as the server knows players by pid.
            // This also takes back the state that OnBack sets when the lobby is left.
            if (local.kind == qsLocalPlayer::kJoined && local.player != nullptr && client->server != nullptr) {
                client->server->SetPlayerState(local.player->pid, kInLobby);
            }
        }
    }
    // The film is skipped when more than five requests are already waiting in the queue.
    if (videos != nullptr && videos->count <= 5 && race != nullptr) {
        const FcString film = race->name.IsEmpty() ? FcString("videos/multiplay") : FcString("videos/") + race->name;
        videos->Push(qsVideoRequest{film, 1, 1});
    }
    if (p_gui != nullptr && p_gui->locked_record != nullptr && p_gui->locked_record->controller != nullptr) {
        if (qsInGameMenuState* state = MenuState()) {
            const s32 port = PortOf(p_gui->locked_record);
            // A missing port becomes 0 here, since -1 does not fit the u8.
            state->owner_port = static_cast<u8>(port >= 0 ? port : 0);
        }
    }
}

void qcLobbyScreen::OnLeave(qcGUIVideoQueue* videos)
{
    // With a track chosen its own film keeps running for the next screen; the general film is
    // queued only when there is none.
    if (videos != nullptr && p_gui != nullptr && p_gui->race_settings.name.IsEmpty()) {
        videos->Enqueue(true, FcString("videos/multiplay"), 0, 1);
    }
}

void qcLobbyScreen::SetWaitingHint(const char* hint)
{
    if (menu != nullptr) {
        menu->hint_accept = FcString("gui_select");
        menu->hint_back = FcString("gui_back");
        menu->hint_extra = FcString(hint);
    }
}

// Steps the widgets, then, in online games only, checks that a local player is left and picks the
// hint. The early returns matter: offline there is nobody to wait for, and once another screen is
// pushed the hints no longer concern this one.
void qcLobbyScreen::Update(float dt, int state, float fade)
{
    if (dialog_state == qcGUI::kDialogSaving) {
        PollSaveProgress();
    }
    if (p_gui == nullptr) {
        qiScreen::Update(dt, state, fade);
        return;
    }
    const FcString& track = p_gui->race_settings.name;
    // Comparing with shown_track queues the film once for each change of track instead of on every
    // update.
    if (video_queue != nullptr && !(track == shown_track)) {
        shown_track = track;
        video_queue->Enqueue(true, FcString("videos/") + track, 1, 1);
    }
    qiScreen::Update(dt, state, fade);
    qcClient* client = Client();
    if (p_gui->race_settings.online == 0 || client == nullptr) {
        return;
    }
    // Without any local player nobody here can take part, so the multiplayer menu is brought up.
    if (!HasLocalPlayer(*client)) {
        p_gui->PushScreen(kScreenMultiplayerMenu, false);
        return;
    }
    bool someChoosing = false;
    for (u32 slot = 0; slot < qcClient::kPlayerSlots; ++slot) {
        const qcClientPlayer* player = client->GetPlayer(slot);
        // States 6 and 1 both mean that a player is not yet in the lobby. Once one is found the
        // flag stays set for the remaining slots.
        someChoosing = someChoosing ||
                       (player != nullptr && (player->state == kReadyInSelect || player->state == kBackAtPilots));
    }
    if (!someChoosing) {
        // The host is the one who starts: it waits for nobody.
        SetWaitingHint(client->local_server ? "" : "lobby_waiting_for_host");
        return;
    }
    // Refreshed here as well as on entry, since a remote race may end while this screen is open. A
    // running race takes precedence over waiting for players in the choice of hint.
    remote_race_running = IsRemoteRaceRunning(*client);
    SetWaitingHint(remote_race_running ? "lobby_waiting_for_race_end" : "lobby_waiting_for_players");
}

// Places the wrapped track name and the laps line above the hint line. With a font height of 20
// and safeBottom 456, the first line starts at 456 - 76 = 380 and the step is 16; two lines put
// the laps at 412, ending at 428. If the hint line is at 420, the excess of 8 moves everything up,
// to 372 and 404.
qcLobbyScreen::sTrackLines qcLobbyScreen::LayoutTrackText(float safeBottom, float safeRight, float hintLineY) const
{
    sTrackLines out;
    const FcFont* font = GetGameFonts().Get(kTrackFont);
    const float lineHeight = font != nullptr ? font->height : 10.0f;
    float y = safeBottom - 3.8f * lineHeight;
    const qsRaceSettings* race = p_gui != nullptr ? &p_gui->race_settings : nullptr;
    FcString text = Localised("online_optimatch_track") + FcString(" : ");
    if (race == nullptr || race->name.IsEmpty()) {
        text = text + Localised("lobby_unselected");
    } else {
        text = text + Localised((FcString("track_") + race->name).GetChars());
    }
    const float width = std::floor(safeRight - kTrackX);
    // The width is clamped at zero before the cast, because converting a negative float to an
    // unsigned integer is undefined.
    WordWrap(text, out.lines, font, width > 0.0f ? static_cast<u32>(width) : 0u, FcString(" "));
    // A name that fits on one line starts lower, so the block does not leave the gap of the
    // missing second line beneath it.
    if (out.lines.count == 1) {
        y += kOneLineDrop;
    }
    out.first_y = y;
    out.line_step = 0.8f * lineHeight;
    out.laps_y = y + out.line_step * static_cast<float>(out.lines.count);
    // A lap count of zero stands for no choice made yet and is shown as unselected.
    if (race == nullptr || race->lap_count == 0) {
        out.laps = Localised("laps") + FcString(" : ") + Localised("lobby_unselected");
    } else {
        char number[16];
        std::snprintf(number, sizeof(number), "%u", race->lap_count);
        out.laps = Localised("laps") + FcString(" : ") + FcString(number);
    }
    // Only an overlap moves the text. Both positions shift by the same amount, which keeps the
    // spacing between the lines.
    const float over = out.laps_y + out.line_step - hintLineY;
    if (over > 0.0f) {
        out.first_y -= over;
        out.laps_y -= over;
    }
    return out;
}

// Draws in layers: the session's player list, the widgets, the track text, and last the shade
// behind an open in-game menu. Changing the order changes what covers what.
void qcLobbyScreen::Render(float dt, int state, float fade)
{
    qcClient* client = Client();
    qsInGameMenuState* menuState = MenuState();
    if (client != nullptr && menuState != nullptr) {
        DrawSessionPlayerList(*menuState, *client);
    }
    qiScreen::Render(dt, state, fade);
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const qcClientApp* app = GetClientApp();
    const float height = device != nullptr ? static_cast<float>(device->GetHeight()) : 480.0f;
    const float width = device != nullptr ? static_cast<float>(device->GetWidth()) : 640.0f;
    // Used until the display mode supplies its own edges. Without a device the size is 640 by 480,
    // which gives 608 and 456.
    float safeBottom = height * 0.95f;
    float safeRight = width * 0.95f;
    // A safe_bottom of zero means the display mode has no safe area set, so neither of its two
    // edges is used.
    if (app != nullptr && app->GetDisplayMode().safe_bottom != 0) {
        safeBottom = static_cast<float>(app->GetDisplayMode().safe_bottom);
        safeRight = static_cast<float>(app->GetDisplayMode().safe_right);
    }
    if (FcFont* font = GetGameFonts().Get(kTrackFont)) {
        font->colour[0] = font->colour[1] = font->colour[2] = 1.0f;
        // The fade goes into the font's alpha, so the text comes and goes with the screen. The
        // font object is shared, and the value stays in it after this draw.
        font->colour[3] = fade;
        const sTrackLines layout = LayoutTrackText(safeBottom, safeRight, qcTapeMenuWidget::HintLineY());
        float y = layout.first_y;
        for (const FcString& line : layout.lines) {
            font->DrawText(kTrackX, y, line.GetChars(), 0);
            y += layout.line_step;
        }
        font->DrawText(kLapsX, layout.laps_y, layout.laps.GetChars(), 0);
    }
    if (menuState != nullptr && !menuState->IsIdle()) {
        qsGameFonts& fonts = GetGameFonts();
        // The fonts are flushed before their colours change and the shade is drawn. All four then
        // return to opaque white, because the track text has left its font with the alpha of the
        // fade.
        FlushGameFonts(fonts);
        for (u32 i = 0; i < 4; ++i) {
            if (FcFont* font = fonts.Get(i)) {
                for (float& c : font->colour) {
                    c = 1.0f;
                }
            }
        }
        qcNetworkWiring::DarkenBehindMenu(p_gui);
    }
}

bool qcLobbyScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    return menu != nullptr && menu->OnDirection(direction, controller, record != nullptr ? &record->yoke.menu_a : nullptr);
}

int qcLobbyScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    // Stored before the tape handles the press: OnFriends, which may run inside that call, reads
    // the port and the player id to decide whose menu to open.
    accept_port = PortOf(record);
    // Without a player on the record, the id of the last accepting player is kept.
    if (record != nullptr && record->player != nullptr) {
        accept_player_id = record->player->pid;
    }
    if (menu != nullptr && menu->OnAccept(controller, record != nullptr ? &record->yoke.menu_a : nullptr)) {
        return 0;
    }
    return 1;
}

// In an online game the joined players are first reported as back at the pilot choice, which makes
// other lobbies count them as still choosing. Only then is the screen popped.
bool qcLobbyScreen::OnBack(int, qsLocalPlayer*)
{
    qcClient* client = Client();
    if (p_gui != nullptr && p_gui->race_settings.online != 0 && client != nullptr && client->server != nullptr) {
        for (const qsLocalPlayer& local : client->local_players) {
            if (local.kind == qsLocalPlayer::kJoined && local.player != nullptr) {
                client->server->SetPlayerState(local.player->pid, kBackAtPilots);
            }
        }
    }
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

bool qcLobbyScreen::OnChooseTrack()
{
    if (p_gui != nullptr) {
        p_gui->PushScreen(kScreenRaceSelect, false);
    }
    return true;
}

// Leaves the front end if it is still active, then starts the event with the GUI's race settings.
bool qcLobbyScreen::OnStartRace()
{
    qcClientApp* app = GetClientApp();
    qcClient* client = Client();
    if (p_gui == nullptr || client == nullptr) {
        return true;
    }
    if (app != nullptr && app->IsFrontEndActive()) {
        // Music, sounds and the film are stopped before the resources are switched, so nothing is
        // still playing from the front end's set when the race's takes over.
        FcMusicPlayer::Get().StopAll();
        if (FiSoundDevice* sound = GetSoundDevice()) {
            sound->StopAllSounds();
        }
        if (p_gui->video_queue != nullptr) {
            p_gui->video_queue->Stop();
        }
        if (qcGUIMediaManager* media = GetGUIMediaManager()) {
            media->SwitchResources(app, qcGUIMediaManager::kRace);
        }
        app->LeaveFrontEnd();
    }
    // Done before StartEvent, so that the event begins with the local players already handed over.
    qcClientWiring::HandLocalPlayersToAI();
    client->StartEvent(p_gui->race_settings);
    return true;
}

// Opens the options menu for the player who pressed accept, provided that player is signed in and
// is not a guest.
bool qcLobbyScreen::OnFriends()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    qsInGameMenuState* state = MenuState();
    qcClient* client = Client();
    if (online == nullptr || state == nullptr || client == nullptr || p_gui == nullptr) {
        return false;
    }
    // A silent sign-in counts only for the locked port; a press from any other pad needs a
    // matching entry in the player list below.
    bool allowed = online->IsSilentlySignedIn() && accept_port == p_gui->locked_port;
    // A system link game looks in the offline players, any other in those logged on. A null list
    // is allowed for and simply adds no permission.
    const FcArray<qsOnlinePlayerInfo>* players =
        p_gui->system_link ? online->GetOfflinePlayers() : online->GetLoggedOnPlayers();
    for (u32 i = 0; players != nullptr && i < players->count; ++i) {
        if (static_cast<s32>((*players)[i].port) != accept_port) {
            continue;
        }
        // A guest on the pressing port is refused even when the silent sign-in had already allowed
        // it.
        if ((*players)[i].guest != 0) {
            return false;
        }
        allowed = true;
    }
    if (!allowed) {
        return false;
    }
    // Owner port and player are set before the menu is built, so that it belongs to the one who
    // asked for it.
    state->owner_port = static_cast<u8>(accept_port >= 0 ? accept_port : 0);
    state->owner_player = accept_player_id;
    BuildOptionsMenu(*state, *client, true, p_gui->race_settings.online != 0);
    p_gui->menu_open = true;
    return true;
}

bool qcLobbyScreen::OnSwitchAI()
{
    if (menu == nullptr || p_gui == nullptr) {
        return false;
    }
    const u32 count = menu->GetCount();
    if (count == 0) {
        return false;
    }
    // Counted from the newest: with the friends entry the AI entry is the
    // second newest.
    qsTapeMenuEntry* entry = menu->RingEntryFromNewest(count == 4 ? 1 : 0);
    qsRaceSettings& race = p_gui->race_settings;
    // The flag and the race setting change together; OnEnter writes the setting from the flag
    // again on the next visit.
    ai_enabled = !ai_enabled;
    race.fill_with_ai = ai_enabled ? 1 : 0;
    // Set to 8 on every switch, whichever way it goes.
    race.wanted_players = 8;
    const FcUnicodeString sub = FcUnicodeString::FromString(Localised(ai_enabled ? "lobby_ai_sub_off" : "lobby_ai_sub_on"));
    if (entry != nullptr) {
        entry->sub_title = sub;
        entry->icon = ai_enabled ? kAIOnPicture : kAIOffPicture;
    }
    // The tape shows its own copy of the caption, so changing the entry alone would leave the old
    // text until the tape next moved.
    menu->sub_text = sub;
    return false;
}
