// The host's manager of joined consoles, with a race server over the
// generated content and consoles that join it through the in-memory link:
// each request acts as its sender's, whatever it claims; consoles that go
// are dropped by the server; what arrives during a track load waits.
#include "server/remote/qcRemoteClientConnection.h"
#include "server/remote/qcRemoteClientManager.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "server/remote/qiJoiningClient.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/server/remote/FakeNetworkDevices.h"

#include <deque>

namespace {

using M = qsConnectionMessage;

// A joining console: its remote server connection and a session that
// writes down what it is told and answers as a client would.
class JoiningConsole final : public qiJoiningClient {
public:
    // The link keeps a pointer to this object as its client, so a console must stay at the address
    // where it was built.
    JoiningConsole()
    {
        link = qcRemoteServerConnection::Create();
        link->device_module = kFakeDeviceModule;
        link->SetClient(this);
    }
    ~JoiningConsole() override { link->Destroy(); }
    FiObject* Clone() const override { return nullptr; }

    // Connects to the host named "box" in a single poll. True means only that the link is up: the
    // index still reads 255 until the host's acceptance is polled, which happens in the fixture's
    // Pump.
    bool Join()
    {
        if (!link->StartNetwork()) {
            return false;
        }
        // The name is set after StartNetwork has given the link its device, and the poll below
        // then acts on it.
        link->GetTarget().name = u"box";
        link->Poll(FsFrameTime::FromSeconds(0.01f));
        return link->IsConnected();
    }
    void Poll() { link->Poll(FsFrameTime::FromSeconds(1.0f / 60.0f)); }

    // The host's acceptance brings the index. The console answers with ConnectClient, and from
    // then on the tests use this index as the console's identity.
    void ConnectToServer(u8 connection) override
    {
        index = connection;
        link->ConnectClient(connection, this);
    }
    // Only a flag is kept; the test that drops a link reads it to see that the console noticed.
    void ResetToFrontEnd() override { reset = true; }

    void ConnectionAdded(u8 c) override { log.ConnectionAdded(c); }
    void ConnectionRemoved(u8 c) override { log.ConnectionRemoved(c); }
    void PlayerAdded(u8 owner, u8 local, u8 player, u32 port, const qsPlayerInfo& info, u8 method,
                     u32 playerState) override
    {
        log.PlayerAdded(owner, local, player, port, info, method, playerState);
    }
    void PlayerRejected(u8 local) override { log.PlayerRejected(local); }
    void PlayerRemoved(u8 player, float time) override { log.PlayerRemoved(player, time); }
    void PlayerInfoChanged(u8 player, const qsPlayerInfo& info) override { log.PlayerInfoChanged(player, info); }
    // Answers at once that the track is loaded, as a client without anything to load would.
    // RunUntil gives the same answer for the host's own connection 0.
    void LoadTrack(const FcString& track, u8 laps) override
    {
        log.LoadTrack(track, laps);
        link->TrackLoaded(index);
    }
    void UpdateCountdown(float progress) override { log.UpdateCountdown(progress); }
    // Grid placements are not logged, so a test cannot look for them in log.
    void PlaceOnGrid(u8, const FcVector&, const FcQuaternion&, u32, bool) override {}
    // Answers that it is ready to start, the second reply a joined console owes before the race
    // can run.
    void RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions) override
    {
        log.RaceInitialised(keyframe, positions);
        link->ReadyToStart(index);
    }
    void StartRace() override { log.StartRace(); }
    void RaceResults(float time, const FcArray<u8>& places) override { log.RaceResults(time, places); }
    void ReturnToLobby() override { log.ReturnToLobby(); }
    void PlayerStateChanged(u8 player, u32 playerState) override { log.PlayerStateChanged(player, playerState); }
    void UpdateKeyframe(const qsServerKeyframe& keyframe) override { log.UpdateKeyframe(keyframe); }
    void SetLapData(u8 player, const sLapData& lap) override { log.SetLapData(player, lap); }
    void RaceFinished(u8 winner) override { log.RaceFinished(winner); }
    void SetPlayerPosition(u8 player, u8 position) override { log.SetPlayerPosition(player, position); }
    void SetPaused(bool paused, u8 player) override { log.SetPaused(paused, player); }
    void ReceiveVoiceData(u8 source, const qsVoicePacketList& packets) override
    {
        log.ReceiveVoiceData(source, packets);
    }
    void SetVoiceMute(u8 c, u8 a, u8 b, bool flag) override { log.SetVoiceMute(c, a, b, flag); }
    void SetCommunicatorState(u8 c, u8 local, bool flag) override { log.SetCommunicatorState(c, local, flag); }
    void SetLobbyTrack(u32 track, u32 value) override { log.SetLobbyTrack(track, value); }

    qcRemoteServerConnection* link = nullptr;
    RecordingConsole log;
    // 255 stands for no index yet; ConnectToServer fills it in.
    u8 index = 255;
    bool reset = false;
};

// Adds a remote client manager to the race server of the base fixture. The server and the manager
// are the real ones, and the consoles reach them through the fake network, so a request made on a
// console's link takes the whole path to the server and its notifications come back the same way.
class RemoteClientManagerTest : public RaceServerTest {
protected:
    void SetUp() override
    {
        FakeNetwork::Instance().Reset();
        RaceServerTest::SetUp();
        manager = qcRemoteClientManager::Create();
        ASSERT_NE(manager, nullptr);
        manager->device_module = kFakeDeviceModule;
        manager->SetServer(server);
        // The host's own console is connection 0.
        ASSERT_TRUE(manager->StartHosting(u"box", true, true));
    }
    void TearDown() override
    {
        // Taken down in reverse of the set-up: the consoles with their links, then the manager
        // that refers to the server, then the base fixture, and the shared network last.
        consoles.clear();
        // gtest runs TearDown even after a fatal failure in SetUp, so the manager may still be
        // null here.
        if (manager != nullptr) {
            manager->Destroy();
        }
        RaceServerTest::TearDown();
        FakeNetwork::Instance().Reset();
    }

    // The returned reference stays valid when more consoles join, since a deque does not move its
    // elements when one is added at the end.
    JoiningConsole& Join()
    {
        JoiningConsole& console = consoles.emplace_back();
        EXPECT_TRUE(console.Join());
        // The console learns its index in this pump; before it, console.index is still 255.
        Pump();
        return console;
    }
    // A round trip: the host's link, the consoles' links, the host again.
    void Pump()
    {
        // Two rounds because a join takes several hops: the console polls the acceptance and sends
        // ConnectClient, the host's next update takes that in, and the second poll brings the
        // console the notifications that follow.
        for (int i = 0; i < 2; ++i) {
            manager->Update(0.0f);
            for (JoiningConsole& console : consoles) {
                console.Poll();
            }
        }
        // Takes in what the consoles sent during the last poll, such as an answer to a load.
        manager->Update(0.0f);
    }
    // A console's human player, made ready.
    void AddReadyPlayer(JoiningConsole& console, u32 character)
    {
        qsPlayerInfo info;
        info.character = character;
        // The player must exist at the server before a state request can name it, hence one pump
        // here and another after the state is sent.
        console.link->AddPlayer(console.index, 0, 0, info);
        Pump();
        // The server picks the player's index, so it is looked up by connection. The state then
        // goes through the console's link and not straight to the server, which tests that path as
        // well.
        for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
            const qcServerPlayer* player = server->GetPlayer(i);
            if (player != nullptr && player->cid == console.index) {
                console.link->SetPlayerState(static_cast<u8>(i), qiPlayer::kStateReady);
            }
        }
        Pump();
    }
    // Gives the lowest player index owned by the connection, or 255 if it has none.
    u8 PlayerOf(u8 connection) const
    {
        for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
            const qcServerPlayer* player = server->GetPlayer(i);
            if (player != nullptr && player->cid == connection) {
                return static_cast<u8>(i);
            }
        }
        return 255;
    }
    // Steps the race, the links between every step.
    bool RunUntil(u32 state, u32 frames = 3000)
    {
        for (u32 i = 0; i < frames && server->GetState() != state; ++i) {
            // Nobody else answers for the host's own connection 0, while the joined consoles reply
            // from their LoadTrack and RaceInitialised.
            if (server->GetState() == qcServer::kStateLoading) {
                server->TrackLoaded(0);
            } else if (server->GetState() == qcServer::kStatePreStart) {
                server->ReadyToStart(0);
            }
            Step();
            Pump();
        }
        // The loop also ends when its frames run out, so the state is compared once more to tell
        // the two apart.
        return server->GetState() == state;
    }

    qcRemoteClientManager* manager = nullptr;
    // Never moved: each is its link's client.
    std::deque<JoiningConsole> consoles;
};

}  // namespace

TEST_F(RemoteClientManagerTest, ConsolesJoinAsConnectionsFromOne)
{
    JoiningConsole& a = Join();
    JoiningConsole& b = Join();
    EXPECT_EQ(a.index, 1);
    EXPECT_EQ(b.index, 2);
    EXPECT_EQ(server->GetConnection(1), manager->GetConnection(1));
    EXPECT_EQ(server->GetConnection(2), manager->GetConnection(2));
    // A console is told both of the connections that were there before it, here the host's 0, and
    // of those that come later, here 2.
    EXPECT_TRUE(a.log.Saw("ConnectionAdded 0"));
    EXPECT_TRUE(a.log.Saw("ConnectionAdded 2"));
    EXPECT_TRUE(host.Saw("ConnectionAdded 2"));
    EXPECT_EQ(GetNetworkDevices().host, manager->GetDevice());
}

TEST_F(RemoteClientManagerTest, AddClientTwiceKeepsTheFirstAndRemovingAFreeIndexDoesNothing)
{
    manager->AddClient(4);
    qcRemoteClientConnection* first = manager->GetConnection(4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetConnectionIndex(), 4);
    EXPECT_EQ(first->GetDevice(), manager->GetDevice());
    manager->AddClient(4);
    EXPECT_EQ(manager->GetConnection(4), first);
    // Nothing is asserted about index 8 itself. The connection count is taken after this call, so
    // whatever it does is already part of the baseline.
    manager->AddClient(8);
    const u32 connections = server->GetConnectionCount();
    // Cleared so that the empty list below speaks for the two removals alone.
    host.Clear();
    manager->RemoveClient(5);
    manager->RemoveClient(200);
    EXPECT_EQ(server->GetConnectionCount(), connections);
    EXPECT_TRUE(host.lines.empty());
    manager->RemoveClient(4);
    EXPECT_EQ(manager->GetConnection(4), nullptr);
}

TEST_F(RemoteClientManagerTest, ARequestActsAsItsSenderWhateverItClaims)
{
    AddHostPlayer(0);
    server->SetPlayerState(0, qiPlayer::kStateReady);
    JoiningConsole& a = Join();
    JoiningConsole& b = Join();
    AddReadyPlayer(a, 1);
    AddReadyPlayer(b, 2);
    const u8 aPlayer = PlayerOf(1);
    const u8 bPlayer = PlayerOf(2);
    ASSERT_NE(aPlayer, 255);
    ASSERT_NE(bPlayer, 255);

    // B speaks as A: another's player, another's connection.
    host.Clear();
    // Three requests from B name A's player. None may take effect: the player stays, it stays
    // ready, and the host's console hears nothing.
    b.link->RemovePlayer(aPlayer);
    qsPlayerInfo renamed;
    renamed.character = 5;
    b.link->SetPlayerInfo(aPlayer, renamed);
    b.link->SetPlayerState(aPlayer, qiPlayer::kStateLobby);
    Pump();
    EXPECT_NE(server->GetPlayer(aPlayer), nullptr);
    EXPECT_EQ(server->GetPlayer(aPlayer)->state, qiPlayer::kStateReady);
    EXPECT_TRUE(host.lines.empty());
    // A player added with A's index belongs to B.
    qsPlayerInfo extra;
    extra.character = 3;
    b.link->AddPlayer(1, 1, 0, extra);
    Pump();
    u32 bPlayers = 0;
    for (u32 i = 0; i < qcServer::kMaxPlayers; ++i) {
        const qcServerPlayer* p = server->GetPlayer(i);
        bPlayers += p != nullptr && p->cid == 2 ? 1 : 0;
        // Connection 1 must still own aPlayer and no other, although the request claimed to come
        // from it.
        EXPECT_TRUE(p == nullptr || p->cid != 1 || i == aPlayer);
    }
    // B's first player plus the one it tried to add in A's name.
    EXPECT_EQ(bPlayers, 2u);
    // Voice carries its real source.
    qsVoicePacketList voice;
    // B claims connection 1 as the source, yet A must hear the voice as coming from 2.
    b.link->SendVoiceData(1, voice);
    Pump();
    EXPECT_TRUE(a.log.Saw("ReceiveVoiceData 2"));
    EXPECT_FALSE(a.log.Saw("ReceiveVoiceData 1"));
    // A console that sends bytes of its own: ConnectClient for index 5.
    M forged;
    // Injected straight into the host's link as console 2, since the console's own connection
    // class would not be needed to send such bytes.
    forged.id = static_cast<u8>(qeServerMessage::ConnectClient);
    forged.connection = 5;
    FakeNetwork::Instance().InjectToHost(2, MessageBytes(forged, M::kToServer));
    Pump();
    EXPECT_EQ(server->GetConnection(5), nullptr);
}

TEST_F(RemoteClientManagerTest, OnlyTheHostEndsOrAbortsTheRaceAndAConsoleThatGoesIsDropped)
{
    AddHostPlayer(0);
    server->SetPlayerState(0, qiPlayer::kStateReady);
    JoiningConsole& a = Join();
    JoiningConsole& b = Join();
    AddReadyPlayer(a, 1);
    AddReadyPlayer(b, 2);
    ASSERT_TRUE(server->LoadTrack(Event("oval", 4, 3))) << server->GetLastError().GetChars();
    ASSERT_TRUE(RunUntil(qcServer::kStateRacing));
    EXPECT_TRUE(a.log.Saw("StartRace"));
    // Thirty steps give the keyframe throttle time to let some through to A.
    for (int i = 0; i < 30; ++i) {
        Step();
        Pump();
    }
    EXPECT_GT(a.log.keyframes, 0u);
    const u8 aPlayer = PlayerOf(1);
    // The states are noted before B's requests, so the checks below hold whatever state the race
    // had put the players in.
    const u32 aState = server->GetPlayer(aPlayer)->state;
    const u32 hostState = server->GetPlayer(0)->state;
    // B asks for what only the host may: the host's LeaveRace, AbortRace,
    // EndRace, the retirement of player 0, the respawns by segments; and to
    // retire A's player.
    b.log.Clear();
    // The notifications up to now are dropped, so those found below were caused by B's requests.
    host.Clear();
    // The claimed connection 0 is replaced by the sender's own: B leaves the race itself, and the
    // host stays in it.
    b.link->LeaveRace(0);
    b.link->AbortRace(aPlayer);
    b.link->EndRace(0);
    b.link->RetirePlayer(0);
    b.link->RetirePlayer(aPlayer);
    b.link->RespawnPlayerSegmentsAway(aPlayer, 5);
    b.link->RespawnPlayerAtSegment(PlayerOf(2), 3);
    b.link->TogglePause(0);
    Pump();
    EXPECT_EQ(server->GetState(), qcServer::kStateRacing);
    EXPECT_FALSE(server->paused);
    EXPECT_EQ(server->GetPlayer(aPlayer)->state, aState);
    EXPECT_EQ(server->GetPlayer(0)->state, hostState);
    EXPECT_NE(server->GetPlayer(aPlayer)->blade, nullptr);
    EXPECT_FALSE(host.Saw("ReturnToLobby"));
    EXPECT_FALSE(host.Saw("RaceResults"));
    EXPECT_FALSE(host.Saw("PlayerStateChanged"));
    // Its LeaveRace counts as its own: only B goes back to the lobby.
    EXPECT_EQ(b.log.Count("ReturnToLobby"), 1u);
    EXPECT_FALSE(a.log.Saw("ReturnToLobby"));

    // A's link goes mid-race: the others are told, the race goes on.
    FakeNetwork::Instance().Drop(1);
    Pump();
    EXPECT_TRUE(a.reset);
    EXPECT_EQ(manager->GetConnection(1), nullptr);
    EXPECT_EQ(server->GetConnection(1), nullptr);
    EXPECT_EQ(server->GetPlayer(aPlayer), nullptr);
    EXPECT_TRUE(b.log.Saw("ConnectionRemoved 1"));
    EXPECT_TRUE(host.Saw("ConnectionRemoved 1"));
    // Taken after A has gone, so the later comparison proves that B still receives new keyframes.
    const u32 keyframes = b.log.keyframes;
    for (int i = 0; i < 30; ++i) {
        Step();
        Pump();
    }
    EXPECT_EQ(server->GetState(), qcServer::kStateRacing);
    EXPECT_GT(b.log.keyframes, keyframes);
}

TEST_F(RemoteClientManagerTest, RequestsDuringATrackLoadWaitForItsEnd)
{
    AddHostPlayer(0);
    server->SetPlayerState(0, qiPlayer::kStateReady);
    JoiningConsole& a = Join();
    qsPlayerInfo info;
    info.character = 4;
    // Sent without a pump, so the request is still on its way when the load begins.
    a.link->AddPlayer(a.index, 0, 0, info);
    const u32 players = server->GetPlayerCount();
    // The fake device counts its updates, which is how the test sees the link being serviced
    // inside LoadTrack.
    const u32 updates = static_cast<FakeHostDevice*>(manager->GetDevice())->updates;
    ASSERT_TRUE(server->LoadTrack(Event("oval", 4)));
    // The load kept the links alive, and held the request back.
    EXPECT_GT(static_cast<FakeHostDevice*>(manager->GetDevice())->updates, updates);
    EXPECT_EQ(manager->GetDeferredCount(), 1u);
    EXPECT_EQ(server->GetPlayerCount(), players);
    // The first ordinary update after the load carries out the waiting request and empties the
    // queue.
    manager->Update(0.0f);
    EXPECT_EQ(manager->GetDeferredCount(), 0u);
    EXPECT_EQ(server->GetPlayerCount(), players + 1);
}

TEST_F(RemoteClientManagerTest, HostingThatFailsLeavesNoDeviceAndStoppingLetsTheServerGo)
{
    JoiningConsole& a = Join();
    ASSERT_EQ(server->GetConnection(1), manager->GetConnection(1));
    manager->StopHosting();
    EXPECT_FALSE(manager->IsHosting());
    EXPECT_EQ(server->GetConnection(1), nullptr);
    EXPECT_TRUE(host.Saw("ConnectionRemoved 1"));
    EXPECT_EQ(GetNetworkDevices().host, nullptr);
    (void)a;

    // Each switch is put back before the next attempt, so the three attempts fail for different
    // reasons: the hosting, the device's start, and a device module that does not exist.
    FakeNetwork::Instance().fail_host = true;
    EXPECT_FALSE(manager->StartHosting(u"box", true, true));
    EXPECT_EQ(manager->GetDevice(), nullptr);
    EXPECT_EQ(GetNetworkDevices().host, nullptr);
    FakeNetwork::Instance().fail_host = false;
    FakeNetwork::Instance().fail_init = true;
    EXPECT_FALSE(manager->StartHosting(u"box", true, true));
    EXPECT_EQ(manager->GetDevice(), nullptr);
    FakeNetwork::Instance().fail_init = false;
    manager->device_module = "FNoSuchNetworkDevice";
    EXPECT_FALSE(manager->StartHosting(u"box", true, true));
    // The one device still alive belongs to console a, whose link is destroyed only in TearDown.
    // The host devices, those of the failed attempts included, are gone.
    EXPECT_EQ(FakeNetwork::Instance().devices_made, FakeNetwork::Instance().devices_destroyed + 1);
}

TEST_F(RemoteClientManagerTest, TheFirstConsoleOfAStandAloneServerLeavingKeepsTheAIPlayers)
{
    // A stand-alone server: no console of its own, the first to join is 0.
    manager->StopHosting();
    // The base fixture's own console holds connection 0, and the index has to be free before a
    // joining console can take it.
    server->RemoveConnection(0);
    ASSERT_TRUE(manager->StartHosting(u"box", false, true));
    JoiningConsole& first = Join();
    ASSERT_EQ(first.index, 0);
    AddReadyPlayer(first, 1);
    server->FillWithAIPlayers(3);
    // One human from the joined console and three AI players; after the drop only the human may be
    // missing.
    ASSERT_EQ(server->GetPlayerCount(), 4u);
    FakeNetwork::Instance().Drop(0);
    Pump();
    EXPECT_EQ(server->GetConnection(0), nullptr);
    EXPECT_EQ(server->GetPlayerCount(), 3u);
    EXPECT_EQ(server->GetAICount(), 3u);
}
