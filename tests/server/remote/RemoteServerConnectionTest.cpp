// The joining console's side: connecting within the time limit, the connect
// tag, the time-out around a track load, the throttled inputs with their
// latched one-shot press, and the notifications that reach the session.
#include "platform/kernel/FakeCycleSource.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "server/remote/qiJoiningClient.h"
#include "server/remote/qsConnectionMessage.h"
#include "services/network/fcNetworkMessageReader.h"
#include "tests/server/remote/FakeNetworkDevices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using M = qsConnectionMessage;

// A client session that writes down the calls it gets.
class RecordingJoiningClient final : public qiJoiningClient {
public:
    // The session is never cloned here, so there is nothing to return.
    FiObject* Clone() const override { return nullptr; }

    // A call is kept as one line, its name and the arguments worth checking, so a test can compare
    // whole sequences, order included.
    void ConnectToServer(u8 connection) override { calls.push_back("ConnectToServer " + std::to_string(connection)); }
    void ResetToFrontEnd() override { calls.push_back("ResetToFrontEnd"); }

    void ConnectionAdded(u8 c) override { calls.push_back("ConnectionAdded " + std::to_string(c)); }
    void ConnectionRemoved(u8 c) override { calls.push_back("ConnectionRemoved " + std::to_string(c)); }
    void PlayerAdded(u8, u8, u8 player, u32, const qsPlayerInfo&, u8, u32) override
    {
        calls.push_back("PlayerAdded " + std::to_string(player));
    }
    void PlayerRejected(u8) override { calls.push_back("PlayerRejected"); }
    void PlayerRemoved(u8 player, float) override { calls.push_back("PlayerRemoved " + std::to_string(player)); }
    void PlayerInfoChanged(u8, const qsPlayerInfo&) override { calls.push_back("PlayerInfoChanged"); }
    void LoadTrack(const FcString& track, u8 laps) override
    {
        // An empty track name leaves two spaces in the line, as in "LoadTrack  0", which the
        // refused load below looks for.
        calls.push_back(std::string("LoadTrack ") + track.GetChars() + " " + std::to_string(laps));
    }
    void UpdateCountdown(float) override { calls.push_back("UpdateCountdown"); }
    void PlaceOnGrid(u8, const FcVector&, const FcQuaternion&, u32, bool) override { calls.push_back("PlaceOnGrid"); }
    void RaceInitialised(const qsServerKeyframe&, const FcArray<u8>&) override { calls.push_back("RaceInitialised"); }
    void StartRace() override { calls.push_back("StartRace"); }
    void RaceResults(float, const FcArray<u8>&) override { calls.push_back("RaceResults"); }
    void ReturnToLobby() override { calls.push_back("ReturnToLobby"); }
    void PlayerStateChanged(u8, u32) override { calls.push_back("PlayerStateChanged"); }
    void UpdateKeyframe(const qsServerKeyframe& keyframe) override
    {
        // The blade count goes into the line, while the time is kept apart as a float, so it can
        // be compared with a tolerance instead of as text.
        calls.push_back("UpdateKeyframe " + std::to_string(keyframe.blade_count));
        keyframe_time_seen = keyframe.server_time;
    }
    void SetLapData(u8, const sLapData&) override { calls.push_back("SetLapData"); }
    void RaceFinished(u8) override { calls.push_back("RaceFinished"); }
    void SetPlayerPosition(u8, u8) override { calls.push_back("SetPlayerPosition"); }
    void SetPaused(bool paused, u8 player) override
    {
        // std::to_string turns the flag into 1 or 0, so a pause by player 2 reads "SetPaused 1 2".
        calls.push_back("SetPaused " + std::to_string(paused) + " " + std::to_string(player));
    }
    void ReceiveVoiceData(u8, const qsVoicePacketList&) override { calls.push_back("ReceiveVoiceData"); }
    void SetVoiceMute(u8, u8, u8, bool) override { calls.push_back("SetVoiceMute"); }
    void SetCommunicatorState(u8, u8, bool) override { calls.push_back("SetCommunicatorState"); }
    void SetLobbyTrack(u32, u32) override { calls.push_back("SetLobbyTrack"); }

    std::vector<std::string> calls;
    // Negative until a keyframe arrives, so it cannot be mistaken for a server time used here.
    float keyframe_time_seen = -1.0f;
};

// Drives one connection from both ends: the tests call it as the console's session would, feed it
// host messages through Receive, and read its requests from the fake network's log. No device
// exists until a test calls StartNetwork.
class RemoteServerConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeNetwork::Instance().Reset();
        m_connection = qcRemoteServerConnection::Create();
        ASSERT_NE(m_connection, nullptr);
        m_connection->device_module = kFakeDeviceModule;
        // The client is a member of the fixture and the connection is destroyed in TearDown, so
        // the client outlives the pointer handed over here.
        m_connection->SetClient(&m_client);
    }
    void TearDown() override
    {
        m_connection->Destroy();
        FakeNetwork::Instance().Reset();
        // This flag is global and the connect tag test sets it, so it is lowered again for the
        // tests that follow.
        SetConnectionEstablished(false);
    }

    // Null before StartNetwork and after StopNetwork. The cast holds because device_module names
    // the fake device.
    FakeClientDevice* Device() const { return static_cast<FakeClientDevice*>(m_connection->GetDevice()); }

    // Hands the connection one message from the host, as the device does.
    void Receive(const M& m)
    {
        const std::vector<u8> bytes = MessageBytes(m, M::kToClient);
        ASSERT_FALSE(bytes.empty());
        fcNetworkMessageReader reader(bytes.data(), static_cast<u32>(bytes.size()));
        // OnNetworkMessage takes the id as an argument and a reader that already stands behind it,
        // so the id byte is consumed first.
        u8 id = 0;
        reader.Nat8(&id);
        m_connection->OnNetworkMessage(id, reader);
        // Bytes left over would mean that writer and reader disagree on the message's layout. The
        // plus prints the u8 as a number and not as a character.
        EXPECT_TRUE(reader.AtEnd()) << "message " << +id << " not read to its end";
    }
    void ReceiveId(qeClientMessage id)
    {
        M m;
        m.id = static_cast<u8>(id);
        // A load without a track name is refused and would not reach the session as a normal load,
        // so this message needs a real one.
        if (id == qeClientMessage::LoadTrack) {
            m.track_name = "oval";
            m.lap_count = 3;
        }
        Receive(m);
    }

    // The input messages the device was given.
    std::vector<M> SentInputs() const
    {
        std::vector<M> out;
        for (const FakeNetwork::sSent& s : FakeNetwork::Instance().sent) {
            // The log holds both directions, and ids of the two can coincide, so the direction is
            // checked before the id.
            if (s.to_host && s.id == static_cast<u8>(qeServerMessage::SendInputs)) {
                // The id byte is skipped, since s.id has it already.
                fcNetworkMessageReader reader(s.bytes.data() + 1, static_cast<u32>(s.bytes.size() - 1));
                M m;
                EXPECT_EQ(m.Read(M::kToServer, s.id, reader), M::kRead);
                EXPECT_FALSE(s.reliable_send);
                EXPECT_FALSE(s.reliable);
                out.push_back(m);
            }
        }
        return out;
    }

    platform::FakeCycleSource m_clock;
    RecordingJoiningClient m_client;
    qcRemoteServerConnection* m_connection = nullptr;
};

}  // namespace

TEST_F(RemoteServerConnectionTest, IsRegisteredWithItsFieldsAndJoinsTheLiveObjects)
{
    FiClass* c = qcRemoteServerConnection::GetStaticClass();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetParent(), qiServerConnection::GetStaticClass());
    EXPECT_FLOAT_EQ(m_connection->throttle_rate, 0.01f);
    EXPECT_EQ(m_connection->mean_bandwidth, 0u);
    // Joining by address is the default kind, so the tests of system-link sessions set the kind to
    // 0 themselves.
    EXPECT_EQ(m_connection->GetTarget().kind, qsSessionTarget::kJoinByAddress);
    // The registry is searched by pointer: the connection has to be among the live objects, at
    // whatever position.
    bool live = false;
    for (u32 i = 0; i < FcModuleRegistry::Instance()->GetLiveObjectCount(); ++i) {
        live = live || FcModuleRegistry::Instance()->GetLiveObject(i) == m_connection;
    }
    EXPECT_TRUE(live);
}

TEST_F(RemoteServerConnectionTest, StartAndStopTheDeviceWithTheGlobals)
{
    ASSERT_TRUE(m_connection->StartNetwork());
    EXPECT_TRUE(m_connection->IsStarted());
    ASSERT_NE(Device(), nullptr);
    EXPECT_EQ(GetNetworkDevices().client, m_connection->GetDevice());
    EXPECT_EQ(Device()->timeout_extra, 2000u);
    // The name and an attribute are filled in to see which of them a stop leaves behind: the name
    // is cleared, the attribute list is kept.
    m_connection->GetTarget().name = u"box";
    m_connection->GetTarget().attributes.Add({FcString("7"), FcString("ping")});
    m_connection->StopNetwork();
    EXPECT_EQ(m_connection->GetDevice(), nullptr);
    EXPECT_EQ(GetNetworkDevices().client, nullptr);
    EXPECT_EQ(FakeNetwork::Instance().devices_destroyed, 1u);
    EXPECT_TRUE(m_connection->GetTarget().name.IsEmpty());
    EXPECT_EQ(m_connection->GetTarget().attributes.count, 1u);
    EXPECT_FALSE(m_connection->IsStarted());
}

TEST_F(RemoteServerConnectionTest, NoDeviceOrAFailedInitLeavesNone)
{
    // With an unknown module no device is made at all, whereas a failed init has already made one.
    m_connection->device_module = "FNoSuchNetworkDevice";
    EXPECT_FALSE(m_connection->StartNetwork());
    EXPECT_EQ(m_connection->GetDevice(), nullptr);
    m_connection->device_module = kFakeDeviceModule;
    FakeNetwork::Instance().fail_init = true;
    EXPECT_FALSE(m_connection->StartNetwork());
    EXPECT_EQ(m_connection->GetDevice(), nullptr);
    EXPECT_EQ(GetNetworkDevices().client, nullptr);
    // The device whose init failed must have been destroyed again, so both counters agree.
    EXPECT_EQ(FakeNetwork::Instance().devices_destroyed, FakeNetwork::Instance().devices_made);
}

TEST_F(RemoteServerConnectionTest, GivesUpOnThe61stHalfSecondPoll)
{
    ASSERT_TRUE(m_connection->StartNetwork());
    // A system-link session that no search finds.
    m_connection->GetTarget().kind = 0;
    m_connection->GetTarget().name = u"nowhere";
    const FsFrameTime frame = FsFrameTime::FromSeconds(0.5f);
    // Sixty polls of 0.5 s add up to exactly 30 s, which is still within the limit. The 61st
    // brings the time to 30.5, and the connection gives up.
    for (int i = 0; i < 60; ++i) {
        m_connection->Poll(frame);
    }
    EXPECT_FLOAT_EQ(m_connection->GetConnectTime(), 30.0f);
    EXPECT_FALSE(m_connection->HasGivenUp());
    EXPECT_TRUE(m_client.calls.empty());
    m_connection->Poll(frame);
    EXPECT_TRUE(m_connection->HasGivenUp());
    // The session is told just once that the join is over.
    ASSERT_EQ(m_client.calls.size(), 1u);
    EXPECT_EQ(m_client.calls[0], "ResetToFrontEnd");
    // Afterwards the device is only serviced.
    const u32 updates = Device()->updates;
    m_connection->Poll(frame);
    EXPECT_EQ(Device()->updates, updates + 1);
    // The 62nd poll updates the device but adds no time, so the value stays where the 61st left
    // it.
    EXPECT_FLOAT_EQ(m_connection->GetConnectTime(), 30.5f);
}

TEST_F(RemoteServerConnectionTest, TheConnectTagIsTheLastPingAttribute)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> attributes;  // (value, key)
        u32 tag;
    };
    // The last attribute whose key is exactly "ping" decides, even if its value is no number:
    // "0x10" followed by "a" gives 0. Values are read with C prefixes, so "0x10" is 16 and the
    // octal "017" is 15. "PING" does not count as the key, which leaves 0.
    const Case cases[] = {
        {{{"a", "ping"}, {"0x10", "ping"}}, 16},
        {{{"0x10", "ping"}, {"a", "ping"}}, 0},
        {{{"017", "ping"}}, 15},
        {{{"250", "track"}, {"42", "PING"}}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        FakeNetwork::Instance().Reset();
        FakeHostDevice* host = static_cast<FakeHostDevice*>(CreateNetworkDeviceServer(kFakeDeviceModule));
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(host->Host(u"box", nullptr, false, 8));
        host->SetJoinable(true);
        ASSERT_TRUE(m_connection->StartNetwork());
        qsSessionTarget& target = m_connection->GetTarget();
        // StopNetwork keeps the attributes, so without this the pairs of the previous case would
        // still be in the list.
        target.attributes = FcArray<qsSessionTarget::sAttribute>();
        for (const auto& [value, key] : c.attributes) {
            target.attributes.Add({FcString(value), FcString(key)});
        }
        // The name has to be set again for each case, because StopNetwork cleared it at the end of
        // the last one.
        target.name = u"box";
        // Raised beforehand so that the check below shows the connect itself lowering it.
        SetConnectionEstablished(true);
        m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
        EXPECT_TRUE(m_connection->IsConnected());
        EXPECT_FALSE(IsConnectionEstablished());
        EXPECT_EQ(Device()->GetConnectTag(), c.tag);
        // The client's link is stopped while its host still exists; the next case then builds both
        // anew.
        m_connection->StopNetwork();
        DestroyDevice(host, kFakeDeviceModule);
    }
}

TEST_F(RemoteServerConnectionTest, ARefusedConnectClearsTheTargetAndStops)
{
    ASSERT_TRUE(m_connection->StartNetwork());
    // Here the connect call itself fails, unlike a refusal, which comes from the host after the
    // link is up.
    FakeNetwork::Instance().fail_connect = true;
    m_connection->GetTarget().name = u"box";
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    EXPECT_FALSE(m_connection->IsConnected());
    EXPECT_TRUE(m_connection->GetTarget().name.IsEmpty());
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    // The second poll adds nothing to the 0.1 s of the first: with the target's name cleared, the
    // connection no longer counts or tries.
    EXPECT_FLOAT_EQ(m_connection->GetConnectTime(), 0.1f);
}

// A host whose session is full refuses the console: the connection is over
// and said to be refused, not lost, and it is not tried again.
TEST_F(RemoteServerConnectionTest, ARefusalEndsTheJoinAsRefusedNotLost)
{
    FakeHostDevice* host = static_cast<FakeHostDevice*>(CreateNetworkDeviceServer(kFakeDeviceModule));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->Host(u"box", nullptr, true, 8));
    host->SetJoinable(true);
    ASSERT_TRUE(m_connection->StartNetwork());
    // The host lets the console connect and then turns it away, so the refusal arrives one poll
    // after the connection.
    FakeNetwork::Instance().refuse_connect = true;
    m_connection->GetTarget().kind = 0;
    m_connection->GetTarget().name = u"box";
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    // The first poll only shows a link that is up; nothing yet tells it from an accepted one.
    ASSERT_TRUE(m_connection->IsConnected());
    EXPECT_FALSE(m_connection->WasRefused());
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    EXPECT_FALSE(m_connection->IsConnected());
    EXPECT_TRUE(m_connection->WasRefused());
    EXPECT_TRUE(m_connection->HasGivenUp());
    // A third poll with the host still there would connect again if the refusal did not end the
    // attempt.
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    EXPECT_FALSE(m_connection->IsConnected());
    // front() is evaluated only if the check fails, and then the list has an entry, so it is not
    // called on an empty one.
    EXPECT_TRUE(m_client.calls.empty()) << m_client.calls.front();
    DestroyDevice(host, kFakeDeviceModule);
}

TEST_F(RemoteServerConnectionTest, JoinsASystemLinkSessionByNameAndIsAccepted)
{
    FakeHostDevice* host = static_cast<FakeHostDevice*>(CreateNetworkDeviceServer(kFakeDeviceModule));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->Host(u"box", nullptr, true, 8));
    host->SetJoinable(true);
    ASSERT_TRUE(m_connection->StartNetwork());
    m_connection->GetTarget().kind = 0;
    // A mere beginning of the host's name. The poll that finds no match does not end the attempt,
    // so the corrected name connects on the next one.
    m_connection->GetTarget().name = u"bo";
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    EXPECT_FALSE(m_connection->IsConnected());  // the name must match whole
    m_connection->GetTarget().name = u"box";
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    ASSERT_TRUE(m_connection->IsConnected());
    // The host's acceptance arrives with the next update.
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    // The connecting poll itself told the session nothing; its first call is the acceptance with
    // the index.
    ASSERT_EQ(m_client.calls.size(), 1u);
    EXPECT_EQ(m_client.calls[0], "ConnectToServer 1");
    DestroyDevice(host, kFakeDeviceModule);
}

TEST_F(RemoteServerConnectionTest, TheLoadingTimeOutRunsFromLoadTrackToStartRace)
{
    ASSERT_TRUE(m_connection->StartNetwork());
    struct Case {
        qeClientMessage id;
        u32 before;
        u32 after;
    };
    // LoadTrack raises the time-out to at least 10000: 2000 becomes 10000, 12000 stays. StartRace
    // brings a value of 10000 or more back to 2000 and leaves a smaller one, such as 5000, as it
    // is.
    const Case cases[] = {
        {qeClientMessage::LoadTrack, 12000, 12000},
        {qeClientMessage::LoadTrack, 2000, 10000},
        {qeClientMessage::StartRace, 10000, 2000},
        {qeClientMessage::StartRace, 5000, 5000},
        {qeClientMessage::StartRace, 12000, 2000},
    };
    for (const Case& c : cases) {
        // Set directly on the device, so each case starts from its own value and not from the
        // result of the one before.
        Device()->timeout_extra = c.before;
        ReceiveId(c.id);
        EXPECT_EQ(Device()->timeout_extra, c.after) << M::OperationName(M::kToClient, static_cast<u8>(c.id));
    }
    EXPECT_EQ(m_client.calls.front(), "LoadTrack oval 3");
}

TEST_F(RemoteServerConnectionTest, NotificationsReachTheSession)
{
    ASSERT_TRUE(m_connection->StartNetwork());
    M m;
    m.id = static_cast<u8>(qeClientMessage::SetPaused);
    m.flag = true;
    m.player = 2;
    Receive(m);
    // A fresh message, so the flag and player of the pause do not carry over into the keyframe.
    m = M();
    m.id = static_cast<u8>(qeClientMessage::UpdateKeyframe);
    m.compact.server_time = 12.5f;
    Receive(m);
    EXPECT_FLOAT_EQ(m_connection->GetLastKeyframeTime(), 12.5f);
    EXPECT_FLOAT_EQ(m_client.keyframe_time_seen, 12.5f);
    // The network's own events.
    const u8 accepted[] = {M::kAccepted, 3};
    fcNetworkMessageReader acceptedReader(accepted, 2);
    acceptedReader.Seek(1);
    m_connection->OnNetworkMessage(M::kAccepted, acceptedReader);
    // A reader over one byte, already moved past it: the loss has no body. The byte itself holds
    // the other event's id, which does not matter, since the id passed as an argument decides.
    fcNetworkMessageReader lostReader(accepted, 1);
    lostReader.Seek(1);
    m_connection->OnNetworkMessage(M::kConnectionLost, lostReader);
    // Ids no console handles change nothing.
    for (u8 id : {u8(0), u8(3), u8(4), u8(7), u8(30), u8(255)}) {
        const u8 body[] = {id, 1, 2, 3};
        fcNetworkMessageReader reader(body, 4);
        reader.Seek(1);
        m_connection->OnNetworkMessage(id, reader);
        // The position is still just behind the id, so the body of an unhandled message is not
        // even read.
        EXPECT_EQ(reader.Tell(), 1u);
    }
    // The full list in order also shows that the six unhandled ids added no call. The keyframe was
    // given no blade count, and it arrives with 8.
    const std::vector<std::string> expected = {"SetPaused 1 2", "UpdateKeyframe 8", "ConnectToServer 3",
                                               "ResetToFrontEnd"};
    EXPECT_EQ(m_client.calls, expected);
}

// A host may announce its own end and go on sending (one frame can carry the
// loss and race messages after it): the session, back in the front end,
// hears nothing more, and the link is closed at the next poll; a new
// connection hears its host again.
TEST_F(RemoteServerConnectionTest, NothingReachesTheSessionAfterTheLinkWasLost)
{
    FakeHostDevice* host = static_cast<FakeHostDevice*>(CreateNetworkDeviceServer(kFakeDeviceModule));
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->Host(u"box", nullptr, true, 8));
    host->SetJoinable(true);
    ASSERT_TRUE(m_connection->StartNetwork());
    m_connection->GetTarget().kind = 0;
    m_connection->GetTarget().name = u"box";
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    // The first poll connects and the second takes in the acceptance, whose call is cleared below.
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    ASSERT_TRUE(Device()->IsConnected());
    m_client.calls.clear();

    // Handed to the connection directly, so the device's own link is still up, as it would be if
    // the host announced its end and kept sending.
    const u8 lost[] = {M::kConnectionLost};
    fcNetworkMessageReader lostReader(lost, 1);
    lostReader.Seek(1);
    m_connection->OnNetworkMessage(M::kConnectionLost, lostReader);
    EXPECT_TRUE(m_connection->WasLost());
    for (qeClientMessage id : {qeClientMessage::RaceFinished, qeClientMessage::RaceResults,
                               qeClientMessage::LoadTrack, qeClientMessage::StartRace, qeClientMessage::ReturnToLobby}) {
        // ReceiveId still expects each message to be read to its end, so a message that is dropped
        // must be consumed too and only kept from the session.
        ReceiveId(id);
    }
    // A second loss must not send the session to the front end again: the list below has a single
    // ResetToFrontEnd.
    m_connection->OnNetworkMessage(M::kConnectionLost, lostReader);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"ResetToFrontEnd"});
    // The link is closed here and not inside the message handler, so the device is still connected
    // until this poll.
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    EXPECT_FALSE(Device()->IsConnected());

    // Joining again starts a link of its own.
    m_connection->StopNetwork();
    ASSERT_TRUE(m_connection->StartNetwork());
    // The target is filled in again because stopping cleared its name.
    m_connection->GetTarget().kind = 0;
    m_connection->GetTarget().name = u"box";
    m_connection->Poll(FsFrameTime::FromSeconds(0.1f));
    EXPECT_FALSE(m_connection->WasLost());
    m_client.calls.clear();
    // The same message that was dropped above now gets through, so the loss belonged to the old
    // link only.
    ReceiveId(qeClientMessage::RaceFinished);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"RaceFinished"});
    DestroyDevice(host, kFakeDeviceModule);
}

TEST_F(RemoteServerConnectionTest, OnlyTheThirdInputsAtFourMillisecondsAreSentWithTheLatchedEdge)
{
    ASSERT_TRUE(m_connection->StartNetwork());
    FcArray<qsPlayerInput> inputs;
    qsPlayerInput input;
    input.player = 5;
    input.yoke.throttle.value = 1.0f;
    input.yoke.power.changed = 1;
    input.yoke.power.pressed = 1;
    inputs.Add(input);
    // Three calls of 0.004 s add up to 0.004, 0.008 and 0.012, and only the last passes the
    // throttle of 0.01. The press is in the first call alone, which is not sent, so it would be
    // lost without the latch.
    m_connection->SendInputs(inputs, 0.004f);
    EXPECT_TRUE(SentInputs().empty());
    // The press is over: released, not changed.
    inputs[0].yoke.power.changed = 0;
    inputs[0].yoke.power.pressed = 0;
    m_connection->SendInputs(inputs, 0.004f);
    EXPECT_TRUE(SentInputs().empty());
    m_connection->SendInputs(inputs, 0.004f);
    std::vector<M> sent = SentInputs();
    ASSERT_EQ(sent.size(), 1u);
    // The time starts again from 0 after a send; the 0.002 s beyond the throttle is not carried
    // over.
    EXPECT_FLOAT_EQ(m_connection->GetSendTime(), 0.0f);
    ASSERT_EQ(sent[0].inputs.count, 1u);
    EXPECT_EQ(sent[0].inputs[0].player, 5);
    EXPECT_FLOAT_EQ(sent[0].inputs[0].yoke.throttle.value, 1.0f);
    // The inputs of this call said released and unchanged, so the edge can only come from the
    // latch.
    EXPECT_TRUE(qcYoke::IsPressEdge(sent[0].inputs[0].yoke.power));
    // The latch was cleared by the send.
    for (int i = 0; i < 3; ++i) {
        // Three more calls are needed to reach the throttle again and get a second message to look
        // at.
        m_connection->SendInputs(inputs, 0.004f);
    }
    sent = SentInputs();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(qcYoke::IsPressEdge(sent[1].inputs[0].yoke.power));
}

TEST_F(RemoteServerConnectionTest, TheBandwidthFigureWaitsForFiveSendsAndNeedsAFrameTime)
{
    ASSERT_TRUE(m_connection->StartNetwork());
    FcArray<qsPlayerInput> inputs;
    // A single default entry keeps the message size constant, which makes the figure easy to work
    // out.
    inputs.Add(qsPlayerInput());
    // Each call sends: 24 bytes (id, count, one entry) each time.
    for (int i = 0; i < 5; ++i) {
        // A step of 0.02 s passes the throttle of 0.01 by itself, so no call is skipped.
        m_connection->SendInputs(inputs, 0.02f);
        EXPECT_EQ(m_connection->mean_bandwidth, 0u);
    }
    // The sixth call works out the figure from the five sends before it: 5 * 24 = 120 bytes over 5
    // * 0.02 = 0.1 s gives 1200.
    m_connection->SendInputs(inputs, 0.02f);
    EXPECT_EQ(m_connection->mean_bandwidth, 1200u);  // 24 / 0.02
    // Without a frame time there is nothing to divide by, and the figure is 0.
    m_connection->SendInputs(inputs, 0.0f);
    EXPECT_EQ(m_connection->mean_bandwidth, 0u);
    // So small a time gives a quotient far beyond a u32. The figure stops at the largest value,
    // since converting an out-of-range float to an integer is undefined in C++.
    m_connection->SendInputs(inputs, 1e-30f);
    EXPECT_EQ(m_connection->mean_bandwidth, 0xFFFFFFFFu);
}

TEST_F(RemoteServerConnectionTest, RequestsTravelOnTheirPaths)
{
    ASSERT_TRUE(m_connection->StartNetwork());
    m_connection->TrackLoaded(2);
    qsVoicePacketList voice;
    // Even an empty packet list is sent. Voice takes the path without either reliable flag, as the
    // inputs do.
    m_connection->SendVoiceData(2, voice);
    m_connection->RespawnPlayerAtSegment(1, 40);
    const auto& sent = FakeNetwork::Instance().sent;
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].bytes, (std::vector<u8>{15, 2}));
    EXPECT_TRUE(sent[0].reliable_send);
    EXPECT_EQ(sent[1].id, 7);
    EXPECT_FALSE(sent[1].reliable_send);
    EXPECT_FALSE(sent[1].reliable);
    // The id, the player, and then the segment as four bytes, low byte first: 40 is 40, 0, 0, 0.
    EXPECT_EQ(sent[2].bytes, (std::vector<u8>{21, 1, 40, 0, 0, 0}));
}

// A load message whose track name is refused (one that leaves its folder,
// or none) is said and reaches the session as no track, which fails to load
// as a missing one does: the console never waits in the lobby for it.
TEST_F(RemoteServerConnectionTest, ARefusedTrackLoadIsSaidAndReachesTheSessionAsNoTrack)
{
    ASSERT_TRUE(m_connection->StartNetwork());
    for (const char* name : {"../../../../etc", ""}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so that the single call expected below belongs to this pass.
        m_client.calls.clear();
        M m;
        m.id = static_cast<u8>(qeClientMessage::LoadTrack);
        m.track_name = name;
        m.lap_count = 3;
        // Built by hand instead of through Receive, so that the capture of stderr can wrap the
        // delivery alone.
        const std::vector<u8> bytes = MessageBytes(m, M::kToClient);
        ASSERT_FALSE(bytes.empty());
        fcNetworkMessageReader reader(bytes.data(), static_cast<u32>(bytes.size()));
        u8 id = 0;
        reader.Nat8(&id);
        // From here on stderr is held back until GetCapturedStderr ends the capture, so nothing
        // but the delivery belongs between the two.
        testing::internal::CaptureStderr();
        m_connection->OnNetworkMessage(id, reader);
        const std::string said = testing::internal::GetCapturedStderr();
        // Only the fixed beginning is compared; the reason in the brackets is left open, and the
        // text is printed if the check fails.
        EXPECT_NE(said.find("warning: the host's track load is refused ("), std::string::npos) << said;
        ASSERT_EQ(m_client.calls.size(), 1u);
        // The lap count becomes 0 along with the empty name, although the message asked for 3
        // laps.
        EXPECT_EQ(m_client.calls.front(), "LoadTrack  0");
    }
}
