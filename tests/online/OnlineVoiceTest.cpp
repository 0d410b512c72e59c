// The online service manager's voice chat over the scripted voice engine: the
// routing of talkers in headset and speaker mode, the refusal of the
// speakers, communicators plugged and pulled, the pacing and holding of this
// console's packets, the checks on other consoles' packets and mute
// requests, masks, and no voice without the console's sound device.
#include "online/qcClientOnlineManagerXbox.h"
#include "platform/voice/ScriptedVoiceEngine.h"
#include "platform/voice/VoicePacketBytes.h"
#include "server/race/qiClientConnection.h"
#include "server/race/qiVoiceSession.h"
#include "server/race/qsVoicePacketList.h"
#include "tests/client/QuietServerConnection.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/support/RecordingSoundDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::voice::kNever;
using platform::voice::TalkerId;

namespace {

// Keeps what the manager sends to the other consoles. For voice data only the number of packets in
// a list is stored, so one entry in sends is one transmission.
class tVoiceServer final : public tQuietServerConnection {
public:
    void SendVoiceData(u8 source, const qsVoicePacketList& list) override { sends.push_back(list.packets.count); }
    void SendVoiceMute(u8 source, u8 target, u8 a, u8 b, bool flag) override { ++mutes; }
    void SendCommunicatorState(u8 connection, u8 port, bool flag) override { states.push_back({port, flag}); }
    std::vector<u32> sends;
    u32 mutes = 0;
    std::vector<std::pair<u8, bool>> states;
};

// The session that voice asks about its players and its state. Tests change state, allowed and
// ports between calls to steer the manager. This console is number 0, so talkers of console 1 are
// another console's.
class tVoiceSession final : public qiVoiceSession {
public:
    u32 GetVoiceClientState() const override { return state; }
    u8 GetVoiceConsole() const override { return 0; }
    qiServerConnection* GetVoiceServer() const override { return server; }
    bool IsVoiceAllowedNow() const override { return allowed; }
    bool GetRemoteVoicePlayer(u32, sRemotePlayer&) const override { return false; }
    // The slot is an index into ports, not a port: with ports {0, 2}, slot 1 answers port 2 and
    // player 1. Past the end it answers false and leaves out untouched.
    bool GetLocalVoicePlayer(u32 slot, sLocalPlayer& out) const override
    {
        if (slot >= ports.size()) {
            return false;
        }
        out.port = ports[slot];
        out.player = static_cast<u8>(slot);
        out.info.name = FcString("Pilot");
        return true;
    }
    void SetLocalVoicePlayerInfo(u32, const qsPlayerInfo&) override {}

    u32 state = qiClientConnection::kStateLobby;
    bool allowed = true;
    std::vector<u8> ports;
    qiServerConnection* server = nullptr;
};

// The resolver lambda captures nothing, so it reaches the running test's session through this
// pointer.
tVoiceSession* g_session = nullptr;

class OnlineVoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(sound.Get(), nullptr);
        before = GetSoundDevice();
        SetSoundDevice(sound.Get());
        resolver = qiVoiceSession::GetResolver();
        g_session = &session;
        qiVoiceSession::SetResolver([](qcClient*) -> qiVoiceSession* { return g_session; });
        session.server = &server;
        // The session's address stands in a client's place; the resolver ignores its argument and
        // answers g_session.
        on.manager.SetClient(reinterpret_cast<qcClient*>(&session));
        // The manager owns the engine it is given. The raw pointer kept here lets tests look
        // inside it, and is replaced whenever the manager has another engine made.
        on.manager.SetVoiceEngineMaker([this]() -> std::unique_ptr<platform::voice::Engine> {
            std::string error;
            auto made = platform::voice::ScriptedVoiceEngine::Create(platform::voice::EngineParameters{}, error);
            engine = made.get();
            return made;
        });
    }
    // Members are destroyed in reverse order, so the server and the session go before the manager.
    // The manager is cut off from them here first, and the resolver and sound device found at the
    // start are put back for the next test.
    void TearDown() override
    {
        on.manager.SetClient(nullptr);
        qiVoiceSession::SetResolver(resolver);
        g_session = nullptr;
        SetSoundDevice(before);
    }

    // Voice for offline players on the given ports, talkers of console 1.
    void StartWith(std::vector<u8> ports)
    {
        // The ports must be in place before the players are added, since AddOfflinePlayer takes a
        // slot that the session turns into a port. The second reset, with false, is the one after
        // which voice is active, and talkers are registered on it.
        session.ports = ports;
        on.manager.ResetVoice(true);
        for (u32 i = 0; i < ports.size(); ++i) {
            on.manager.AddOfflinePlayer(i);
        }
        on.manager.ResetVoice(false);
        // A failure here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(on.manager.IsVoiceActive());
        on.manager.RegisterTalkers(1);
    }

    // What each local port, and last the speakers, would play of one talker of console 1. The
    // bound is inclusive because the speakers are numbered right after the four ports, giving five
    // entries.
    std::vector<u32> Priorities(u8 remotePort = 0) const
    {
        std::vector<u32> out;
        for (u32 port = 0; port <= platform::voice::kSpeakers; ++port) {
            out.push_back(engine->GetPlaybackPriority(TalkerId{remotePort, 1, 0}, port));
        }
        return out;
    }

    // Feeds packets of ten zero bytes as if recorded on the port; no time passes, so only the
    // count can trigger a send.
    void Chat(u32 count, u8 port = 0)
    {
        const u8 data[10] = {};
        for (u32 i = 0; i < count; ++i) {
            on.manager.OnLocalChatData(port, data, 10);
        }
    }

    tRecordingSoundDevice sound;
    tcScriptedManager on;
    tVoiceSession session;
    tVoiceServer server;
    platform::voice::Engine* engine = nullptr;
    qiVoiceSession::Resolver resolver = nullptr;
    FiSoundDevice* before = nullptr;
};

}  // namespace

TEST_F(OnlineVoice, RoutingInHeadsetAndSpeakerModes)
{
    StartWith({0, 2});
    // Voice starts through the speakers; a communicator switches to headsets.
    EXPECT_TRUE(on.manager.IsVoiceThroughSpeakers());
    // A port that hears the talker has its own number as priority, so ports 0 and 2 give 0 and 2;
    // kNever means it does not hear. In speaker mode only the last entry can be open, with
    // priority 0.
    const struct {
        u8 speakers;
        u8 muted_port;       // 255: none
        u8 remote_muted_port;
        std::vector<u32> expected; // ports 0-3, speakers
    } cases[] = {
        {0, 255, 255, {0, kNever, 2, kNever, kNever}},
        {0, 0, 255, {kNever, kNever, 2, kNever, kNever}},
        {0, 255, 2, {0, kNever, kNever, kNever, kNever}},
        {1, 255, 255, {kNever, kNever, kNever, kNever, 0}},
        // The speakers are everyone's: muted on either side by any port, never.
        {1, 2, 255, {kNever, kNever, kNever, kNever, kNever}},
        {1, 255, 0, {kNever, kNever, kNever, kNever, kNever}},
    };
    // Both kinds of mute are set for all four ports in every case, which wipes those of the case
    // before; 255 matches no port and so clears them all.
    for (const auto& c : cases) {
        for (u8 port = 0; port < 4; ++port) {
            on.manager.SetTalkerMuted(1, 0, port, port == c.muted_port);
            on.manager.SetTalkerRemoteMute(1, 0, port, port == c.remote_muted_port);
        }
        on.manager.SetVoiceThroughSpeakers(c.speakers);
        EXPECT_EQ(Priorities(), c.expected) << "speakers " << int(c.speakers) << " muted " << int(c.muted_port)
                                            << " remote " << int(c.remote_muted_port);
    }
    // A port without a voice player never hears; out-of-range mute requests
    // from a peer change nothing.
    on.manager.SetVoiceThroughSpeakers(0);
    // The last case left a remote mute on port 0, which would hide the effect of the requests
    // below.
    for (u8 port = 0; port < 4; ++port) {
        on.manager.SetTalkerMuted(1, 0, port, false);
        on.manager.SetTalkerRemoteMute(1, 0, port, false);
    }
    // In turn a listening port, a talker's port and a console that do not exist here. Had one been
    // taken for port 0, the first priority would turn to kNever.
    on.manager.SetTalkerRemoteMute(1, 0, 200, true);
    on.manager.SetTalkerRemoteMute(1, 9, 0, true);
    on.manager.SetTalkerRemoteMute(7, 0, 0, true);
    EXPECT_EQ(Priorities(), (std::vector<u32>{0, kNever, 2, kNever, kNever}));
    // Talkers leave with their console.
    on.manager.UnregisterTalkers(1);
    EXPECT_EQ(engine->GetRemoteTalkerCount(), 0u);
}

TEST_F(OnlineVoice, SpeakersRefusedWhileASignedInAccountIsBarredHeadsetsAlwaysTaken)
{
    StartWith({0});
    // Only an account that is not a guest and may not use voice blocks the speakers; a barred
    // guest does not.
    const struct {
        u32 guest;
        u8 voice_allowed;
        bool speakers_taken;
    } cases[] = {{0, 1, true}, {0, 0, false}, {1, 0, true}};
    for (const auto& c : cases) {
        on.manager.logged_on_players.count = 0;
        // The account sits on port 1 while the voice player is on port 0, so the refusal does not
        // depend on the barred account being a voice player.
        qsOnlinePlayerInfo player = tcScriptedManager::Entry("Ada", 1, c.guest);
        player.voice_allowed = c.voice_allowed;
        on.manager.logged_on_players.Add(player);
        // Voice starts in speaker mode, so it is put on headsets first; otherwise a refused switch
        // would look like an accepted one.
        on.manager.SetVoiceThroughSpeakers(0);
        EXPECT_FALSE(on.manager.IsVoiceThroughSpeakers());
        on.manager.SetVoiceThroughSpeakers(1);
        EXPECT_EQ(on.manager.IsVoiceThroughSpeakers(), c.speakers_taken) << "guest " << c.guest;
        on.manager.SetVoiceThroughSpeakers(0);
        EXPECT_FALSE(on.manager.IsVoiceThroughSpeakers());
    }
    on.manager.logged_on_players.count = 0;
}

TEST_F(OnlineVoice, APluggedCommunicatorTakesHeadsetsAndTheLastPulledGivesTheSpeakersBack)
{
    StartWith({0, 2});
    // The speakers return only when the count reaches zero: after port 0 is pulled, port 2 still
    // holds the headsets. Pulling port 2 a second time leaves the count at 0 instead of wrapping
    // below it.
    const struct {
        u32 port;
        u32 event; // 0 plugged, 1 pulled
        bool speakers;
        u32 count;
    } steps[] = {{0, 0, false, 1}, {2, 0, false, 2}, {0, 1, false, 1}, {2, 1, true, 0}, {2, 1, true, 0},
                 // A port without a voice player changes no count.
                 {3, 0, true, 0}};
    for (const auto& step : steps) {
        on.manager.OnCommunicator(step.port, step.event);
        EXPECT_EQ(on.manager.IsVoiceThroughSpeakers(), step.speakers) << step.port << " " << step.event;
        EXPECT_EQ(on.manager.communicator_count, step.count);
    }
    EXPECT_TRUE(on.manager.GetVoicePortState(0) == false && on.manager.GetVoicePortState(3) == false);
    on.manager.OnCommunicator(2, 0);
    EXPECT_TRUE(on.manager.GetVoicePortState(2));
    // The other consoles hear of each plug of a voice player's port.
    const std::vector<std::pair<u8, bool>> sent = {{0, true}, {2, true}, {0, false}, {2, false}, {2, false}, {2, true}};
    // The second pull of port 2 is sent again although it changed no count, and port 3 does not
    // appear at all.
    EXPECT_EQ(server.states, sent);
}

TEST_F(OnlineVoice, PacketsGoOutAtTheTwentiethOrAfterAFifthOfASecondAndAreHeldInTheFrontEnd)
{
    StartWith({0});
    Chat(19);
    EXPECT_TRUE(server.sends.empty());
    // The twentieth packet sends the list at once, without waiting for an update.
    Chat(1);
    EXPECT_EQ(server.sends, std::vector<u32>{20});
    Chat(5);
    // 0.1 seconds is below the fifth of a second; the next update brings the wait to 0.25 and the
    // five packets go.
    on.manager.Update(0.1f);
    EXPECT_EQ(server.sends.size(), 1u);
    on.manager.Update(0.15f);
    EXPECT_EQ(server.sends, (std::vector<u32>{20, 5}));
    // A port without voice sends nothing.
    Chat(30, 1);
    on.manager.Update(0.3f);
    EXPECT_EQ(server.sends.size(), 2u);
    // In client state 1 nothing goes; the held queue keeps its newest 100.
    session.state = qiClientConnection::kStateFrontEnd;
    // 150 packets on a queue that holds 100: the oldest 50 are dropped, and the twentieth no
    // longer triggers a send.
    Chat(150);
    on.manager.Update(0.5f);
    EXPECT_EQ(server.sends.size(), 2u);
    EXPECT_EQ(on.manager.voice_packets.count, 100u);
    session.state = qiClientConnection::kStateRacing;
    // The held packets leave as one list of 100, not in groups of twenty.
    on.manager.Update(0.25f);
    EXPECT_EQ(server.sends, (std::vector<u32>{20, 5, 100}));
    // The front end without the lobby in its history: nothing is queued.
    session.allowed = false;
    // 25 packets would be enough to send at once, and the update is longer than the wait, so only
    // the session's refusal keeps them back.
    Chat(25);
    on.manager.Update(0.25f);
    EXPECT_EQ(server.sends.size(), 3u);
    EXPECT_EQ(on.manager.voice_packets.count, 0u);
}

TEST_F(OnlineVoice, OtherConsolesPacketsReachOnlyRegisteredTalkersAndLowerTheMusicForTwoSeconds)
{
    StartWith({0});
    ASSERT_TRUE(on.manager.IsVoiceThroughSpeakers());
    sound.Get()->SetVolume(2, 0.8f);
    sound.Get()->SetVolume(1, 0.7f);
    // These levels are what the end of the lowering restores, so they must be read before the
    // first packet arrives.
    on.manager.Update(0.02f); // the player's levels are read
    platform::voice::VoicePacketBytes loud;
    loud.level = 120;
    FcArray<qsVoicePacket> packets;
    qsVoicePacket packet;
    loud.Write(reinterpret_cast<u8(&)[10]>(packet.data));
    // Ports run from 0 to 3, so 4 is the first one past the end.
    for (u8 port : {7, 4}) { // no such port
        packet.player = port;
        packets.Add(packet);
    }
    on.manager.ReceiveVoicePackets(1, &packets);
    on.manager.ReceiveVoicePackets(5, &packets); // no talkers of console 5
    packets.count = 0;
    packet.player = 3;
    packets.Add(packet);
    // The port is valid now, so only the unregistered console keeps this packet out.
    on.manager.ReceiveVoicePackets(5, &packets);
    EXPECT_FALSE(engine->IsRemoteTalking(TalkerId{3, 5, 0}));
    on.manager.ReceiveVoicePackets(1, &packets);
    EXPECT_TRUE(engine->IsRemoteTalking(TalkerId{3, 1, 0}));
    // The lowering moves two levels in opposite directions: level 2 falls from 0.8 to 0.5 while
    // level 1 rises from 0.7 to 0.99.
    EXPECT_FLOAT_EQ(sound.Get()->GetVolume(2), 0.5f);
    EXPECT_FLOAT_EQ(sound.Get()->GetVolume(1), 0.99f);
    // Packets keep coming: the music stays down.
    for (int i = 0; i < 3; ++i) {
        // Three seconds pass in all, more than the two that the lowering lasts, but each packet
        // starts the two seconds again.
        on.manager.Update(1.0f);
        on.manager.ReceiveVoicePackets(1, &packets);
    }
    EXPECT_FLOAT_EQ(sound.Get()->GetVolume(2), 0.5f);
    // One second since the last packet is still within the two; the update after it makes 2.1 and
    // both levels return.
    on.manager.Update(1.0f);
    EXPECT_FLOAT_EQ(sound.Get()->GetVolume(2), 0.5f);
    on.manager.Update(1.1f);
    EXPECT_FLOAT_EQ(sound.Get()->GetVolume(2), 0.8f);
    EXPECT_FLOAT_EQ(sound.Get()->GetVolume(1), 0.7f);
}

TEST_F(OnlineVoice, MasksByKeyAndVoiceWithoutTheSoundDevice)
{
    StartWith({0});
    const FcArray<FcString>* names = on.manager.GetVoiceMaskNames();
    ASSERT_EQ(names->count, 12u);
    EXPECT_STREQ((*names)[0].GetChars(), "voice_mask_none");
    EXPECT_STREQ((*names)[11].GetChars(), "player_dodov");
    EXPECT_TRUE(on.manager.SetVoiceMask(FcString("player_sun"), 1));
    EXPECT_STREQ(on.manager.GetVoiceMaskName(1)->GetChars(), "player_sun");
    // Keys are compared with their case, and a refused key leaves the port's mask as it was.
    EXPECT_FALSE(on.manager.SetVoiceMask(FcString("player_Sun"), 1));
    // The key is a known one; the port 4 is what is refused.
    EXPECT_FALSE(on.manager.SetVoiceMask(FcString("voice_mask_none"), 4));
    EXPECT_STREQ(on.manager.GetVoiceMaskName(1)->GetChars(), "player_sun");

    // Stopping voice that lowered nothing leaves the player's levels alone.
    sound.Get()->SetVolume(2, 0.3f);
    // No update has run since the level was set to 0.3, so a stop that restored levels regardless
    // would overwrite it.
    on.manager.StopVoice();
    EXPECT_FALSE(on.manager.IsVoiceActive());
    EXPECT_FLOAT_EQ(sound.Get()->GetVolume(2), 0.3f);

    // No sound device: voice runs all the same (the talkers and their
    // masks need none); nothing of the sound's levels is touched.
    SetSoundDevice(nullptr);
    on.manager.ResetVoice(false);
    EXPECT_TRUE(on.manager.IsVoiceActive());
    // Starting voice that already runs answers 0 and is no error.
    EXPECT_EQ(on.manager.StartVoice(), 0);
    on.manager.RegisterTalkers(1);
    EXPECT_TRUE(on.manager.SetVoiceMask(FcString("player_sun"), 0));
    // Twenty packets and an update take the sending path with no device set.
    Chat(20);
    on.manager.Update(0.1f);
    // Read from the device that was taken away, which still has the level set before voice
    // stopped.
    EXPECT_FLOAT_EQ(sound.Get()->GetVolume(2), 0.3f);
}
