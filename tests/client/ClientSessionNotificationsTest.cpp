// The client session's own slots as the race server's notifications and the
// session's requests move them.
#include "ClientAppTestSupport.h"

#include "blades/qcBladeProxy.h"
#include "client/app/qcClientApp.h"
#include "client/replay/qcTimeTrial.h"
#include "client/session/qcClient.h"
#include "client/session/qcClientPlayer.h"
#include "gui/FrontEndTrackTable.h"
#include "gui/qcGUI.h"
#include "server/race/qcServer.h"
#include "server/race/qiServerConnection.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiSoundDevice.h"
#include "tests/support/RecordingSoundDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A server connection that writes down each request.
class tRequestLog final : public qiServerConnection {
public:
    FiObject* Clone() const override { return nullptr; }
    // Requests that the tests compare are written out as text with their arguments; the other
    // overrides do nothing. Nothing here answers the client, so a test has to call the client's
    // notification itself where a server would have replied. Changing the wording of a line breaks
    // the expected lists below.
    void ConnectClient(u8 c, qiClientConnection*) override { Log("ConnectClient " + std::to_string(c)); }
    void AddPlayer(u8 c, u8 local, u32 port, const qsPlayerInfo& info) override
    {
        Log("AddPlayer " + std::to_string(c) + " " + std::to_string(local) + " " + std::to_string(port) + " " +
            info.name.GetChars() + " human " + std::to_string(info.human));
    }
    void RemovePlayer(u8 p) override { Log("RemovePlayer " + std::to_string(p)); }
    void SetPlayerInfo(u8 p, const qsPlayerInfo& info) override
    {
        // Just the character and the gears are written, the two fields that the tests change
        // through this request.
        Log("SetPlayerInfo " + std::to_string(p) + " character " + std::to_string(info.character) + " gears " +
            std::to_string(info.auto_gears));
    }
    void SetPlayerState(u8 p, s32 s) override { Log("SetPlayerState " + std::to_string(p) + " " + std::to_string(s)); }
    void RespawnPlayerSegmentsAway(u8, s32) override {}
    void RespawnPlayerAtSegment(u8, u32) override {}
    void TrackLoaded(u8) override {}
    void ReadyToStart(u8) override {}
    void EndRace(u8) override {}
    void LeaveRace(u8 c) override { Log("LeaveRace " + std::to_string(c)); }
    void RespawnPlayer(u8) override {}
    void TogglePause(u8) override {}
    void RetirePlayer(u8 p) override { Log("RetirePlayer " + std::to_string(p)); }
    void AbortRace(u8) override {}
    void SendInputs(const FcArray<qsPlayerInput>&, float) override {}
    void SendVoiceData(u8, const qsVoicePacketList&) override {}
    void SendVoiceMute(u8, u8, u8, u8, bool) override {}
    void SendCommunicatorState(u8, u8, bool) override {}

    std::vector<std::string> calls;

private:
    void Log(const std::string& call) { calls.push_back(call); }
};

// A started client in the lobby of a server connection that only listens.
struct tSession {
    // Created by the member initialiser, before the constructor body connects it to the log.
    qcClient* client = qcClient::Create();
    tRequestLog log;
    explicit tSession(u8 connection = 0)
    {
        client->server = &log;
        client->Start(nullptr);
        client->ConnectToServer(connection);
        // Drops what connecting sent, so a test sees nothing but the requests it causes itself.
        log.calls.clear();
    }
    ~tSession()
    {
        // The log is a member and is still alive throughout this body; the client is detached,
        // stopped and destroyed here, before the members go.
        client->server = nullptr;
        client->Stop();
        client->Destroy();
    }
    // Lets a test write session->X for the client and session.X for the helpers and the log of
    // this struct.
    qcClient* operator->() const { return client; }

    qsPlayerInfo Info(const char* name, u32 character = 0)
    {
        qsPlayerInfo info;
        info.name = name;
        info.character = character;
        return info;
    }
    // Offers a human player on a local slot and has the server admit it.
    void Join(u8 local, u8 player, u32 state = qiPlayer::kStateLobby)
    {
        // The first half puts the slot in waiting and sends the request, which the log does not
        // answer. The second half plays the server's answer with the client's own connection and
        // the same slot, since an own player is taken in only on a waiting slot.
        ASSERT_TRUE(client->AddLocalPlayer(true, local, local, "Pilot", nullptr, 1));
        client->PlayerAdded(client->own_connection, local, player, local, Info("Pilot", 1), 0, state);
    }
};

}  // namespace

TEST(ClientSessionNotifications, GuestWordsAreTriedInOrderAndOnlyTheFirstRewritten)
{
    // Without a text table the guest word is the key itself.
    struct sCase {
        const char* name;
        const char* shown;
    };
    // The order in which the words are tried decides, not their place in the name: in Di's name
    // Guest is rewritten although Gast stands before it. The match needs the bracket and the whole
    // word but no number or closing bracket, so "(Ospite" is rewritten and "(Gas" is not. The
    // escape in Cy's name is one Latin-1 byte, and the blank after it ends the escape.
    const sCase cases[] = {
        {"Ann", "Ann"},
        {"Ann(Guest 1)", "Ann(online_guest 1)"},
        {"Bo(Gast 2)", "Bo(online_guest 2)"},
        {"Cy(Invit\xE9 3)", "Cy(online_guest 3)"},
        {"Di(Gast 1)(Guest 2)", "Di(Gast 1)(online_guest 2)"},
        {"(Ospite", "(online_guest"},
        {"(Gas", "(Gas"},
    };
    for (const sCase& c : cases) {
        FcString name = c.name;
        // The result must be true exactly when the shown name differs from the given one, so
        // callers can rely on it to tell whether anything was rewritten.
        EXPECT_EQ(RenameGuest(name), std::string(c.name) != c.shown) << c.name;
        EXPECT_STREQ(name.GetChars(), c.shown);
    }
    // The language's word ends in the blank before the number (as the save
    // names use it): the name keeps one blank, not two.
    {
        // The registry is shared by the whole process. Its map is copied before the word is set
        // and put back afterwards, or the checks further down that expect the bare key would see
        // the German word.
        const FcMap<u32, FcString> saved = GetLocalisedStringRegistry().map;
        GetLocalisedStringRegistry().Set(FcString("online_guest"), FcString("Gast "));
        FcString name = "Ann(Guest 1)";
        EXPECT_TRUE(RenameGuest(name));
        EXPECT_STREQ(name.GetChars(), "Ann(Gast 1)");
        GetLocalisedStringRegistry().map = saved;
    }
    // Another console's player is shown with the rewritten name, and a
    // change of its record keeps it.
    tSession session;
    // The port argument 0x302 comes out as controller port 2: just its low part is kept. The
    // connection, 1, becomes the player's cid.
    session->PlayerAdded(1, 0, 4, 0x302, session.Info("Eve(Guest 1)"), 0, qiPlayer::kStateLobby);
    qcClientPlayer* other = session->GetPlayer(4);
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->profile.name.GetChars(), "Eve(online_guest 1)");
    EXPECT_EQ(other->controller_port, 2u);
    EXPECT_EQ(other->cid, 1u);
    // The server sends the name as the other console knows it, so it has to be rewritten again on
    // each change. The character going to 7 shows that the record was really taken.
    session->PlayerInfoChanged(4, session.Info("Eve(Guest 1)", 7));
    EXPECT_STREQ(other->profile.name.GetChars(), "Eve(online_guest 1)");
    EXPECT_EQ(other->profile.character, 7u);
}

TEST(ClientSessionNotifications, ARemovedConnectionTakesTheLastOnesPlace)
{
    tSession session;
    // The session itself is connection 0 and does not appear in this list, so it holds exactly the
    // three added here.
    for (u8 c : {1, 2, 3}) {
        session->ConnectionAdded(c);
    }
    // The last entry moves into the gap: 1, 2, 3 becomes 3, 2. The list is therefore not kept in
    // order, and an index into it is not valid across a removal.
    session->ConnectionRemoved(1);
    ASSERT_EQ(session->connections.count, 2u);
    EXPECT_EQ(session->connections[0], 3u);
    EXPECT_EQ(session->connections[1], 2u);
    // A connection that is not in the list leaves it as it is.
    session->ConnectionRemoved(7);
    EXPECT_EQ(session->connections.count, 2u);
}

TEST(ClientSessionNotifications, PlayerAddedActsOnlyOnAWaitingSlotAndAFreePlayerSlot)
{
    tSession session;
    // Own player without an offer, and slots out of range: dropped.
    session->PlayerAdded(0, 0, 1, 0, session.Info("X"), 0, 1);
    // Local slots run from 0 to 3, so 5 is dropped even for the session's own connection. The next
    // line tries player index 8, one past the last player slot, for another console.
    session->PlayerAdded(0, 5, 1, 0, session.Info("X"), 0, 1);
    session->PlayerAdded(1, 0, 8, 0, session.Info("X"), 0, 1);
    EXPECT_EQ(session->session_player_count, 0u);
    for (u32 i = 0; i < qcClient::kPlayerSlots; ++i) {
        EXPECT_EQ(session->GetPlayer(i), nullptr);
    }
    session.Join(2, 5);
    EXPECT_EQ(session->local_players[2].kind, qsLocalPlayer::kJoined);
    // One player object is reached from two tables, by its local slot and by its player index.
    // Whatever removes it has to clear both.
    EXPECT_EQ(session->GetPlayer(5), session->local_players[2].player);
    EXPECT_EQ(session->GetPlayer(5)->pid, 5u);
    EXPECT_EQ(session->local_player_count, 1u);
    EXPECT_EQ(session->session_player_count, 1u);
    // A second announcement of the slot changes nothing.
    session->PlayerAdded(1, 0, 5, 0, session.Info("Y"), 0, 1);
    // The record that arrives second is dropped whole: the name stays Pilot and the session count
    // does not grow.
    EXPECT_STREQ(session->GetPlayer(5)->profile.name.GetChars(), "Pilot");
    EXPECT_EQ(session->session_player_count, 1u);
}

TEST(ClientSessionNotifications, RejectedRemovedAndRetiredPlayersGiveTheirSlotBack)
{
    tSession session;
    // Slot 1 is left waiting, with no answer to its offer, so that a rejection can be tried on it
    // beside the joined slot 0.
    ASSERT_TRUE(session->AddLocalPlayer(true, 1, 1, "Pilot", nullptr, 0));
    // A rejection for a joined slot does nothing; for a waiting one it frees it.
    session.Join(0, 3);
    session->PlayerRejected(0);
    EXPECT_EQ(session->local_players[0].kind, qsLocalPlayer::kJoined);
    session->PlayerRejected(1);
    // The freed slot goes back to being bound to its controller instead of to free, so the same
    // controller can offer a player again.
    EXPECT_EQ(session->local_players[1].kind, qsLocalPlayer::kControllerBound);
    EXPECT_EQ(session->local_players[1].player, nullptr);
    // Slot 0 alone counts now.
    EXPECT_EQ(session->local_player_count, 1u);
    // A slot out of range must be ignored.
    session->PlayerRejected(9);

    // Removal, in every state, clears the slot's pointer.
    for (u32 state : {qiClientConnection::kStateLobby, qiClientConnection::kStateSavedReplay}) {
        // Each round joins in the lobby and changes the state just before the removal, so the
        // removal is the one step that runs in a different state.
        session->state = qiClientConnection::kStateLobby;
        session.Join(2, 6);
        session->state = state;
        session->PlayerRemoved(6, 0.0f);
        EXPECT_EQ(session->GetPlayer(6), nullptr) << "state " << state;
        EXPECT_EQ(session->local_players[2].player, nullptr) << "state " << state;
        // Set by hand so that the next round can offer a player on this slot, whatever kind the
        // removal left there in that state.
        session->local_players[2].kind = qsLocalPlayer::kControllerBound;
    }
    // Slot 6 is already empty and 200 is out of range. The count of 1 below is player 3, so
    // neither call took anything off it.
    session->PlayerRemoved(6, 0.0f);
    session->PlayerRemoved(200, 0.0f);
    EXPECT_EQ(session->session_player_count, 1u);
}

TEST(ClientSessionNotifications, ASpectatorWhoRacedLosesItsBladeOthersOnlyChangeState)
{
    tSession session;
    session->PlayerAdded(1, 0, 0, 0, session.Info("A"), 0, qiPlayer::kStateRacing);
    session->PlayerAdded(1, 1, 1, 0, session.Info("B"), 0, qiPlayer::kStateReady);
    // The live count is taken before the blades are made and serves as the baseline: two more
    // after creation, one more after the racer's blade is gone, none after the removal.
    const u32 before = qcBladeProxy::GetLiveCount();
    qcBladeProxy* racing = qcBladeProxy::Create();
    qcBladeProxy* waiting = qcBladeProxy::Create();
    session->GetPlayer(0)->AttachProxy(racing);
    session->GetPlayer(1)->AttachProxy(waiting);
    // AttachProxy also writes the player's index into the blade, so a blade can be traced back to
    // its player.
    EXPECT_EQ(racing->player_index, 0u);
    EXPECT_EQ(waiting->player_index, 1u);
    // Both players become spectators, and the state they come from makes the difference. Player 0
    // was racing and its blade is destroyed; player 1 was merely ready and keeps its blade, taking
    // just the new state. The local pointer racing is dead after this line.
    session->PlayerStateChanged(0, qiPlayer::kStateSpectator);
    session->PlayerStateChanged(1, qiPlayer::kStateSpectator);
    EXPECT_EQ(session->GetPlayer(0)->proxy, nullptr);
    EXPECT_EQ(session->GetPlayer(1)->proxy, waiting);
    EXPECT_EQ(session->GetPlayer(0)->state, qiPlayer::kStateSpectator);
    EXPECT_EQ(session->GetPlayer(1)->state, qiPlayer::kStateSpectator);
    EXPECT_EQ(qcBladeProxy::GetLiveCount(), before + 1);
    // Removing the player takes its blade too.
    session->PlayerRemoved(1, 0.0f);
    EXPECT_EQ(qcBladeProxy::GetLiveCount(), before);
}

TEST(ClientSessionNotifications, SlotsOutOfRangeInRaceNotificationsAreDropped)
{
    tSession session;
    session.Join(0, 7);
    sLapData lap;
    lap.lap_count = 2;
    lap.last_lap_time = 40.0f;
    session->SetLapData(8, lap);
    session->SetLapData(255, lap);
    session->SetPlayerPosition(9, 1);
    // A new player's lap count is 255 until lap data arrives, so this value shows that none of the
    // calls above reached player 7.
    EXPECT_EQ(session->GetPlayer(7)->lap_data.lap_count, 255);
    // With an index in range the data is stored and the last lap time also goes into the player's
    // lap ring, which then holds one entry.
    session->SetLapData(7, lap);
    EXPECT_EQ(session->GetPlayer(7)->lap_data.lap_count, 2);
    EXPECT_EQ(session->GetPlayer(7)->lap_times.count, 1u);
}

TEST(ClientSessionNotifications, TheLobbyTrackIsTakenOnlyWhenTheFrontEndKnowsIt)
{
    tSession session;
    qcClientApp* app = qcClientApp::Create();
    ASSERT_NE(app, nullptr);
    app->gui = qcGUI::Create();
    ASSERT_NE(app->gui, nullptr);
    // SetLobbyTrack writes into the race settings of the GUI, which the session reaches through
    // its app.
    session->app = app;
    FrontEndTrackTable::Get().Set("oval", 3);
    qsRaceSettings& race = app->gui->race_settings;
    race.name = "strip";
    race.race_length = 120;
    // Index 11 is not in the table, so neither the name nor the length changes.
    session->SetLobbyTrack(11, 0);
    EXPECT_STREQ(race.name.GetChars(), "strip");
    EXPECT_EQ(race.race_length, 120u);
    // Index 3 is oval. The 4 becomes the lap count and the race length drops from 120 to 0, so the
    // race is measured in laps and not by the old length.
    session->SetLobbyTrack(3, 4);
    EXPECT_STREQ(race.name.GetChars(), "oval");
    EXPECT_EQ(race.lap_count, 4u);
    EXPECT_EQ(race.race_length, 0u);
    // A generated road by its lobby index (after the game's tracks), as the
    // host's race select sends it: the guest's lobby names it.
    FrontEndTrackTable::Get().SetSameRoad("ridgeway", 3);
    FrontEndTrackTable::Get().SetSameRoad("oval2", 0);
    u32 lobby = 0;
    ASSERT_TRUE(FrontEndTrackTable::Get().FindLobbyIndex("oval2", lobby));
    // Generated roads are numbered in the order they were added, from kLobbyRoads on: ridgeway has
    // the first index and oval2 the next, although oval2 comes first by name. One index further
    // there is no road, and the name stays.
    EXPECT_EQ(lobby, FrontEndTrackTable::kLobbyRoads + 1);
    session->SetLobbyTrack(lobby, 0);
    EXPECT_STREQ(race.name.GetChars(), "oval2");
    session->SetLobbyTrack(FrontEndTrackTable::kLobbyRoads + 2, 0);
    EXPECT_STREQ(race.name.GetChars(), "oval2");
    // The table is shared by the process, so its entries must not stay for later tests.
    FrontEndTrackTable::Get().Clear();
    // The session lives until the end of the test, longer than the app, so it lets go of the app
    // first. The GUI pointer is likewise cleared before the app is destroyed, so the app does not
    // reach a destroyed GUI.
    session->app = nullptr;
    app->gui->Destroy();
    app->gui = nullptr;
    app->Destroy();
}

TEST(ClientSessionRequests, PlayersAreOfferedAndChangedThroughTheServer)
{
    tSession session(2);
    // A computer player: connection 255, no local slot touched.
    ASSERT_TRUE(session->AddLocalPlayer(false, 0, 0, "Bot", nullptr, 3));
    // The request carries 255 in place of the session's connection 2, and the local slots checked
    // next are all still free: a computer player belongs to no console.
    EXPECT_EQ(session.log.calls, (std::vector<std::string>{"AddPlayer 255 0 0 Bot human 0"}));
    for (const qsLocalPlayer& slot : session->local_players) {
        EXPECT_EQ(slot.kind, qsLocalPlayer::kFree);
    }
    EXPECT_EQ(session->local_player_count, 0u);

    // A human player waits on its slot; a slot out of range or taken is
    // refused and nothing is sent.
    session.log.calls.clear();
    ASSERT_TRUE(session->AddLocalPlayer(true, 1, 1, "Pilot", nullptr, 0));
    EXPECT_FALSE(session->AddLocalPlayer(true, 1, 1, "Other", nullptr, 0));
    EXPECT_FALSE(session->AddLocalPlayer(true, 4, 1, "Other", nullptr, 0));
    // Three offers were made and one line was logged, so the taken slot 1 and the slot 4 past the
    // end were refused before anything was sent.
    EXPECT_EQ(session.log.calls, (std::vector<std::string>{"AddPlayer 2 1 1 Pilot human 1"}));
    EXPECT_EQ(session->local_players[1].kind, qsLocalPlayer::kWaiting);
    EXPECT_STREQ(session->local_players[1].player->profile.name.GetChars(), "Pilot");

    // Two changes before an answer each start from the confirmed record.
    session->PlayerAdded(2, 1, 4, 1, session.Info("Pilot", 0), 0, qiPlayer::kStateLobby);
    session.log.calls.clear();
    // The log never answers, so the confirmed record stays at character 0 with automatic gears on.
    // The first request sends character 5, gears 1; the second sends character 0, gears 0, because
    // the 5 was never confirmed. Player 6 does not exist here, and its two calls send nothing.
    session->SetLocalPlayerCharacter(4, 5);
    session->SetLocalPlayerAutoGears(4, false);
    session->SetLocalPlayerCharacter(6, 5);
    session->RemoveLocalPlayer(6);
    session->RemoveLocalPlayer(4);
    EXPECT_EQ(session.log.calls, (std::vector<std::string>{"SetPlayerInfo 4 character 5 gears 1",
                                                           "SetPlayerInfo 4 character 0 gears 0", "RemovePlayer 4"}));
    // The request alone changes nothing locally. The player is still seated with its old
    // character, even after its removal was asked for, until the server answers.
    EXPECT_EQ(session->GetPlayer(4)->profile.character, 0u);
    // A player still waiting when the session stops is released with it
    // (the leak checker of the sanitizer build watches).
    EXPECT_TRUE(session->AddLocalPlayer(true, 3, 0, "Late", nullptr, 0));
}

TEST(ClientSessionRequests, RetiringAGuestsLastRacerAlsoLeavesTheRace)
{
    struct sCase {
        u8 connection;
        bool network;
        bool host; // the race server runs on this console
        bool left;
        std::vector<std::string> calls;
    };
    // LeaveRace follows when the session is online, the race server is not on this console and no
    // other local player is still racing. The third case shows that connection number 0 does not
    // make a console the host; local_server decides that.
    const sCase cases[] = {
        {1, true, false, true, {"RetirePlayer 3", "LeaveRace 1"}},
        {0, true, true, false, {"RetirePlayer 3"}},
        // The first console of a server with no console of its own is a
        // guest all the same.
        {0, true, false, true, {"RetirePlayer 3", "LeaveRace 0"}},
        {1, false, false, false, {"RetirePlayer 3"}},
    };
    for (const sCase& c : cases) {
        tSession session(c.connection);
        session->settings.online = c.network ? 1 : 0;
        session->local_server = c.host;
        session.Join(0, 3, qiPlayer::kStateRacing);
        session.log.calls.clear();
        // Index 5 belongs to no local player: the result is false, and the list compared below has
        // no line for it.
        EXPECT_FALSE(session->RetireLocalPlayer(5));
        EXPECT_EQ(session->RetireLocalPlayer(3), c.left) << "connection " << int(c.connection);
        EXPECT_EQ(session.log.calls, c.calls) << "connection " << int(c.connection);
    }
    // Two local racers: retiring one keeps the console in the race.
    tSession session(1);
    session->settings.online = 1;
    session.Join(0, 3, qiPlayer::kStateRacing);
    session.Join(1, 4, qiPlayer::kStateRacing);
    // Player 4 is still racing, so the console stays in the race.
    EXPECT_FALSE(session->RetireLocalPlayer(3));
    // Played by hand because the log sends no answer. Once player 3 is a spectator, player 4 is
    // the last local racer and retiring it also leaves the race.
    session->PlayerStateChanged(3, qiPlayer::kStateSpectator);
    EXPECT_TRUE(session->RetireLocalPlayer(4));
}

TEST(ClientSessionRequests, AnEventIsAskedForOnlyFromTheLobbyOfALocalServer)
{
    ScratchFolder scratch("client-session-event");
    ScopedAppSettings settings(scratch.Path());
    ScopedContentVolume content(GeneratedContentFolder());
    qsRaceSettings event;
    event.name = "oval";
    event.lap_count = 2;
    {
        // A guest console: only the port is reset.
        tSession session(1);
        // Set to something other than -1 so that the reset is visible. The empty log and the empty
        // settings name show that the event itself was not taken.
        session->replay_menu_port = 2;
        session->StartEvent(event);
        EXPECT_EQ(session->replay_menu_port, -1);
        EXPECT_EQ(session->state, qiClientConnection::kStateLobby);
        EXPECT_TRUE(session.log.calls.empty());
        EXPECT_TRUE(session->settings.name.IsEmpty());
    }
    // A real server this time, since the event needs its answers. They arrive inside the calls,
    // which is why player 0 is already seated right after AddLocalPlayer.
    qcServer* server = qcServer::Create();
    ASSERT_NE(server, nullptr);
    server->Reset();
    qcClient* client = qcClient::Create();
    client->server = server;
    ASSERT_TRUE(client->Start(nullptr));
    client->ConnectToServer(0);
    ASSERT_TRUE(client->local_server);
    ASSERT_TRUE(client->AddLocalPlayer(true, 0, 0, "Pilot", nullptr, 2));
    ASSERT_NE(client->GetPlayer(0), nullptr);
    // Outside the lobby: nothing but the port.
    client->state = qiClientConnection::kStateTrackLoaded;
    // The session is now host and in a loaded track. The port is reset all the same, while the
    // state and the player stay as they were.
    client->replay_menu_port = 1;
    client->StartEvent(event);
    EXPECT_EQ(client->replay_menu_port, -1);
    EXPECT_EQ(client->state, qiClientConnection::kStateTrackLoaded);
    EXPECT_EQ(client->GetPlayer(0)->state, qiPlayer::kStateLobby);
    // From the lobby: the track is loaded, the player set ready, state 3.
    client->state = qiClientConnection::kStateLobby;
    // Set so that the check below can show that StartEvent clears the pause.
    client->paused = true;
    client->StartEvent(event);
    EXPECT_EQ(client->state, qiClientConnection::kStateWaiting);
    EXPECT_STREQ(client->settings.name.GetChars(), "oval");
    EXPECT_EQ(client->GetPlayer(0)->state, qiPlayer::kStateReady);
    EXPECT_FALSE(client->paused);
    EXPECT_TRUE(client->unsaved_recording);
    // The client is detached, stopped and destroyed before the server shuts down, so the server
    // does not go away under a client still using it.
    client->server = nullptr;
    client->Stop();
    client->Destroy();
    server->Shutdown();
    server->Destroy();
}

TEST(ClientSessionRequests, ATimeTrialEventBringsANewGhostThatTheSessionOwns)
{
    ScratchFolder scratch("client-session-ghost");
    ScopedAppSettings settings(scratch.Path());
    ScopedContentVolume content(GeneratedContentFolder());
    qsRaceSettings event;
    event.name = "oval";
    event.lap_count = 2;
    event.time_trial = 1;
    qcServer* server = qcServer::Create();
    ASSERT_NE(server, nullptr);
    server->Reset();
    qcClient* client = qcClient::Create();
    client->server = server;
    ASSERT_TRUE(client->Start(nullptr));
    client->ConnectToServer(0);
    ASSERT_TRUE(client->AddLocalPlayer(true, 0, 0, "Pilot", nullptr, 2));
    // The baseline for the ghosts: the counts below are compared with it instead of with a fixed
    // number, so ghosts alive elsewhere do not matter.
    const u32 before = qcTimeTrial::GetLiveCount();
    client->StartEvent(event);
    // Owned by the session, and destroyed by the second StartEvent. This pointer must not be used
    // after that call.
    qcTimeTrial* first = client->time_trial;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(client->time_trial_start);
    EXPECT_EQ(first->GetClient(), client);
    EXPECT_STREQ(first->track_name.GetChars(), "oval");
    EXPECT_EQ(qcTimeTrial::GetLiveCount(), before + 1);
    // Another time-trial event replaces the ghost; the old one is gone.
    client->state = qiClientConnection::kStateLobby;
    client->StartEvent(event);
    // Checked for null and by the live count, not against the first pointer, since a new ghost may
    // be given the address of the old one.
    EXPECT_NE(client->time_trial, nullptr);
    EXPECT_EQ(qcTimeTrial::GetLiveCount(), before + 1);
    // The session's end takes the ghost with it.
    client->server = nullptr;
    // Stop releases the ghost and clears the start flag, so the live count is already back at the
    // baseline before the client is destroyed.
    client->Stop();
    EXPECT_EQ(client->time_trial, nullptr);
    EXPECT_FALSE(client->time_trial_start);
    EXPECT_EQ(qcTimeTrial::GetLiveCount(), before);
    client->Destroy();
    server->Shutdown();
    server->Destroy();
}

TEST(ClientSessionMusic, TheTracksOwnPieceIsPreferredAndNotRestarted)
{
    ScopedContentVolume content(GeneratedContentFolder());
    tSession session;
    // No sound device: nothing, and no failure.
    session->PlayMusic("oval", "racing");
    // Without a device the music player must not note a cue as current either; otherwise the same
    // request would later count as already playing.
    EXPECT_TRUE(FcMusicPlayer::Get().GetChannel(0).current.IsEmpty());

    tRecordingSoundDevice sound;
    ASSERT_NE(sound.Get(), nullptr);
    // The bank is loaded before the device is made current, so the cues can be found when the
    // first piece is asked for.
    ASSERT_TRUE(sound.Get()->LoadBank("audio/music"));
    SetSoundDevice(sound.Get());
    struct sCase {
        const char* track;
        const char* phase;
        const char* cue;
    };
    // The name is built as track, phase, music and falls back to phase, music when the bank has no
    // such cue: oval has its own racing piece, strip gets the common one.
    const sCase cases[] = {
        {"oval", "racing", "oval_racing_music"},
        {"strip", "racing", "racing_music"},
        {"strip", "prerace", "prerace_music"},
    };
    for (const sCase& c : cases) {
        session->PlayMusic(c.track, c.phase);
        EXPECT_STREQ(FcMusicPlayer::Get().GetChannel(0).current.GetChars(), c.cue);
    }
    // The start lines are counted before strip's prerace piece is asked for a second time. It is
    // already current, so the number must not grow.
    const size_t starts = sound.Output().LinesStartingWith("start").size();
    session->PlayMusic("strip", "prerace");
    EXPECT_EQ(sound.Output().LinesStartingWith("start").size(), starts);
    // The music player and the device pointer outlive this test while the recording device does
    // not, so the music is stopped and the device taken out before it goes.
    FcMusicPlayer::Get().StopAll();
    SetSoundDevice(nullptr);
}

TEST(ClientSessionLocalWiring, TwoConsolesFollowPlayersAndAConsoleLeaving)
{
    qcServer* server = qcServer::Create();
    ASSERT_NE(server, nullptr);
    server->Reset();
    qcClient* host = qcClient::Create();
    qcClient* guest = qcClient::Create();
    ASSERT_NE(host, nullptr);
    ASSERT_NE(guest, nullptr);
    for (qcClient* client : {host, guest}) {
        client->server = server;
        ASSERT_TRUE(client->Start(nullptr));
    }
    // The race server hears each console's requests as that console's.
    auto asGuest = [&](auto request) {
        // The source holds for the length of this call and ends with the scope. Every request of
        // the guest has to go through the helper, or the server would not take it as coming from
        // connection 1.
        qcServer::ScopedRequestSource source(*server, 1);
        request();
    };
    host->ConnectToServer(0);
    asGuest([&] { guest->ConnectToServer(1); });
    // The host learned of the guest through the server; nothing in the test told it directly.
    ASSERT_EQ(host->connections.count, 1u);
    EXPECT_EQ(host->connections[0], 1u);

    // Added: the guest's own record, shown renamed on the host.
    ASSERT_TRUE(host->AddLocalPlayer(true, 0, 0, "Host", nullptr, 1));
    // The guest offers on local slot 0 with controller port 2, two different numbers, so the port
    // checked on the host below cannot be the slot by mistake.
    asGuest([&] { ASSERT_TRUE(guest->AddLocalPlayer(true, 0, 2, "Ann(Gast 1)", nullptr, 2)); });
    EXPECT_EQ(host->session_player_count, 2u);
    EXPECT_EQ(guest->session_player_count, 2u);
    ASSERT_EQ(guest->local_players[0].kind, qsLocalPlayer::kJoined);
    // The server picks the player index, so it is read from the joined slot and not assumed. It
    // names the same player on both consoles.
    const u8 annIndex = guest->local_players[0].player->pid;
    ASSERT_NE(host->GetPlayer(annIndex), nullptr);
    EXPECT_STREQ(host->GetPlayer(annIndex)->profile.name.GetChars(), "Ann(online_guest 1)");
    // Renaming affects how other consoles show a player; on its own console the name stays as it
    // was given.
    EXPECT_STREQ(guest->GetPlayer(annIndex)->profile.name.GetChars(), "Ann(Gast 1)");
    EXPECT_EQ(host->GetPlayer(annIndex)->cid, 1u);
    EXPECT_EQ(host->GetPlayer(annIndex)->controller_port, 2u);

    // Changed: both consoles take the server's answer, the host keeping
    // the name it shows.
    asGuest([&] { guest->SetLocalPlayerCharacter(annIndex, 5); });
    // Setting the character sends a request and no more, so 5 on both consoles means that the
    // server's answer reached the guest as well as the host.
    for (qcClient* client : {host, guest}) {
        EXPECT_EQ(client->GetPlayer(annIndex)->profile.character, 5u);
    }
    EXPECT_STREQ(host->GetPlayer(annIndex)->profile.name.GetChars(), "Ann(online_guest 1)");

    // Removed: gone on both, the guest's slot keeps its controller.
    asGuest([&] { guest->RemoveLocalPlayer(annIndex); });
    EXPECT_EQ(host->GetPlayer(annIndex), nullptr);
    EXPECT_EQ(guest->GetPlayer(annIndex), nullptr);
    EXPECT_EQ(guest->local_players[0].kind, qsLocalPlayer::kControllerBound);
    EXPECT_EQ(guest->local_player_count, 0u);
    EXPECT_EQ(host->session_player_count, 1u);

    // A console leaving takes its players with it.
    asGuest([&] { ASSERT_TRUE(guest->AddLocalPlayer(true, 1, 3, "Bo", nullptr, 0)); });
    // The host's own player and Bo make 2; dropping the guest's connection below must bring this
    // to 1 without touching the host's player.
    EXPECT_EQ(host->session_player_count, 2u);
    // Called on the server itself, as when a console is lost, and not as a request from the guest.
    server->RemoveConnection(1);
    EXPECT_EQ(host->connections.count, 0u);
    EXPECT_EQ(host->session_player_count, 1u);
    ASSERT_NE(host->local_players[0].player, nullptr);
    EXPECT_STREQ(host->local_players[0].player->profile.name.GetChars(), "Host");

    for (qcClient* client : {guest, host}) {
        // Both clients are detached and destroyed before the server is shut down, as it is still
        // shared by the two until here.
        client->server = nullptr;
        client->Stop();
        client->Destroy();
    }
    server->Shutdown();
    server->Destroy();
}

TEST(ClientSessionNotifications, HumanPlayersWithAnOnlineIdAreMetOnce)
{
    tSession session;
    auto info = [&session](const char* name, u8 idByte, bool human) {
        qsPlayerInfo i = session.Info(name);
        // Just the first byte of the id is filled, and it reads back below as the user id: byte 9
        // gives user 9. Passing 0 leaves the player without an online id.
        i.online_id[0] = idByte;
        i.human = human ? 1 : 0;
        return i;
    };
    session->PlayerAdded(1, 0, 0, 0, info("Ann", 7, true), 0, qiPlayer::kStateLobby);
    session->PlayerAdded(1, 1, 1, 0, info("Bot", 8, false), 2, qiPlayer::kStateLobby);  // a computer player
    session->PlayerAdded(1, 2, 2, 0, info("Nobody", 0, true), 0, qiPlayer::kStateLobby); // no online id
    session->PlayerAdded(2, 0, 3, 0, info("Cy", 9, true), 0, qiPlayer::kStateLobby);
    // Ann again in a later session: met already.
    session->DropPlayer(0);
    session->PlayerAdded(1, 0, 4, 0, info("Ann", 7, true), 0, qiPlayer::kStateLobby);
    const qsRecentPlayerRing& met = session->GetRecentPlayers();
    // Five players were announced and two are met: Ann and Cy. Bot is no human, Nobody has no id,
    // and Ann's second arrival is recognised by her id, although she now has player index 4.
    ASSERT_EQ(met.count, 2u);
    // Entry 0 is the latest one met. Ann came back after Cy and still stands behind him, so
    // meeting a player again does not move the entry forward.
    EXPECT_EQ(met.At(0)->user_id, 9u);
    EXPECT_STREQ(met.At(0)->name.GetChars(), "Cy");
    EXPECT_EQ(met.At(1)->user_id, 7u);

    // Who of them is seated now, by online id.
    qiRecentPlayerSession::sSessionPlayer seated;
    // The search goes through the players seated now, not the ring: Ann is found in her new slot,
    // and Cy is no longer found once slot 3 is dropped, though the ring still holds him.
    EXPECT_TRUE(session->FindSessionPlayer(7, seated));
    EXPECT_STREQ(seated.name.GetChars(), "Ann");
    EXPECT_FALSE(seated.communicator);
    session->DropPlayer(3);
    EXPECT_FALSE(session->FindSessionPlayer(9, seated));
    EXPECT_EQ(met.count, 2u);  // leaving does not forget
}
