// A message read from the wire becomes the call it stands for, with the
// arguments in the operation's own order.
#include "server/race/qiClientConnection.h"
#include "server/race/qiServerConnection.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"
#include "tests/server/remote/RaceMessageSamples.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace {

using M = qsConnectionMessage;

// Appends "Name(a, b)"; numbers as numbers, also bytes.
template <typename... Args>
void AppendCall(std::string& calls, const char* name, const Args&... args)
{
    // The stream's default precision gives 301.25 for 301.25f and 0.6 for 0.6f. Calls are appended
    // with nothing between them, so a second, unexpected call makes the text differ from the
    // expected one.
    std::ostringstream out;
    out << name << "(";
    // The fold below runs left to right: the separator is empty for the first argument and a comma
    // after it. Unary plus turns a u8 or bool into an int, so u8(3) prints as 3 and not as a
    // character, while a char pointer still prints as text. With no arguments, as in StartRace(),
    // the fold is empty and this variable goes unused.
    [[maybe_unused]] const char* separator = "";
    ((out << separator << +args, separator = ", "), ...);
    out << ")";
    calls += out.str();
}

// Writes each call as its name and arguments.
class RecordingSession : public qiClientConnection {
public:
    FiObject* Clone() const override { return nullptr; }

    void ConnectionAdded(u8 c) override { Log("ConnectionAdded", c); }
    void ConnectionRemoved(u8 c) override { Log("ConnectionRemoved", c); }
    void PlayerAdded(u8 owner, u8 local, u8 player, u32 port, const qsPlayerInfo& info, u8 method,
                     u32 state) override
    {
        // Of the info only the name is logged; the other six values appear in the order of the
        // parameters, as in PlayerAdded(8, 1, 6, 2, abc, 2, 6).
        Log("PlayerAdded", owner, local, player, port, info.name.GetChars(), method, state);
    }
    void PlayerRejected(u8 local) override { Log("PlayerRejected", local); }
    void PlayerRemoved(u8 player, float time) override { Log("PlayerRemoved", player, time); }
    void PlayerInfoChanged(u8 player, const qsPlayerInfo& info) override
    {
        Log("PlayerInfoChanged", player, info.character);
    }
    void LoadTrack(const FcString& track, u8 laps) override { Log("LoadTrack", track.GetChars(), laps); }
    void UpdateCountdown(float progress) override { Log("UpdateCountdown", progress); }
    // No row of the expected table names this call, so its bare name in the log is enough to fail
    // a test that reaches it by mistake.
    void PlaceOnGrid(u8, const FcVector&, const FcQuaternion&, u32, bool) override { Log("PlaceOnGrid"); }
    void RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions) override
    {
        // Keyframes and arrays are logged by their counts, which keeps the expected text short.
        // The sample has two blades and two places, giving RaceInitialised(2, 2).
        Log("RaceInitialised", keyframe.blade_count, positions.count);
    }
    void StartRace() override { Log("StartRace"); }
    void RaceResults(float time, const FcArray<u8>& places) override { Log("RaceResults", time, places.count); }
    void ReturnToLobby() override { Log("ReturnToLobby"); }
    void PlayerStateChanged(u8 player, u32 state) override { Log("PlayerStateChanged", player, state); }
    void UpdateKeyframe(const qsServerKeyframe& keyframe) override
    {
        Log("UpdateKeyframe", keyframe.blade_count, keyframe.server_time);
    }
    void SetLapData(u8 player, const sLapData& lap) override { Log("SetLapData", player, lap.lap_count); }
    void RaceFinished(u8 winner) override { Log("RaceFinished", winner); }
    void SetPlayerPosition(u8 player, u8 position) override { Log("SetPlayerPosition", player, position); }
    void SetPaused(bool paused, u8 player) override { Log("SetPaused", paused, player); }
    void ReceiveVoiceData(u8 source, const qsVoicePacketList& packets) override
    {
        Log("ReceiveVoiceData", source, packets.packets.count);
    }
    void SetVoiceMute(u8 c, u8 a, u8 b, bool flag) override { Log("SetVoiceMute", c, a, b, flag); }
    void SetCommunicatorState(u8 c, u8 local, bool flag) override { Log("SetCommunicatorState", c, local, flag); }
    void SetLobbyTrack(u32 track, u32 value) override { Log("SetLobbyTrack", track, value); }

    std::string calls;

private:
    template <typename... Args>
    void Log(const char* name, const Args&... args)
    {
        AppendCall(calls, name, args...);
    }
};

// Takes the server's side and logs its calls in the same text form. It shares no state with the
// session recorder, so a test can tell which of the two a message reached.
class RecordingServer : public qiServerConnection {
public:
    FiObject* Clone() const override { return nullptr; }

    // An address can differ from run to run, so only whether a client was passed is logged, as 1
    // or 0.
    void ConnectClient(u8 c, qiClientConnection* client) override { Log("ConnectClient", c, client != nullptr); }
    void AddPlayer(u8 c, u8 local, u32 port, const qsPlayerInfo& info) override
    {
        Log("AddPlayer", c, local, port, info.name.GetChars());
    }
    void RemovePlayer(u8 player) override { Log("RemovePlayer", player); }
    void SetPlayerInfo(u8 player, const qsPlayerInfo& info) override { Log("SetPlayerInfo", player, info.character); }
    void SetPlayerState(u8 player, s32 state) override { Log("SetPlayerState", player, state); }
    void RespawnPlayerSegmentsAway(u8 player, s32 n) override { Log("RespawnPlayerSegmentsAway", player, n); }
    void RespawnPlayerAtSegment(u8 player, u32 segment) override { Log("RespawnPlayerAtSegment", player, segment); }
    void TrackLoaded(u8 c) override { Log("TrackLoaded", c); }
    void ReadyToStart(u8 c) override { Log("ReadyToStart", c); }
    void EndRace(u8 c) override { Log("EndRace", c); }
    void LeaveRace(u8 c) override { Log("LeaveRace", c); }
    void RespawnPlayer(u8 player) override { Log("RespawnPlayer", player); }
    void TogglePause(u8 player) override { Log("TogglePause", player); }
    void RetirePlayer(u8 player) override { Log("RetirePlayer", player); }
    void AbortRace(u8 player) override { Log("AbortRace", player); }
    void SendInputs(const FcArray<qsPlayerInput>& inputs, float dt) override
    {
        // The sample sets inputs alone and its wire size leaves no room for a time step, so dt is
        // expected as 0.
        Log("SendInputs", inputs.count, dt);
    }
    void SendVoiceData(u8 source, const qsVoicePacketList& packets) override
    {
        Log("SendVoiceData", source, packets.packets.count);
    }
    void SendVoiceMute(u8 source, u8 target, u8 a, u8 b, bool flag) override
    {
        // Source, target and the two mute values are 1, 6, 9 and 4 in the sample, so swapping any
        // of them changes the text.
        Log("SendVoiceMute", source, target, a, b, flag);
    }
    void SendCommunicatorState(u8 c, u8 local, bool flag) override { Log("SendCommunicatorState", c, local, flag); }

    std::string calls;

private:
    template <typename... Args>
    void Log(const char* name, const Args&... args)
    {
        AppendCall(calls, name, args...);
    }
};

} // namespace

// Takes each sample through Write, Read and DeliverTo, with new recorders every time, and compares
// the one logged call with the table. A value lost or swapped at any of the three steps shows if
// the log includes it.
TEST(MessageDelivery, EachMessageBecomesItsCall)
{
    // Keyed by direction as well as id, because the two directions use the same numbers for
    // different messages: 9 is ConnectClient towards the server and UpdateKeyframe towards a
    // client.
    const std::map<std::pair<int, int>, std::string> expected = {
        {{M::kToServer, 7}, "SendVoiceData(3, 2)"},
        {{M::kToServer, 9}, "ConnectClient(4, 1)"},
        {{M::kToServer, 10}, "SendInputs(2, 0)"},
        {{M::kToServer, 11}, "AddPlayer(2, 1, 3, abc)"},
        {{M::kToServer, 12}, "RemovePlayer(6)"},
        {{M::kToServer, 13}, "SetPlayerInfo(5, 5)"},
        {{M::kToServer, 14}, "SetPlayerState(4, 2)"},
        {{M::kToServer, 15}, "TrackLoaded(1)"},
        {{M::kToServer, 16}, "ReadyToStart(7)"},
        {{M::kToServer, 17}, "LeaveRace(5)"},
        {{M::kToServer, 18}, "RespawnPlayer(3)"},
        {{M::kToServer, 19}, "TogglePause(2)"},
        {{M::kToServer, 20}, "RespawnPlayerSegmentsAway(1, -4)"},
        {{M::kToServer, 21}, "RespawnPlayerAtSegment(7, 118)"},
        {{M::kToServer, 22}, "AbortRace(1)"},
        {{M::kToServer, 23}, "SendVoiceMute(1, 6, 9, 4, 1)"},
        {{M::kToServer, 24}, "SendCommunicatorState(2, 3, 1)"},
        {{M::kToServer, 25}, "EndRace(6)"},
        {{M::kToServer, 26}, "RetirePlayer(5)"},
        {{M::kToClient, 8}, "ReceiveVoiceData(2, 2)"},
        {{M::kToClient, 9}, "UpdateKeyframe(8, 62)"},
        {{M::kToClient, 10}, "ConnectionAdded(3)"},
        {{M::kToClient, 11}, "ConnectionRemoved(4)"},
        {{M::kToClient, 12}, "PlayerAdded(8, 1, 6, 2, abc, 2, 6)"},
        {{M::kToClient, 13}, "PlayerRejected(2)"},
        {{M::kToClient, 14}, "PlayerRemoved(3, 12.5)"},
        {{M::kToClient, 15}, "PlayerInfoChanged(1, 5)"},
        {{M::kToClient, 16}, "PlayerStateChanged(2, 4)"},
        {{M::kToClient, 17}, "UpdateCountdown(0.6)"},
        {{M::kToClient, 18}, "LoadTrack(oval_2, 5)"},
        {{M::kToClient, 19}, "RaceInitialised(2, 2)"},
        {{M::kToClient, 20}, "StartRace()"},
        {{M::kToClient, 21}, "ReturnToLobby()"},
        {{M::kToClient, 22}, "SetLapData(4, 3)"},
        {{M::kToClient, 23}, "RaceFinished(255)"},
        {{M::kToClient, 24}, "SetPlayerPosition(5, 1)"},
        {{M::kToClient, 25}, "SetPaused(1, 2)"},
        {{M::kToClient, 26}, "SetVoiceMute(7, 1, 2, 1)"},
        {{M::kToClient, 27}, "SetCommunicatorState(1, 2, 1)"},
        {{M::kToClient, 28}, "RaceResults(301.25, 3)"},
        {{M::kToClient, 29}, "SetLobbyTrack(26, 16909060)"},
    };
    for (const RaceMessageSample& sample : RaceMessageSamples()) {
        SCOPED_TRACE(M::OperationName(sample.direction, sample.id));
        FcNetworkMessage out;
        MakeSample(sample).Write(sample.direction, out);
        // Byte 0 is the id, which Read takes as an argument, so the reader starts at the body. For
        // StartRace, one byte long, it starts with nothing left to read.
        fcNetworkMessageReader reader(out.GetData() + 1, out.GetSize() - 1);
        M received;
        ASSERT_EQ(received.Read(sample.direction, sample.id, reader), M::kRead);

        RecordingSession session;
        RecordingServer server;
        // Delivery to the server also takes the session, which is the client handed to
        // ConnectClient: hence the 1 in ConnectClient(4, 1).
        const bool delivered = sample.direction == M::kToClient ? received.DeliverTo(session)
                                                                : received.DeliverTo(server, &session);
        EXPECT_TRUE(delivered);
        // The lookup throws for a key the table lacks, so a new sample fails here until it has its
        // row.
        EXPECT_EQ(sample.direction == M::kToClient ? session.calls : server.calls,
                  expected.at({sample.direction, sample.id}));
        // Nothing reaches the other side.
        EXPECT_TRUE((sample.direction == M::kToClient ? server.calls : session.calls).empty());
    }
}

TEST(MessageDelivery, EventsAndForeignIdsMakeNoCall)
{
    RecordingSession session;
    RecordingServer server;
    // The elements must all be u8 for the list's type to be deduced, hence the casts on 0 and 30.
    // The ids are the four link events and two outside the range of the samples, which run from 7
    // to 29.
    for (u8 id : {u8(0), M::kConnectionLost, M::kAccepted, M::kConsoleJoined, M::kConsoleLeft, u8(30)}) {
        M message;
        message.id = id;
        // The cast makes the id print as a number on failure; a u8 would be streamed as a
        // character.
        EXPECT_FALSE(message.DeliverTo(session)) << int(id);
        EXPECT_FALSE(message.DeliverTo(server, &session)) << int(id);
    }
    M voice;
    // Id 8 becomes ReceiveVoiceData on a session, and its counterpart towards the server is 7, so
    // delivery to a server has to go by its own set of ids.
    voice.id = 8; // a console's message, not the server's
    EXPECT_FALSE(voice.DeliverTo(server, &session));
    // The recorders are shared by all the attempts above, so one look at the end covers each of
    // them.
    EXPECT_TRUE(session.calls.empty());
    EXPECT_TRUE(server.calls.empty());
}
