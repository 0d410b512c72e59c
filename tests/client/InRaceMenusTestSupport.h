#pragma once

// What the in-race menus' tests stand the session on.
#include "client/session/qiClientApplication.h"
#include "graphics/interfaces/qsDisplayMode.h"
#include "server/race/qiClientOnlineManager.h"

#include <vector>

class qcClient;
class qcGUI;

namespace {

// The application as the session sees it: a GUI, the front-end flag and a
// 640 x 480 display with a 90 % title-safe area.
class tcApp : public qiClientApplication {
public:
    tcApp()
    {
        mode.width = 640;
        mode.height = 480;
        mode.safe_left = 32;
        mode.safe_right = 608;
        mode.safe_top = 24;
        mode.safe_bottom = 456;
    }
    qcGUI* GetGUI() const override { return gui; }
    bool IsFrontEndActive() const override { return front_end; }
    void LeaveFrontEnd() override {}
    const qsDisplayMode& GetDisplayMode() const override { return mode; }
    bool HasRemoteConsoles() const override { return false; }
    bool HostsRaceServer() const override { return true; }
    void RequestQuit() override { ++quits; }
    void OnLastRaceReplay(qcClient&) override {}
    void RequestReplaySave(qcRaceReplay* recording) override { replay_saves.push_back(recording); }

    qcGUI* gui = nullptr;
    bool front_end = false;
    qsDisplayMode mode;
    u32 quits = 0;
    // The recordings handed over to be saved, in order.
    std::vector<const qcRaceReplay*> replay_saves;
};

// A signed-in console: its players, notices, voice and statistics tasks.
class tcMenuOnline : public qiClientOnlineManager {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(float) override {}
    bool IsLoggedOn() const override { return logged_on; }
    bool UpdateSession(u32, u32, u32, u32, u32, u32) override { return true; }
    const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const override { return &players; }
    bool HasFriendRequestNotice(u8 port) override { return friend_request && port == 0; }
    bool IsVoiceActive() const override { return voice; }
    const FcArray<FcString>* GetVoiceMaskNames() const override { return &masks; }
    bool ReadStats(FcArray<qsLeaderboardRow>* rows) override
    {
        ++reads;
        return accept_read;
    }
    bool WriteStats(FcArray<qsLeaderboardRow>* rows) override
    {
        written = *rows;
        return accept_write;
    }
    bool GetStatsTaskState(u32, u32*) override { return task_done; }
    u32 TakeRefusedCall(u8 port) override
    {
        for (auto it = refused.begin(); it != refused.end(); ++it) {
            if (it->first == port) {
                const u32 call = it->second;
                refused.erase(it);
                return call;
            }
        }
        return 0;
    }

    bool logged_on = true;
    bool friend_request = false;
    bool voice = false;
    bool accept_read = true;
    bool accept_write = true;
    bool task_done = false;
    u32 reads = 0;
    FcArray<qsOnlinePlayerInfo> players;
    FcArray<FcString> masks;
    FcArray<qsLeaderboardRow> written;
    // The service's refusals still to be taken: port and call.
    std::vector<std::pair<u8, u32>> refused;
};

}  // namespace
