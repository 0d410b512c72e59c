/*
 * Gives the front end's screens their shared operations: finding the client application, dropping
 * local players the race server turned away, filling tape menus and reading an entry's key back,
 * writing save dates, and quieting the menus before a race. The methods that need the client start
 * from GetClientApp, where an application set through the shared static takes precedence over the
 * running one.
 */
#include "screens/base/qcScreenBase.h"

#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "core/time/FsFileTime.h"
#include "gui/GameRegion.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIVideoQueue.h"
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiSoundDevice.h"
#include "server/race/qiServerConnection.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <cstdio>

FC_DEFINE_ABSTRACT_CLASS(qcScreenBase, qiScreen, GetGameModule) {}

qcClientApp* qcScreenBase::s_app = nullptr;

qcClientApp* qcScreenBase::GetClientApp()
{
    return s_app != nullptr ? s_app : qcClientApp::GetRunning();
}

void qcScreenBase::RemoveRefusedPlayers()
{
    qcClientApp* app = GetClientApp();
    qcClient* client = app != nullptr ? app->GetClient() : nullptr;
    if (client == nullptr || client->server == nullptr) {
        return;
    }
    // The player's pid must still lead back to this same object. Without that test the server
    // could be asked to remove whoever holds the number now.
    for (const qsLocalPlayer& local : client->local_players) {
        const qcClientPlayer* player = local.player;
        if (player != nullptr && player->state == qiPlayer::kStateLobby && client->GetPlayer(player->pid) == player) {
            client->server->RemovePlayer(static_cast<u8>(player->pid));
        }
    }
}

void qcScreenBase::AddTapeMenuItem(qcTapeMenuWidget& tape, u32 picture, qiMenuAction* handler, const char* title,
                                   const char* subTitle, const char* third, const char* film, u32 state)
{
    auto wide = [](const char* text) { return FcUnicodeString::FromString(FcString(text != nullptr ? text : "")); };
    tape.AddIconEntry(picture, handler, wide(title), wide(subTitle), wide(third),
                      FcString(film != nullptr ? film : ""), state);
}

FcString qcScreenBase::TapeEntryKeyText(const qsTapeMenuEntry& entry)
{
    constexpr u32 kMost = 1024;
    char text[kMost + 1];
    const u16* wide = entry.tag.GetChars();
    u32 n = 0;
    // Only the low byte of each wide character survives, so a key has to stay within Latin-1 to
    // come back unchanged. Stopping at 1024 leaves the last element for the terminator.
    for (; n < kMost && n < entry.tag.GetLength(); ++n) {
        text[n] = static_cast<char>(wide[n] & 0xFF);
    }
    text[n] = 0;
    return FcString(text);
}

FcString qcScreenBase::FormatSaveDate(const FsFileTime& time, bool withTime, u32 region)
{
    // A stored year 7 becomes 2007 while 2015 stays. With the time, 3 February of year 7 at 9:05
    // reads "3/2/2007 09:05" in the rest of the world and "2/3/2007 09:05" elsewhere.
    const u32 year = time.year < 100 ? time.year + 2000u : time.year;
    char text[64];
    if (region == kRegionRestOfWorld) {
        std::snprintf(text, sizeof(text), "%d/%d/%u", time.day, time.month, year);
    } else {
        std::snprintf(text, sizeof(text), "%d/%d/%u", time.month, time.day, year);
    }
    FcString out(text);
    if (withTime) {
        std::snprintf(text, sizeof(text), " %02d:%02d", time.hour, time.minute);
        out += text;
    }
    return out;
}

void qcScreenBase::LeaveFrontEndForRace(qcGUI* gui)
{
    qcClientApp* app = GetClientApp();
    if (app == nullptr || !app->front_end) {
        return;
    }
    FcMusicPlayer::Get().StopAll();
    if (FiSoundDevice* sound = GetSoundDevice()) {
        sound->StopAllSounds();
    }
    // A null gui skips just the film; the media switch and the leaving still follow.
    if (gui != nullptr && gui->video_queue != nullptr) {
        gui->video_queue->Stop();
    }
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        media->SwitchResources(app, qcGUIMediaManager::kRace);
    }
    app->LeaveFrontEnd();
}
