#pragma once

// The online lists' tests: a console signed in with the scripted online
// library (Ada on controller port 0 with her guest on port 1), her friends,
// a player of another console and the players met, with scripted pads.
#include "HudTestSupport.h"
#include "InRaceMenusTestSupport.h"
#include "QuietServerConnection.h"
#include "ScriptedPadsSupport.h"

#include "client/menus/qcInRaceMenus.h"
#include "client/menus/qsInGameMenuState.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "gui/qcGUI.h"
#include "gui/qcOverlayMenu.h"
#include "gui/qsGameFonts.h"
#include "online/qcClientOnlineManagerXbox.h"
#include "platform/input/ScriptedPadCalls.h"
#include "platform/online/OnlineCodes.h"
#include "platform/online/ScriptedLibrary.h"
#include "server/race/qiPlayer.h"
#include "services/device/TcDeviceHolder.h"
#include "services/input/FiInputDevice.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr u64 kAda = 11;
constexpr u64 kAdaGuest = 12;
constexpr u64 kEve = 21;
constexpr u64 kMax = 22;
constexpr u64 kRemy = 31;
constexpr u64 kGone = 41;
// Race players: Ada 4 and her guest 6 on this console, Remy 5 on console 3.
constexpr u8 kAdaPlayer = 4;
constexpr u8 kGuestPlayer = 6;
constexpr u8 kRemyPlayer = 5;
constexpr u8 kRemyConsole = 3;

// The manager over the scripted library; voice and the friend in this
// console's session are the test's to say.
class tcOverlayOnline : public qcClientOnlineManagerXbox {
public:
    bool IsVoiceActive() const override { return voice; }
    bool IsCurrentSessionOf(const qsOnlinePlayerInfo* entry) override
    {
        return entry != nullptr && current != 0 && entry->user_id == current;
    }

    bool IsLocalTalking(u8 port) override { return port == talking_port; }
    bool IsTalkerAudible(u8 console, u8 remotePort, u8 localPort) override
    {
        return console == talking_console && remotePort == 0;
    }

    bool voice = false;
    u64 current = 0;
    u8 talking_port = 0xFF;
    u8 talking_console = 0xFF;
};

class tcOverlayApp : public tcApp {
public:
    bool HostsRaceServer() const override { return hosts; }
    bool hosts = true;
};

class tcRemovingServer : public tQuietServerConnection {
public:
    void RemovePlayer(u8 player) override { removed.push_back(player); }
    std::vector<u8> removed;
};

inline bool s_overlayInSession = true;
inline bool s_overlaySystemLink = false;

inline platform::online::FriendRecord FriendRecord(u64 id, const char* name, u32 state, u32 title = 0x4D530064)
{
    platform::online::FriendRecord record;
    record.user_id = id;
    std::strncpy(record.name, name, sizeof(record.name) - 1);
    record.state = state;
    record.title_id = title;
    record.session_id[7] = static_cast<u8>(id);
    return record;
}

// The console's online service: the manager over the scripted library
// with Ada's account and her two friends, Eve and Max.
class tcSignedInConsole {
protected:
    tcSignedInConsole()
    {
        auto library = std::make_unique<platform::online::ScriptedLibrary>();
        lib = library.get();
        lib->accounts = {Account("Ada", kAda)};
        lib->friends[0] = {FriendRecord(kEve, "Eve", 0), FriendRecord(kMax, "Max", 0)};
        online.SetLibrary(std::move(library));
        online.Startup();
    }
    static platform::online::AccountRecord Account(const char* name, u64 id)
    {
        platform::online::AccountRecord record;
        record.user_id = id;
        std::strncpy(record.name, name, sizeof(record.name) - 1);
        return record;
    }
    static qsOnlinePlayerInfo Entry(const char* name, u32 port, u32 guest)
    {
        qsOnlinePlayerInfo entry;
        entry.name = FcString(name);
        entry.port = port;
        entry.guest = guest;
        return entry;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            online.Update(1.0f / 60.0f);
        }
    }
    // Ada and her guest sign in; the friends arrive.
    void SignIn()
    {
        FcArray<qsOnlinePlayerInfo> entries;
        entries.Add(Entry("Ada", 0, 0));
        entries.Add(Entry("Ada", 1, 1));
        lib->QueueTask("signin", {0, platform::online::kConnected});
        lib->QueueTask("enum", {platform::online::kResultsReady, 0});
        ASSERT_TRUE(online.Logon(entries));
        Frames(3);
        ASSERT_TRUE(online.IsLoggedOn());
    }
    // The automatic sign-in of the account on port 0 instead.
    void SignInSilently()
    {
        lib->QueueTask("silent", {0, platform::online::kConnected});
        lib->QueueTask("enum", {platform::online::kResultsReady, 0});
        ASSERT_TRUE(online.BeginSilentSignIn());
        Frames(3);
        ASSERT_TRUE(online.IsSilentlySignedIn());
    }
    // The friend's state as the next enumeration reports it.
    void SetFriendState(u32 index, u32 state)
    {
        auto& port = online.friends.ports[0];
        ASSERT_LT(index, port.count);
        port.buffer[index].state = state;
        port.changed = true;
    }

    tcOverlayOnline online;
    platform::online::ScriptedLibrary* lib = nullptr;
};

// A player of the session, of this console (seated for a local slot on its
// controller port) or of another.
inline void SeatOverlayPlayer(qcClient& client, u8 owner, u8 local, u8 player, u32 port, const char* name, u64 id)
{
    qsPlayerInfo info;
    info.name = name;
    std::memcpy(info.online_id, &id, sizeof id);
    const bool own = owner == client.own_connection;
    if (own) {
        ASSERT_TRUE(client.AddLocalPlayer(true, local, port, name, info.online_id, 1));
    }
    client.PlayerAdded(owner, local, player, port, info, 0, qiPlayer::kStateLobby);
    ASSERT_NE(client.GetPlayer(player), nullptr);
    if (own) {
        client.local_players[local].kind = qsLocalPlayer::kJoined;
    }
}

// Ada, her guest and Remy in the session; Gone met earlier, Eve last.
inline void SeatOverlayPlayers(qcClient& client)
{
    client.players_met.Add(kGone, FcString("Gone"));
    SeatOverlayPlayer(client, client.own_connection, 0, kAdaPlayer, 0, "Ada", kAda);
    SeatOverlayPlayer(client, client.own_connection, 1, kGuestPlayer, 1, "Ada (1)", kAdaGuest);
    SeatOverlayPlayer(client, kRemyConsole, 0, kRemyPlayer, 0, "Remy", kRemy);
    client.players_met.Add(kEve, FcString("Eve"));
}

class OverlayMenusTest : public ::testing::Test, protected tcScriptedPadsBase, protected tcSignedInConsole {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlugPads());
        s_overlayInSession = true;
        s_overlaySystemLink = false;
        m_savedInSession = qsInGameMenuState::s_inSession;
        qsInGameMenuState::s_inSession = [] { return s_overlayInSession; };
        qiClientOnlineManager::SetSystemLinkQuery([](const qcClient*) { return s_overlaySystemLink; });
        SetClientOnlineManager(&online);

        m_gui = qcGUI::Create();
        m_gui->race_settings.online = 1;
        app.gui = m_gui;
        app.front_end = true;
        client = StartMenuClient(&server, &app);
        ASSERT_NE(client->local_players[1].controller, nullptr);
    }
    void TearDown() override
    {
        qsInGameMenuState::s_inSession = m_savedInSession;
        qiClientOnlineManager::SetSystemLinkQuery(nullptr);
        client->server = nullptr;
        client->Stop();
        client->Destroy();
        SetClientOnlineManager(nullptr);
        m_gui->Destroy();
        UnplugPads();
    }

    void SeatPlayers() { SeatOverlayPlayers(*client); }
    // The options menu of the player on the port, as the lobby opens it.
    void OpenOptions(u8 port, u8 player)
    {
        State().owner_port = port;
        State().owner_player = player;
        BuildOptionsMenu(State(), *client, true, true);
    }
    // Only that local player presses the button (none: local 4).
    void Press(u8 local, FsInputControlState qcYoke::*button)
    {
        for (qsLocalPlayer& slot : client->local_players) {
            slot.yoke.Reset();
        }
        if (local < qcClient::kLocalSlots && button != nullptr) {
            client->local_players[local].yoke.*button = PressedControl();
        }
    }
    // One frame of the menu state with that press.
    void Step(u8 local = 4, FsInputControlState qcYoke::*button = nullptr)
    {
        Press(local, button);
        State().Update(*client, 1.0f / 60.0f);
        Frames(1);
    }
    // Selects the list's item with that id and presses A as the owner.
    void Choose(s32 id)
    {
        qcOverlayMenu* menu = State().state == qsInGameMenuState::kConfirm ? State().confirm_menu : State().list_menu;
        ASSERT_NE(menu, nullptr);
        const s32 at = menu->IndexOfItem(id);
        ASSERT_GE(at, 0) << id;
        menu->selected = static_cast<u32>(at);
        Step(State().owner_index, &qcYoke::menu_a);
    }
    // Chooses the item, then confirms it.
    void Confirm(s32 id)
    {
        Choose(id);
        ASSERT_EQ(State().state, qsInGameMenuState::kConfirm);
        Choose(2);
    }
    // Points the players-met selector at the player.
    void SelectMet(u64 id)
    {
        qcOverlayMenu* menu = State().list_menu;
        ASSERT_NE(menu, nullptr);
        const s32 at = client->players_met.PositionOf(id);
        ASSERT_GE(at, 0);
        menu->SetItemValue(at, 0);
        RebuildPlayerActions(State(), *client, State().ServicePort(), *menu);
    }
    qsInGameMenuState& State() { return *client->menus->menu_state; }

    tcOverlayApp app;
    qcGUI* m_gui = nullptr;
    tcRemovingServer server;
    qcClient* client = nullptr;
    bool (*m_savedInSession)() = nullptr;
};

}  // namespace
