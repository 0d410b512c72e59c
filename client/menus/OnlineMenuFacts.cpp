/*
 * Answers questions about the session for the online lists, going from client to application to
 * GUI and treating a missing link as no GUI.
 */
#include "client/menus/OnlineMenuFacts.h"

#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qiClientApplication.h"
#include "gui/qcGUI.h"

qcGUI* GuiOfClient(const qcClient& client)
{
    return client.app != nullptr ? client.app->GetGUI() : nullptr;
}

bool IsSystemLinkGame(const qcClient& client)
{
    const qcGUI* gui = GuiOfClient(client);
    return gui != nullptr && gui->system_link;
}

bool IsOnlineGameOf(const qcClient& client)
{
    const qcGUI* gui = GuiOfClient(client);
    return gui != nullptr && gui->IsOnlineGame();
}

qcClientPlayer* FindRacePlayer(const qcClient& client, u64 userId)
{
    // The id test sits in the loop condition, so 0 skips the search and cannot match a player
    // whose own id value is 0.
    for (u32 i = 0; i < qcClient::kPlayerSlots && userId != 0; ++i) {
        qcClientPlayer* player = client.GetPlayer(i);
        if (player != nullptr && OnlineIdValue(player->profile.online_id) == userId) {
            return player;
        }
    }
    return nullptr;
}
