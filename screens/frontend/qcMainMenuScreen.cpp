/*
 * Runs the main menu, a tape whose entries are bound to static actions that each call one handler
 * of this screen. OnAccept notes the controller and port, then the tape runs the chosen action,
 * which prepares the GUI's race settings and game type and pushes the next screen. OnEnter first
 * returns the client to local play and the settings to their defaults, and some handlers rely on
 * those defaults. Unloading the profile and answering an invitation share the message box methods,
 * told apart by dialog_state and invitation_pending.
 */
#include "screens/frontend/qcMainMenuScreen.h"

#include "client/app/qcClientApp.h"
#include "client/app/qsClientLaunchOptions.h"
#include "client/session/qcClient.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIStorage.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qsLocalPlayer.h"
#include "platform/input/PadCalls.h"
#include "screens/base/ScreenInput.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/base/tcScreenAction.h"
#include "screens/progress/qcProgress.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <cstring>

FC_DEFINE_CLASS(qcMainMenuScreen, qcScreenBase, GetGameModule) {}

namespace {

// The tape is given plain pointers to these, so they are static and outlive any screen. They hold
// no screen themselves; it is passed in with each call.
tcScreenAction<qcMainMenuScreen, &qcMainMenuScreen::OnQuickRace> sQuickRace;
tcScreenAction<qcMainMenuScreen, &qcMainMenuScreen::OnChampionship> sChampionship;
tcScreenAction<qcMainMenuScreen, &qcMainMenuScreen::OnTimeTrial> sTimeTrial;
tcScreenAction<qcMainMenuScreen, &qcMainMenuScreen::OnMultiplayer> sMultiplayer;
tcScreenAction<qcMainMenuScreen, &qcMainMenuScreen::OnGallery> sGallery;
tcScreenAction<qcMainMenuScreen, &qcMainMenuScreen::OnOptions> sOptions;

struct sEntry {
    const char* title;
    const char* sub_title;
    u32 picture;
    qiMenuAction* action;
};
// The entries go onto the tape in this order. Titles are string keys, handed over untranslated.
const sEntry kEntries[] = {
    {"gui_quick_race", "gui_quick_race_sub", 23, &sQuickRace},
    {"gui_championship", "gui_championship_sub", 24, &sChampionship},
    {"gui_time_trial", "gui_time_trial_sub", 25, &sTimeTrial},
    {"gui_multiplayer", "gui_multiplayer_sub", 26, &sMultiplayer},
    {"gui_gallery", "gui_gallery_sub", 27, &sGallery},
    {"gui_options", "gui_options_sub", 28, &sOptions},
};

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

} // namespace

qcMainMenuScreen::qcMainMenuScreen()
{
    tape = qcTapeMenuWidget::Create();
    title = qcTitleWidget::Create();
    if (tape != nullptr) {
        for (const sEntry& e : kEntries) {
            AddTapeMenuItem(*tape, e.picture, e.action, e.title, e.sub_title, "", "", qsTapeMenuEntry::kPlain);
        }
        tape->hint_accept = FcString("gui_select");
        tape->hint_back = FcString("gui_back");
        tape->hint_extra = FcString();
        tape->ScrollTo(0);
        // A widget the screen did not take still belongs to this constructor, so it is destroyed
        // and the pointer cleared. The methods that use tape therefore test it for null first.
        if (!AddWidget(tape)) {
            tape->Destroy();
            tape = nullptr;
        }
    }
    if (title != nullptr) {
        title->show_title = false;
        if (!AddWidget(title)) {
            title->Destroy();
            title = nullptr;
        }
    }
}

void qcMainMenuScreen::RefreshSignOutHint()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr || tape == nullptr) {
        return;
    }
    // This hint is set as finished text with its button marker, unlike the accept and back hints,
    // which are set as bare keys.
    tape->hint_extra = online->IsSilentlySignedIn() ? FcString("{y} ") + Localised("online_sign_out") : FcString();
}

void qcMainMenuScreen::Update(float dt, int state, float fade)
{
    // Asked again on every update, so that the hint follows a sign-in or sign-out that happens
    // while the menu is showing.
    RefreshSignOutHint();
    qiScreen::Update(dt, state, fade);
}

bool qcMainMenuScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    return tape != nullptr && tape->OnDirection(direction, controller, AcceptState(record));
}

int qcMainMenuScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    // Controller and port have to be stored before the tape is asked, because the chosen entry's
    // action runs inside that call and AddLocalPlayer reads both. A record without a port gives a
    // negative number, which becomes port 0.
    controller_index = controller;
    const s32 port = RecordPort(record);
    accept_port = port >= 0 ? static_cast<u8>(port) : 0;
    if (p_gui != nullptr) {
        p_gui->race_settings.online = 0;
        p_gui->system_link = false;
    }
    if (tape != nullptr && tape->OnAccept(controller, AcceptState(record))) {
        return 0;
    }
    return 1;
}

// Without a GUI or a box nothing changes, dialog_state included, so a later confirmation is not
// mistaken for an answer to this question.
void qcMainMenuScreen::OpenQuestion(const char* titleKey, const FcString& text, const char* first,
                                    const char* second, int state)
{
    if (p_gui == nullptr) {
        return;
    }
    qcMessageWidget* box = qcMessageWidget::Create();
    if (box == nullptr) {
        return;
    }
    box->ShowQuestion(Localised(titleKey), text, Localised(first), Localised(second), qcMessageWidget::kNoPicture, 0,
                      15, false);
    box->p_screen = this;
    p_gui->SetMessageBox(box);
    dialog_state = state;
}

bool qcMainMenuScreen::OnBack(int controller, qsLocalPlayer* record)
{
    // B does not leave by itself: the way back to the profile screen is taken in
    // OnMessageBoxConfirm, once the player agrees.
    OpenQuestion("are_you_sure", Localised("gui_unload_profile"), "gui_continue", "gui_cancel", kUnloadQuestion);
    return true;
}

void qcMainMenuScreen::OnEnter(qcGUIVideoQueue* videos)
{
    // One player again: the whole keyboard is one pad (its Space the
    // throttle).
    platform::GetPadCalls().ShareKeyboard(false);
    qcClientApp* app = GetClientApp();
    qiClientOnlineManager* online = GetClientOnlineManager();
    // Coming back from network play, the client is rebuilt for local mode. The session is
    // unregistered while the old client still exists, and the mode is changed between destroying
    // and creating so that CreateClient runs with the local mode in place. A client already in
    // local mode is kept.
    if (app != nullptr && (app->remote_server != nullptr || app->remote_clients != nullptr) &&
        app->network_mode != qcClientApp::kModeLocal) {
        if (online != nullptr && online->IsSessionRegistered()) {
            online->UnregisterSession();
        }
        app->DestroyClient();
        app->network_mode = qcClientApp::kModeLocal;
        app->CreateClient();
    }
    // Done after the rebuild, so that it works on the client that stays.
    RemoveRefusedPlayers();
    if (p_gui != nullptr) {
        qsRaceSettings& race = p_gui->race_settings;
        race.ai_skill = 0.8f;
        race.fill_with_ai = 0;
        race.time_trial = 0;
        race.online = 0;
        p_gui->system_link = false;
        race.name = FcString();
        // OnChampionship never writes this and depends on the 1 set here; quick race, time trial
        // and multiplayer clear it. In the same way quick race depends on time_trial being 0 from
        // here.
        race.championship = 1;
        race.challenge = 0;
        race.elimination = 0;
        race.hot_lap = 0;
    }
    if (videos != nullptr && videos->count <= 5) {
        videos->Enqueue(false, FcString("videos/Loop"), 1, 1);
    }
    // Cleared ahead of the early return below, so that a flag left from an earlier visit cannot
    // turn the answer to the unload question into an answer to an invitation.
    invitation_pending = false;
    if (online == nullptr) {
        return;
    }
    RefreshSignOutHint();
    if (online->HasAcceptedInvite()) {
        FcString titleName;
        qsOnlinePlayerInfo inviter;
        // The invitation is only read for the question's text. OnMessageBoxConfirm reads it again
        // with the same false, while a dismissal passes true.
        online->TakeInvitedUser(&titleName, &inviter, false);
        const FcString text = qcGUIStorage::SpliceMarkers(Localised("online_cross_title_msg"), '{', '}', titleName);
        OpenQuestion("online_cross_title", text, "online_accept_invite", "online_decline_invite",
                     kInvitationQuestion);
        invitation_pending = true;
    }
}

bool qcMainMenuScreen::OnButtonY(int controller, const FsInputControlState* record)
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    // Y acts only on a silent sign-in, the same condition under which the hint is shown. The hint
    // is emptied here at once instead of at the next update.
    if (online != nullptr && online->IsSilentlySignedIn()) {
        online->Logoff();
        if (tape != nullptr) {
            tape->hint_extra = FcString();
        }
        qcTitleWidget::SetSignInNotice(false);
    }
    return false;
}

bool qcMainMenuScreen::OnMessageBoxDismiss()
{
    // Any box other than the invitation, such as the unload question, is left to the base class.
    if (!invitation_pending) {
        return qiScreen::OnMessageBoxDismiss();
    }
    CloseMessageBox();
    invitation_pending = false;
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->TakeInvitedUser(nullptr, nullptr, true);
    }
    return true;
}

bool qcMainMenuScreen::OnMessageBoxConfirm()
{
    // Only the unload question goes back to the profile screen; an invitation takes the branch
    // after the box is closed.
    if (dialog_state == kUnloadQuestion && p_gui != nullptr) {
        p_gui->BackToScreen(qcGUI::kScreenProfile, false);
    }
    CloseMessageBox();
    if (invitation_pending) {
        invitation_pending = false;
        qiClientOnlineManager* online = GetClientOnlineManager();
        FcString name;
        qsOnlinePlayerInfo inviter;
        if (online != nullptr && online->TakeInvitedUser(&name, &inviter, false)) {
            qsSessionSearchRequest& search = qsScreenHandOver::sSearchRequest;
            // The request is replaced as a whole, so that nothing from an earlier search is
            // carried into the join.
            search = qsSessionSearchRequest();
            search.join_invitation = 1;
            search.auto_join = 1;
            // The inviting game's session id rides in the pass-code and
            // guest words of the record, low bytes first.
            static_assert(sizeof(search.session_id) == 8);
            std::memcpy(search.session_id, inviter.pass_code, 4);
            for (u32 i = 0; i < 4; ++i) {
                // A guest word of 0x11223344 fills bytes 4 to 7 with 44, 33, 22 and 11, whatever
                // the machine's byte order.
                search.session_id[4 + i] = static_cast<u8>(inviter.guest >> (8 * i));
            }
            // If the locked record has no port, sStartPort keeps the value it had.
            if (p_gui != nullptr && RecordPort(p_gui->locked_record) >= 0) {
                qsScreenHandOver::sStartPort = RecordPort(p_gui->locked_record);
            }
            if (p_gui != nullptr) {
                p_gui->PushScreen(qcGUI::kScreenOnlineLogon, false);
            }
        }
    }
    return true;
}

// Works from the controller and port that OnAccept stored, so it belongs in handlers the tape
// runs. The user id is looked up by port, while the name and the player itself go by controller.
// Without a client or GUI no player is added.
void qcMainMenuScreen::AddLocalPlayer()
{
    qcClientApp* app = GetClientApp();
    qcClient* client = app != nullptr ? app->GetClient() : nullptr;
    if (client == nullptr || p_gui == nullptr) {
        return;
    }
    const u64 id = qcProgress::GetOnlineUserIdForPort(accept_port);
    FcString name;
    p_gui->GetPlayerDisplayName(name, static_cast<u32>(controller_index), id);
    u8 idBytes[8];
    std::memcpy(idBytes, &id, sizeof(idBytes));
    client->AddLocalPlayer(true, static_cast<u8>(controller_index), 0, name, idBytes, 0);
}

bool qcMainMenuScreen::OnQuickRace()
{
    qcClientApp* app = GetClientApp();
    // A client still tied to a remote server is restarted first; AddLocalPlayer fetches the client
    // afresh afterwards, so the player joins the new one.
    if (app != nullptr && app->remote_server != nullptr) {
        app->RestartClient();
    }
    if (p_gui == nullptr) {
        return true;
    }
    qsRaceSettings& race = p_gui->race_settings;
    race.race_length = 0;
    race.lap_count = 0;
    race.wanted_players = 8;
    race.ai_skill = 0.8f;
    race.fill_with_ai = 1;
    race.challenge = race.elimination = race.hot_lap = race.championship = 0;
    p_gui->PushScreen(kSinglePlayerSelect, false);
    AddLocalPlayer();
    p_gui->game_type = kQuickRace;
    return true;
}

bool qcMainMenuScreen::OnChampionship()
{
    if (p_gui == nullptr) {
        return true;
    }
    // Race length and lap count are not written here and keep whatever they held, unlike in the
    // other race handlers.
    qsRaceSettings& race = p_gui->race_settings;
    race.wanted_players = 8;
    race.ai_skill = 0.8f;
    race.fill_with_ai = 1;
    race.time_trial = 0;
    AddLocalPlayer();
    p_gui->PushScreen(kSinglePlayerSelect, false);
    p_gui->game_type = kChampionship;
    return true;
}

bool qcMainMenuScreen::OnTimeTrial()
{
    qcClientApp* app = GetClientApp();
    if (app != nullptr && app->remote_server != nullptr) {
        app->RestartClient();
    }
    if (p_gui == nullptr) {
        return true;
    }
    qsRaceSettings& race = p_gui->race_settings;
    race.race_length = 0;
    race.lap_count = 255;
    // One player is wanted and fill_with_ai is not touched: it is still 0 from OnEnter, so no AI
    // is asked for.
    race.wanted_players = 1;
    race.challenge = race.elimination = race.hot_lap = race.championship = 0;
    race.time_trial = 1;
    p_gui->PushScreen(kSinglePlayerSelect, false);
    AddLocalPlayer();
    p_gui->game_type = kTimeTrial;
    return true;
}

bool qcMainMenuScreen::OnMultiplayer()
{
    if (p_gui == nullptr) {
        return true;
    }
    qsRaceSettings& race = p_gui->race_settings;
    race.race_length = 0;
    race.lap_count = 2;
    // OnEnter emptied the name, so the first track of the table is filled in as a starting choice.
    race.name = FcString(qcProgress::TrackIdTable[0]);
    race.wanted_players = 8;
    race.challenge = race.elimination = race.hot_lap = race.championship = 0;
    // This launch option passes over the multiplayer menu, goes straight to the split select
    // screen and lowers the wanted players from 8 to 2. On neither path is a local player added
    // here, as the single-player handlers do.
    if (qsClientLaunchOptions::Get().two_player_select) {
        // Two players on this console, each in a half of the screen.
        race.wanted_players = 2;
        race.online = 0;
        p_gui->system_link = false;
        p_gui->PushScreen(qcGUI::kScreenMultiplayerSelectSplit, false);
        p_gui->game_type = kMultiplayer;
        return true;
    }
    p_gui->PushScreen(qcGUI::kScreenMultiplayer, false);
    p_gui->game_type = kMultiplayer;
    return true;
}

bool qcMainMenuScreen::OnGallery()
{
    // The gallery and options handlers leave the race settings alone; they only set the game type
    // and push a screen.
    if (p_gui != nullptr) {
        p_gui->game_type = kGallery;
        p_gui->PushScreen(kGalleryScreen, false);
    }
    return true;
}

bool qcMainMenuScreen::OnOptions()
{
    if (p_gui != nullptr) {
        p_gui->PushScreen(kOptionsScreen, false);
        p_gui->game_type = kOptions;
    }
    return true;
}
