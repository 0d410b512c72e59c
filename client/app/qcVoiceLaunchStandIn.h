#pragma once

class qcClient;
class qiClientOnlineManager;

// Until the multiplayer screens do it, the launch option --voice-system-link
// runs their voice set-up once a console is in a system-link session: the
// local players as offline players, voice started, the other consoles'
// talkers registered (later consoles register as they join).
class qcVoiceLaunchStandIn {
public:
    // Once a frame, after the manager's update.
    void Update(qiClientOnlineManager& manager, qcClient* client);

private:
    bool m_done = false;
    unsigned m_localPlayers = 0;
};
