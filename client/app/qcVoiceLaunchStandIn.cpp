/*
 * Runs the voice set-up once for each stay in a system-link session, and again when the number of
 * local players changes. Update is called every frame and compares the session with what m_done
 * and m_localPlayers remember of the last set-up.
 */
#include "client/app/qcVoiceLaunchStandIn.h"

#include "client/session/qcClient.h"
#include "platform/settings/PlatformSettings.h"
#include "server/race/qiClientOnlineManager.h"

#include <cstdio>

void qcVoiceLaunchStandIn::Update(qiClientOnlineManager& manager, qcClient* client)
{
    // Read on the first call and kept for the whole process, so a later change of the setting has
    // no effect.
    static const bool wanted = platform::PlatformSettings::Instance().Get("voice-system-link", "") == "1";
    if (!wanted || client == nullptr) {
        return;
    }
    // In a session: connected (the lobby or later) and not a local game.
    const bool inSession = client->server != nullptr && client->state >= qiClientConnection::kStateLobby &&
                           client->state != qiClientConnection::kStateSavedReplay && client->connections.count > 0;
    if (!inSession) {
        // Leaving the session forgets the set-up, so the next session gets its own.
        m_done = false;
        return;
    }
    // Run again when a local player joins after the first set-up.
    if (m_done && client->local_player_count == m_localPlayers) {
        return;
    }
    m_done = true;
    m_localPlayers = client->local_player_count;
    manager.ResetVoice(true);
    // Every local slot is offered, not only the first local_player_count.
    for (unsigned i = 0; i < qcClient::kLocalSlots; ++i) {
        manager.AddOfflinePlayer(i);
    }
    manager.ResetVoice(false);
    unsigned consoles = 0;
    for (u8 connection : client->connections) {
        if (connection != client->own_connection) {
            manager.RegisterTalkers(connection);
            ++consoles;
        }
    }
    std::fprintf(stderr, "voice: system-link set-up, %s, %u other console(s)\n",
                 manager.IsVoiceActive() ? "on" : "off", consoles);
}
