#include "screens/race/qcRaceSetupLink.h"

#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qsLocalPlayer.h"
#include "screens/base/qcClientWiring.h"
#include "screens/base/qcScreenBase.h"
#include "gui/qcDisplayMaps.h"
#include "server/race/qcServer.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiSoundDevice.h"

#include <cstdio>

namespace {

qcRaceSetupLink* s_link = nullptr;

qcClient* Client()
{
    qcClientApp* app = qcScreenBase::GetClientApp();
    return app != nullptr ? app->GetClient() : nullptr;
}

qcServer* RaceServer()
{
    qcClientApp* app = qcScreenBase::GetClientApp();
    return app != nullptr ? app->GetRaceServer() : nullptr;
}

}  // namespace

qcRaceSetupLink& qcRaceSetupLink::Get()
{
    static qcRaceSetupLink game;
    return s_link != nullptr ? *s_link : game;
}

void qcRaceSetupLink::Set(qcRaceSetupLink* link)
{
    s_link = link;
}

u8 qcRaceSetupLink::PlayerOf(const qsLocalPlayer* record) const
{
    if (record == nullptr || record->player == nullptr) {
        return kNoPlayer;
    }
    return record->player->pid;
}

void qcRaceSetupLink::SetCharacter(u8 player, u32 character)
{
    qcClient* client = Client();
    if (client != nullptr && player != kNoPlayer && character < kCharacters) {
        client->SetLocalPlayerCharacter(player, character);
    }
}

void qcRaceSetupLink::SetAutoGears(u8 player, bool autoGears)
{
    qcClient* client = Client();
    if (client != nullptr && player != kNoPlayer) {
        client->SetLocalPlayerAutoGears(player, autoGears);
    }
}

bool qcRaceSetupLink::HasRaceServer() const
{
    return RaceServer() != nullptr;
}

void qcRaceSetupLink::SetLobbyTrack(u32 track, u32 value)
{
    if (qcServer* server = RaceServer()) {
        server->SetLobbyTrack(track, value);
    }
}

void qcRaceSetupLink::SetAISkill(float skill)
{
    if (qcServer* server = RaceServer()) {
        server->SetAISkill(skill);
    }
}

bool qcRaceSetupLink::StartRace(qcGUI& gui, const qsRaceSettings& settings)
{
    qcClientApp* app = qcScreenBase::GetClientApp();
    qcClient* client = Client();
    if (app == nullptr || client == nullptr) {
        return false;
    }
    if (app->IsFrontEndActive()) {
        FcMusicPlayer::Get().StopAll();
        if (FiSoundDevice* sound = GetSoundDevice()) {
            sound->StopAllSounds();
        }
        if (gui.video_queue != nullptr) {
            gui.video_queue->Stop();
        }
        if (qcGUIMediaManager* media = GetGUIMediaManager()) {
            media->SwitchResources(app, qcGUIMediaManager::kRace);
        }
        app->LeaveFrontEnd();
    }
    qcClientWiring::HandLocalPlayersToAI();
    client->StartEvent(settings);
    if (client->state != qiClientConnection::kStateLobby) {
        return true;
    }
    // The track did not load: the session stayed in the lobby, and the
    // front end comes back as the race left it.
    client->restart_event = false;
    if (!app->IsFrontEndActive()) {
        if (qcGUIMediaManager* media = GetGUIMediaManager()) {
            media->SwitchResources(app, qcGUIMediaManager::kFrontEnd);
        }
        app->front_end = true;
        FcMusicPlayer::Get().Play(0, "gui_music", "audio/gui");
    }
    return false;
}

qsRaceResult qcRaceSetupLink::PlayerResult(u32 player) const
{
    const qcClient* client = Client();
    if (client == nullptr || player >= qcClient::kPlayerSlots) {
        return qsRaceResult();
    }
    return client->results[player];
}

namespace {

// A notice titled "race_not_started" whose line is the text of lineKey, a
// colon and the name, opened on the screen (dialog state 4).
void ShowRaceNotice(qiScreen& screen, const char* lineKey, const FcString& name)
{
    qcMessageWidget* box = screen.p_gui != nullptr ? qcMessageWidget::Create() : nullptr;
    if (box == nullptr) {
        return;
    }
    FcLocalisedStringRegistry& text = GetLocalisedStringRegistry();
    char line[512];
    std::snprintf(line, sizeof(line), "%s: %s", text.Lookup(FcString(lineKey)).GetChars(), name.GetChars());
    box->ShowNotice(text.Lookup(FcString("race_not_started")), FcString(line), text.Lookup(FcString("gui_continue")),
                    qcMessageWidget::kNoPicture, 0, 0, false);
    box->p_screen = &screen;
    screen.p_gui->SetMessageBox(box);
    screen.dialog_state = qcRaceSetupLink::kDialogNotice;
}

}  // namespace

void qcRaceSetupLink::ShowNotStartedNotice(qiScreen& screen, const FcString& track)
{
    const qsTrackDisplayInfo* info = qcDisplayMaps::FindTrack(track);
    ShowRaceNotice(screen, "race_track_not_loaded",
                   info != nullptr ? GetLocalisedStringRegistry().Lookup(info->name_key) : track);
}

void qcRaceSetupLink::ShowNoRaceNotice(qiScreen& screen, const FcString& eventName)
{
    ShowRaceNotice(screen, "event_no_race", GetLocalisedStringRegistry().Lookup(eventName));
}
