#pragma once

class qiClientOnlineManager;

// What the launch options ask of the online service manager until the
// logon and online menu screens exist: sign the named accounts in at start,
// host a session or search for sessions once they are signed in.
class qcOnlineLaunchStandIn {
public:
    // After the manager started.
    void Start(qiClientOnlineManager& manager);
    // Once a frame, after the manager's update.
    void Update(qiClientOnlineManager& manager);

private:
    void UpdateSearch(qiClientOnlineManager& manager, bool trace);

    bool m_hosted = false;
    bool m_searched = false;
    bool m_searching = false;
    bool m_signedIn = false;
};
