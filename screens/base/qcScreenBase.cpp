#include "screens/base/qcScreenBase.h"

#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "server/race/qiServerConnection.h"
#include "widgets/menus/qcTapeMenuWidget.h"

FC_DEFINE_ABSTRACT_CLASS(qcScreenBase, qiScreen, GetGameModule) {}

qcClientApp* qcScreenBase::s_app = nullptr;

void qcScreenBase::RemoveRefusedPlayers()
{
    qcClient* client = s_app != nullptr ? s_app->GetClient() : nullptr;
    if (client == nullptr || client->server == nullptr) {
        return;
    }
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
    for (; n < kMost && n < entry.tag.GetLength(); ++n) {
        text[n] = static_cast<char>(wide[n] & 0xFF);
    }
    text[n] = 0;
    return FcString(text);
}
