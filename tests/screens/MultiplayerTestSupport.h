#pragma once

// What the multiplayer screens' tests share: a client session over a race
// server that answers at once (seats or refuses each offered player, as a
// session of eight places would), controllers from scripted pads, and an
// online service whose answers the test sets.
#include "client/app/qcClientApp.h"
#include "client/input/qcInput.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "platform/net/EthernetLink.h"
#include "screens/base/qcScreenBase.h"
#include "screens/base/qsScreenHandOver.h"
#include "server/race/qiServerConnection.h"
#include "tests/screens/FrontEndTestSupport.h"
#include "tests/screens/RaceScreenTestSupport.h"
#include "tests/screens/tsScriptedPadSet.h"

#include <memory>
#include <string>
#include <vector>

// A race server that answers every request to the client at once.
class tsAnsweringServer : public qiServerConnection {
public:
    struct sCall {
        std::string what;
        u32 a = 0;
        s32 b = 0;
        bool operator==(const sCall&) const = default;
    };
    FiObject* Clone() const override { return nullptr; }
    void ConnectClient(u8, qiClientConnection*) override {}
    void AddPlayer(u8 connection, u8 localPlayer, u32 port, const qsPlayerInfo& info) override
    {
        calls.push_back({"add", localPlayer, static_cast<s32>(port)});
        if (client == nullptr) {
            return;
        }
        u8 free = 0;
        while (free < qcClient::kPlayerSlots && client->GetPlayer(free) != nullptr) {
            ++free;
        }
        if (refuse || free == qcClient::kPlayerSlots) {
            client->PlayerRejected(localPlayer);
            return;
        }
        client->PlayerAdded(connection, localPlayer, free, port, info, 0, 1);
    }
    void RemovePlayer(u8 player) override
    {
        calls.push_back({"remove", player, 0});
        if (client != nullptr) {
            client->PlayerRemoved(player, 0.0f);
        }
    }
    void SetPlayerInfo(u8 player, const qsPlayerInfo& info) override
    {
        calls.push_back({info.auto_gears ? "info auto" : "info manual", player, static_cast<s32>(info.character)});
        if (client != nullptr) {
            client->PlayerInfoChanged(player, info);
        }
    }
    void SetPlayerState(u8 player, s32 state) override
    {
        calls.push_back({"state", player, state});
        if (client != nullptr) {
            client->PlayerStateChanged(player, static_cast<u32>(state));
        }
    }
    void RespawnPlayerSegmentsAway(u8, s32) override {}
    void RespawnPlayerAtSegment(u8, u32) override {}
    void TrackLoaded(u8) override {}
    void ReadyToStart(u8) override {}
    void EndRace(u8) override {}
    void LeaveRace(u8) override {}
    void RespawnPlayer(u8) override {}
    void TogglePause(u8) override {}
    void RetirePlayer(u8) override {}
    void AbortRace(u8) override {}
    void SendInputs(const FcArray<qsPlayerInput>&, float) override {}
    void SendVoiceData(u8, const qsVoicePacketList&) override {}
    void SendVoiceMute(u8, u8, u8, u8, bool) override {}
    void SendCommunicatorState(u8, u8, bool) override {}

    u32 Count(const std::string& what) const
    {
        u32 n = 0;
        for (const sCall& call : calls) {
            n += call.what == what ? 1 : 0;
        }
        return n;
    }

    qcClient* client = nullptr;
    bool refuse = false;
    std::vector<sCall> calls;
};

// The online service of a multiplayer test: signed-in players, the offline
// list, voice answers and what the screens asked.
class tsMultiplayerOnline : public tsOnlineManager {
public:
    bool IsLoggedOn() const override { return logged_on; }
    const FcArray<qsOnlinePlayerInfo>* GetLoggedOnPlayers() const override { return &players; }
    const FcArray<qsOnlinePlayerInfo>* GetOfflinePlayers() const override { return &offline; }
    bool IsSessionRegistered() const override { return registered; }
    bool UnregisterSession() override
    {
        ++unregisters;
        registered = false;
        return true;
    }
    void SetClient(qcClient* c) override { client = c; }
    void ResetVoice(bool full) override { voice_resets.push_back(full); }
    void AddOfflinePlayer(u32 local) override { offline_added.push_back(local); }
    void RegisterTalkers(u8 console) override { talkers.push_back(console); }
    bool IsVoiceActive() const override { return voice_active; }
    bool IsPlayerMuted(u8, const u64* id) override { return id != nullptr && *id == muted; }
    bool IsLocalTalking(u8 port) override { return port == talking_port; }
    bool IsTalkerAudible(u8 console, u8, u8) override { return console == audible_console; }
    bool StartFriendUpdates(u8 port) override
    {
        friend_updates.push_back(port);
        return true;
    }

    bool logged_on = false;
    bool registered = false;
    bool voice_active = false;
    u64 muted = ~0ull;
    u32 talking_port = 99;
    u32 audible_console = 99;
    FcArray<qsOnlinePlayerInfo> players;
    FcArray<qsOnlinePlayerInfo> offline;
    qcClient* client = nullptr;
    u32 unregisters = 0;
    std::vector<bool> voice_resets;
    std::vector<u32> offline_added;
    std::vector<u32> talkers;
    std::vector<u32> friend_updates;
};

// A client application whose client plays against tsAnsweringServer, four
// scripted pads read into its local slots and the online service above
// installed, around a test's GUI; all put back when it goes.
class tsMultiplayerWorld {
public:
    tsMultiplayerWorld(qcGUI* gui, tsAnsweringServer& server, tsMultiplayerOnline& online) : m_gui(gui)
    {
        qsScreenHandOver::Reset();
        app = qcClientApp::Create();
        app->gui = gui;
        app->client = qcClient::Create();
        client = app->client;
        client->app = app;
        client->server = &server;
        client->local_server = true;
        // Connected to the race server, in the front end.
        client->state = qiClientConnection::kStateLobby;
        server.client = client;
        qcScreenBase::SetClientApp(app);
        gui->SetInputRecords(client->local_players);
        m_savedOnline = GetClientOnlineManager();
        SetClientOnlineManager(&online);
        platform::SetEthernetLinkOverride(platform::LinkOverride::Up);
    }
    ~tsMultiplayerWorld()
    {
        platform::SetEthernetLinkOverride(platform::LinkOverride::None);
        SetClientOnlineManager(m_savedOnline);
        qcScreenBase::SetClientApp(nullptr);
        for (qsLocalPlayer& local : client->local_players) {
            local.controller = nullptr;
        }
        client->server = nullptr;
        // Stop frees the session's players.
        client->Stop();
        client->Destroy();
        app->client = nullptr;
        app->gui = nullptr;
        app->Destroy();
        m_gui->SetInputRecords(nullptr);
        m_pads.Close();
        qsScreenHandOver::Reset();
    }
    tsMultiplayerWorld(const tsMultiplayerWorld&) = delete;
    tsMultiplayerWorld& operator=(const tsMultiplayerWorld&) = delete;

    // Pads plugged in as the script says; Pads() reads them into the
    // client's four local slots.
    void UsePads(const char* script)
    {
        std::string error;
        ASSERT_TRUE(m_pads.Open(script, error)) << error;
        Pads();
    }
    void Pads()
    {
        qcInput* set = m_pads.Controllers();
        if (set == nullptr) {
            return;
        }
        m_pads.Poll();
        for (u32 i = 0; i < 4; ++i) {
            qsLocalPlayer& local = client->local_players[i];
            // As the client does: a pulled pad's controller leaves its slot.
            qiInputController* controller = i < set->controllers.count ? set->controllers[i] : nullptr;
            local.controller = controller != nullptr && set->IsDeviceConnected(controller) ? controller : nullptr;
            if (local.controller != nullptr && local.kind == qsLocalPlayer::kFree) {
                local.kind = qsLocalPlayer::kControllerBound;
            }
        }
    }

    qcClientApp* app = nullptr;
    qcClient* client = nullptr;

private:
    qcGUI* m_gui;
    tsScriptedPadSet m_pads;
    qiClientOnlineManager* m_savedOnline = nullptr;
};

// The race set-up world of RaceScreenTest with the multiplayer world above.
class MultiplayerTest : public RaceScreenTest {
protected:
    void SetUp() override
    {
        RaceScreenTest::SetUp();
        m_world = std::make_unique<tsMultiplayerWorld>(gui, server, online);
        app = m_world->app;
        client = m_world->client;
    }
    void TearDown() override
    {
        m_world.reset();
        RaceScreenTest::TearDown();
    }
    void UsePads(const char* script) { m_world->UsePads(script); }
    void Pads() { m_world->Pads(); }
    // Pads read, then the GUI's frame.
    void Step(float dt = 1.0f / 60.0f)
    {
        Pads();
        gui->Update(dt);
    }
    void History(const std::vector<u32>& screens)
    {
        gui->history.count = 0;
        for (const u32 s : screens) {
            gui->history.Add(s);
        }
    }
    std::vector<u32> HistoryNow() const { return {gui->history.begin(), gui->history.end()}; }

    std::unique_ptr<tsMultiplayerWorld> m_world;
    qcClientApp* app = nullptr;
    qcClient* client = nullptr;
    tsAnsweringServer server;
    tsMultiplayerOnline online;
};
