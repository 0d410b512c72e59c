/*
 * Turns a call on the race server or on a console's session into a network message, and back into
 * the same call at the other end. Write runs the layout of its direction over a MessageWriter;
 * Read runs that same layout over a MessageReader, which refuses values out of range, and
 * DeliverTo then makes the call. GetSendPath tells the sender which delivery guarantee to use. One
 * message object has members for all operations, and the id together with the direction decides
 * which of them count. A message from the wire is fit for DeliverTo only after Read returned
 * kRead.
 */
#include "server/remote/qsConnectionMessage.h"

#include "core/archive/FiArchive.h"
#include "server/race/qiClientConnection.h"
#include "server/race/qiServerConnection.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"

#include <algorithm>

namespace {

using Direction = qsConnectionMessage::Direction;

// Bytes of one entry of the inputs on the wire: the player and the yoke.
constexpr u32 kInputEntryBytes = 19;

// The names of the operations, by id.
constexpr const char* kServerNames[] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "SendVoiceData", nullptr, "ConnectClient",
    "SendInputs", "AddPlayer", "RemovePlayer", "SetPlayerInfo", "SetPlayerState", "TrackLoaded", "ReadyToStart",
    "LeaveRace", "RespawnPlayer", "TogglePause", "RespawnPlayerSegmentsAway", "RespawnPlayerAtSegment", "AbortRace",
    "SendVoiceMute", "SendCommunicatorState", "EndRace", "RetirePlayer",
};
// The ids are counted apart for each direction: 10 is SendInputs in the table above and
// ConnectionAdded here. An entry's position is its id, so an operation without a name at its id is
// neither written nor read. One with a name also needs a case in its layout, or Read would accept
// it without taking a body.
constexpr const char* kClientNames[] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "ReceiveVoiceData", "UpdateKeyframe",
    "ConnectionAdded", "ConnectionRemoved", "PlayerAdded", "PlayerRejected", "PlayerRemoved", "PlayerInfoChanged",
    "PlayerStateChanged", "UpdateCountdown", "LoadTrack", "RaceInitialised", "StartRace", "ReturnToLobby",
    "SetLapData", "RaceFinished", "SetPlayerPosition", "SetPaused", "SetVoiceMute", "SetCommunicatorState",
    "RaceResults", "SetLobbyTrack",
};

// The two sides of one message layout: MessageWriter puts the members into a
// network message, MessageReader takes them from a reader and checks each
// index as it arrives. A layout (the Transfer functions below) is written
// once and serves both.
class MessageWriter {
public:
    explicit MessageWriter(FcNetworkMessage& out) : m_out(out) {}

    void Nat8(u8 value) { m_out.Nat8(value); }
    void Nat32(u32 value) { m_out.Nat32(value); }
    void Int32(s32 value) { m_out.Int32(value); }
    void Float32(float value) { m_out.Float32(value); }
    void Bool(bool value) { m_out.Bool(value); }
    // Indices go out as they are; the range tests are on the receiving side, which refuses the
    // message.
    void Player(u8 value) { m_out.Nat8(value); }
    void Winner(u8 value) { m_out.Nat8(value); }
    void Connection(u8 value) { m_out.Nat8(value); }
    void OwningConnection(u8 value) { m_out.Nat8(value); }
    // A 32-bit member that travels in 8 or 16 bits.
    void Nat8Of32(u32 value) { m_out.Nat8(static_cast<u8>(value)); }
    // The cast keeps the low 16 bits, so 65536 would arrive as 0; Nat8Of32 likewise keeps 8 bits,
    // and 300 would arrive as 44. The member has to fit its wire width before it is sent.
    void Nat16Of32(u32 value) { m_out.Nat16(static_cast<u16>(value)); }
    void TrackName(const FcString& name) { m_out.String(name); }
    void Info(const qsPlayerInfo& info) { Write(m_out, info); }
    void Voice(const qsVoicePacketList& voice) { Write(m_out, voice); }
    // The FcArray block: Nat32 count, then the entries.
    void Inputs(const FcArray<qsPlayerInput>& inputs)
    {
        m_out.Nat32(inputs.count);
        for (const qsPlayerInput& input : inputs) {
            Write(m_out, input);
        }
    }
    void Places(const FcArray<u8>& places) { places.Write(m_out); }
    void Lap(const sLapData& lap) { Write(m_out, lap); }
    void Keyframe(const qsServerKeyframe& keyframe) { WriteServerKeyframe(m_out, keyframe); }
    void Compact(const qsCompactKeyframe& compact) { Write(m_out, compact); }

private:
    FcNetworkMessage& m_out;
};

// A failed check marks the reader but does not stop the layout, so the members after it are still
// visited; qsConnectionMessage::Read looks at the failure once, at the end. Members that were
// already taken stay in the message.
class MessageReader {
public:
    explicit MessageReader(fcNetworkMessageReader& in) : m_in(in) {}

    void Nat8(u8& value) { m_in.Nat8(&value); }
    void Nat32(u32& value) { m_in.Nat32(&value); }
    void Int32(s32& value) { m_in.Int32(&value); }
    void Float32(float& value) { m_in.Float32(&value); }
    void Bool(bool& value) { m_in.Bool(&value); }
    void Player(u8& value) { Index(value, qsConnectionMessage::kPlayerPlaces, "player index beyond the eight places"); }
    // RaceFinished carries the winner in the player member, and kNoWinner has to pass although it
    // is no place; the plain limit of Player would refuse it.
    void Winner(u8& value)
    {
        m_in.Nat8(&value);
        if (value >= qsConnectionMessage::kPlayerPlaces && value != qsConnectionMessage::kNoWinner) {
            m_in.Fail("winner beyond the eight places");
        }
    }
    void Connection(u8& value)
    {
        Index(value, qsConnectionMessage::kConnections, "connection index beyond the eight connections");
    }
    // Lets through one value more than Connection does, kConnections itself, which PlayerAdded may
    // carry for a player's owner.
    void OwningConnection(u8& value)
    {
        Index(value, qsConnectionMessage::kConnections + 1, "owning connection beyond the connections");
    }
    void Nat8Of32(u32& value)
    {
        u8 narrow = 0;
        m_in.Nat8(&narrow);
        value = narrow;
    }
    void Nat16Of32(u32& value)
    {
        u16 narrow = 0;
        m_in.Nat16(&narrow);
        value = narrow;
    }
    void TrackName(FcString& name)
    {
        m_in.String(name);
        // The name is judged only if it could be read, so that a message cut short is reported as
        // that and not as a bad name.
        if (!m_in.Failed() && !IsPlainTrackName(name)) {
            m_in.Fail("track name is not a plain name");
        }
    }
    void Info(qsPlayerInfo& info)
    {
        // Starts from defaults, so that nothing of a player read earlier into this message
        // remains.
        info = qsPlayerInfo();
        Read(m_in, info);
        if (!m_in.Failed() && !IsCharacterIndex(info.character)) {
            m_in.Fail("character index beyond the twelve pilots");
        }
    }
    void Voice(qsVoicePacketList& voice) { Read(m_in, voice); }
    // Every entry starts from neutral controls: the yoke's wire form does
    // not carry all of it.
    void Inputs(FcArray<qsPlayerInput>& inputs)
    {
        // The count stays 0 until every entry has been read, so a refused send leaves an empty
        // list and not a half-filled one.
        inputs.count = 0;
        u32 count = 0;
        m_in.Nat32(&count);
        if (m_in.Failed()) {
            return;
        }
        if (count > qsConnectionMessage::kPlayerPlaces) {
            m_in.Fail("more than eight inputs in one send");
            return;
        }
        // Tested before anything is allocated: three inputs need 3 * 19 = 57 bytes, so a count of
        // 3 with 50 bytes left is refused here. The widening to 64 bits keeps the product from
        // wrapping, whatever the limit above is.
        if (u64(count) * kInputEntryBytes > m_in.Remaining()) {
            m_in.Fail("input count beyond the data");
            return;
        }
        if (count > inputs.capacity && !inputs.SetCapacity(count)) {
            m_in.Fail("out of memory for the inputs");
            return;
        }
        for (u32 i = 0; i < count; ++i) {
            inputs.items[i] = qsPlayerInput();
            Read(m_in, inputs.items[i]);
            if (inputs.items[i].player >= qsConnectionMessage::kPlayerPlaces) {
                m_in.Fail("input for a player index beyond the eight places");
            }
            if (m_in.Failed()) {
                return;
            }
        }
        inputs.count = count;
    }
    void Places(FcArray<u8>& places)
    {
        places.count = 0;
        u32 count = 0;
        m_in.Nat32(&count);
        if (m_in.Failed()) {
            return;
        }
        if (count > qsConnectionMessage::kPlayerPlaces) {
            m_in.Fail("more than eight places");
            return;
        }
        // An entry is one byte, so the count itself is the number of bytes needed. Once this test
        // has passed, the block read below cannot run short.
        if (count > m_in.Remaining()) {
            m_in.Fail("place count beyond the data");
            return;
        }
        if (count > places.capacity && !places.SetCapacity(count)) {
            m_in.Fail("out of memory for the places");
            return;
        }
        m_in.Nat8Array(places.items, count);
        places.count = count;
    }
    void Lap(sLapData& lap)
    {
        lap = sLapData();
        Read(m_in, lap);
    }
    void Keyframe(qsServerKeyframe& keyframe)
    {
        keyframe = qsServerKeyframe();
        ReadServerKeyframe(m_in, keyframe);
    }
    // No reset here, unlike Keyframe and Lap: this Read clears the block itself.
    void Compact(qsCompactKeyframe& compact) { Read(m_in, compact); }

private:
    // The limit is the first value refused: with eight places, 7 passes and 8 does not. The
    // refused value stays in the member, so only the reader's failure tells that it is bad.
    void Index(u8& value, u32 limit, const char* reason)
    {
        m_in.Nat8(&value);
        if (value >= limit) {
            m_in.Fail(reason);
        }
    }

    fcNetworkMessageReader& m_in;
};

// The layouts of the requests to the server; false for an id that names none.
template <typename Io, typename Message>
bool TransferToServer(Io& io, Message& m)
{
    // Message is const when Write calls this and plain when Read does, so one list of calls serves
    // both. The order of the calls in a case is the order on the wire, and changing it changes the
    // format for both ends.
    switch (static_cast<qeServerMessage>(m.id)) {
    case qeServerMessage::SendVoiceData:
        io.Connection(m.connection);
        io.Voice(m.voice);
        return true;
    case qeServerMessage::SendInputs:
        io.Inputs(m.inputs);
        return true;
    case qeServerMessage::AddPlayer:
        io.Connection(m.connection);
        io.Nat8(m.local_player);
        io.Nat32(m.controller_port);
        io.Info(m.info);
        return true;
    case qeServerMessage::SetPlayerInfo:
        io.Player(m.player);
        io.Info(m.info);
        return true;
    case qeServerMessage::SetPlayerState:
        // Sent as Int32, taken as Nat32: the same four bytes.
        io.Player(m.player);
        io.Nat32(m.player_state);
        return true;
    case qeServerMessage::RespawnPlayerSegmentsAway:
    case qeServerMessage::RespawnPlayerAtSegment:
        // The segment index is sent as Nat32 and taken as Int32.
        io.Player(m.player);
        io.Int32(m.segments);
        return true;
    case qeServerMessage::SendVoiceMute:
        io.Connection(m.connection);
        io.Connection(m.target_connection);
        io.Nat8(m.mute_values[0]);
        io.Nat8(m.mute_values[1]);
        io.Bool(m.flag);
        return true;
    case qeServerMessage::SendCommunicatorState:
        io.Connection(m.connection);
        io.Nat8(m.local_player);
        io.Bool(m.flag);
        return true;
    case qeServerMessage::ConnectClient:
    case qeServerMessage::TrackLoaded:
    case qeServerMessage::ReadyToStart:
    case qeServerMessage::LeaveRace:
    case qeServerMessage::EndRace:
        io.Connection(m.connection);
        return true;
    case qeServerMessage::RemovePlayer:
    case qeServerMessage::RespawnPlayer:
    case qeServerMessage::TogglePause:
    case qeServerMessage::AbortRace:
    case qeServerMessage::RetirePlayer:
        io.Player(m.player);
        return true;
    }
    return false;
}

// The layouts of the notifications to a console.
template <typename Io, typename Message>
bool TransferToClient(Io& io, Message& m)
{
    switch (static_cast<qeClientMessage>(m.id)) {
    case qeClientMessage::ReceiveVoiceData:
        io.Connection(m.connection);
        io.Voice(m.voice);
        return true;
    case qeClientMessage::UpdateKeyframe:
        io.Compact(m.compact);
        return true;
    case qeClientMessage::ConnectionAdded:
    case qeClientMessage::ConnectionRemoved:
        io.Connection(m.connection);
        return true;
    case qeClientMessage::PlayerAdded:
        io.OwningConnection(m.connection);
        io.Nat8(m.local_player);
        io.Player(m.player);
        io.Nat32(m.controller_port);
        io.Info(m.info);
        io.Nat8(m.control_method);
        // Eight bits here, but 32 in PlayerStateChanged, so a state has to stay below 256 to
        // arrive whole in both.
        io.Nat8Of32(m.player_state);
        return true;
    case qeClientMessage::PlayerRejected:
        io.Nat8(m.local_player);
        return true;
    case qeClientMessage::PlayerRemoved:
        // The call is (index, time); the wire has them the other way round.
        io.Float32(m.time);
        io.Player(m.player);
        return true;
    case qeClientMessage::PlayerInfoChanged:
        io.Player(m.player);
        io.Info(m.info);
        return true;
    case qeClientMessage::PlayerStateChanged:
        io.Player(m.player);
        io.Nat32(m.player_state);
        return true;
    case qeClientMessage::UpdateCountdown:
        io.Float32(m.time);
        return true;
    case qeClientMessage::LoadTrack:
        io.TrackName(m.track_name);
        io.Nat8(m.lap_count);
        return true;
    case qeClientMessage::RaceInitialised:
        // This state travels as a full keyframe, while UpdateKeyframe carries the quantised block,
        // so the two have separate members in the message.
        io.Keyframe(m.keyframe);
        io.Places(m.places);
        return true;
    case qeClientMessage::StartRace:
    case qeClientMessage::ReturnToLobby:
        return true;
    case qeClientMessage::SetLapData:
        io.Player(m.player);
        io.Lap(m.lap);
        return true;
    case qeClientMessage::RaceFinished:
        io.Winner(m.player);
        return true;
    case qeClientMessage::SetPlayerPosition:
        io.Player(m.player);
        io.Nat8(m.race_position);
        return true;
    case qeClientMessage::SetPaused:
        // The call is (paused, player); the wire has them the other way round.
        io.Player(m.player);
        io.Bool(m.flag);
        return true;
    case qeClientMessage::SetVoiceMute:
        io.Connection(m.connection);
        io.Nat8(m.mute_values[0]);
        io.Nat8(m.mute_values[1]);
        io.Bool(m.flag);
        return true;
    case qeClientMessage::SetCommunicatorState:
        io.Connection(m.connection);
        io.Nat8(m.local_player);
        io.Bool(m.flag);
        return true;
    case qeClientMessage::RaceResults:
        io.Float32(m.time);
        io.Places(m.places);
        return true;
    case qeClientMessage::SetLobbyTrack:
        io.Nat16Of32(m.track_index);
        io.Nat32(m.session_value);
        return true;
    }
    return false;
}

// The events of the devices that a receiver on that side reads.
template <typename Io>
bool TransferEvent(Io& io, Direction direction, qsConnectionMessage& m)
{
    // The result says whether the id is an event on this side, and bytes are consumed only when it
    // is. Read relies on that: after a false, the same reader goes on to the operation's layout
    // from the first byte of the body.
    const bool onConsole = direction == qsConnectionMessage::kToClient;
    switch (m.id) {
    case qsConnectionMessage::kConnectionLost:
        return onConsole;
    case qsConnectionMessage::kAccepted:
        if (onConsole) {
            io.Connection(m.connection);
        }
        return onConsole;
    case qsConnectionMessage::kConsoleJoined:
    case qsConnectionMessage::kConsoleLeft:
        if (!onConsole) {
            io.Connection(m.connection);
        }
        return !onConsole;
    default:
        return false;
    }
}

// The counts are compared first, since std::equal takes its length from a alone and would run past
// the end of a shorter b.
template <typename T>
bool ArraysEqual(const FcArray<T>& a, const FcArray<T>& b)
{
    return a.count == b.count && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

// An empty name is refused, and so is any character outside the ASCII letters, digits, '_' and
// '-': "oval" passes, "../oval" stops at its first dot. The explicit ranges do not depend on the
// locale, and a byte above 127 fails all of them whether char is signed or not.
bool IsPlainTrackName(const FcString& name)
{
    if (name.IsEmpty()) {
        return false;
    }
    for (u32 i = 0; i < name.GetLength(); ++i) {
        const char c = name.GetChars()[i];
        // The tracks' own names join their words with '-' ("Dud-Azu"); no
        // character that could step out of the tracks' folder is taken.
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

bool qsConnectionMessage::IsOperation(Direction direction, u8 id)
{
    return OperationName(direction, id) != nullptr;
}

const char* qsConnectionMessage::OperationName(Direction direction, u8 id)
{
    if (direction == kToServer) {
        // The bound test covers ids past the table: it has 27 entries, so 26 is RetirePlayer and
        // 27 gives null, just like the gaps inside the table.
        return id < std::size(kServerNames) ? kServerNames[id] : nullptr;
    }
    return id < std::size(kClientNames) ? kClientNames[id] : nullptr;
}

// Puts the id in twice, as the message's type and as its first byte, then the members of the
// layout: RespawnPlayer (18) for player 3 gives type 18 and the bytes 18, 3. The message is
// emptied even when the id names no operation and false is returned, so its earlier contents are
// lost. TransferEvent is not asked, so device events can be read here but not written.
bool qsConnectionMessage::Write(Direction direction, FcNetworkMessage& out) const
{
    out.Reset();
    if (!IsOperation(direction, id)) {
        return false;
    }
    out.type = id;
    out.Nat8(id);
    MessageWriter writer(out);
    return direction == kToServer ? TransferToServer(writer, *this) : TransferToClient(writer, *this);
}

// Voice and inputs toward the server go unreliable, and the rest of that direction reliable.
// Toward a console an id without a case falls to the reliable path, so a new notification is
// reliable unless it is listed here. The direction has to match the id, since the two id ranges
// overlap.
qsConnectionMessage::SendPath qsConnectionMessage::GetSendPath(Direction direction) const
{
    if (direction == kToServer) {
        const auto message = static_cast<qeServerMessage>(id);
        return message == qeServerMessage::SendVoiceData || message == qeServerMessage::SendInputs
                   ? kPlainUnreliable
                   : kReliableSend;
    }
    switch (static_cast<qeClientMessage>(id)) {
    case qeClientMessage::ReceiveVoiceData:
    case qeClientMessage::UpdateKeyframe:
    case qeClientMessage::SetLapData:
    case qeClientMessage::RaceFinished:
    case qeClientMessage::SetPlayerPosition:
        return kPlainUnreliable;
    case qeClientMessage::UpdateCountdown:
        // Only the countdown's end must arrive.
        return time == 0.0f ? kPlainReliable : kPlainUnreliable;
    case qeClientMessage::SetPaused:
        return kPlainReliable;
    default:
        return kReliableSend;
    }
}

// Expects the reader just past the id byte, which the caller has taken and hands over as
// messageId. kIgnored leaves message and reader untouched; kRefused leaves the reader but may have
// filled part of the message; kRead moves the reader past the body, so that what follows it can be
// read next. Members outside the layout keep their earlier values. A reason is given only with
// kRefused and is null otherwise.
qsConnectionMessage::ReadOutcome qsConnectionMessage::Read(Direction direction, u8 messageId,
                                                           fcNetworkMessageReader& reader, const char** reason)
{
    if (reason != nullptr) {
        *reason = nullptr;
    }
    // A receiver takes its side's operations and its device's events.
    const bool handled = IsOperation(direction, messageId) ||
                         (direction == kToServer ? messageId == kConsoleJoined || messageId == kConsoleLeft
                                                 : messageId == kConnectionLost || messageId == kAccepted);
    if (!handled) {
        return kIgnored;
    }
    // The body is read through a reader of its own, so that a refused
    // message leaves the frame's reader where it was.
    fcNetworkMessageReader body(reader.Current(), reader.Remaining());
    MessageReader io(body);
    // Set before the layouts run, as they switch on it.
    id = messageId;
    if (!TransferEvent(io, direction, *this)) {
        if (direction == kToServer) {
            TransferToServer(io, *this);
        } else {
            TransferToClient(io, *this);
        }
    }
    if (body.Failed()) {
        if (reason != nullptr) {
            *reason = body.FailReason();
        }
        return kRefused;
    }
    // The body began at the reader's position, so its own offset counts from there: a reader at 10
    // whose body took 6 bytes goes on at 16.
    reader.Seek(reader.Tell() + body.Tell());
    return kRead;
}

// Makes the session call that the id names from the members its layout filled. An id without a
// case makes no call and gives false, which leaves the caller to deal with it.
bool qsConnectionMessage::DeliverTo(qiClientConnection& session) const
{
    switch (static_cast<qeClientMessage>(id)) {
    case qeClientMessage::ReceiveVoiceData:
        session.ReceiveVoiceData(connection, voice);
        return true;
    case qeClientMessage::UpdateKeyframe: {
        qsServerKeyframe expanded;
        // The session takes full keyframes, so the quantised block is expanded into a local first.
        // Its blade count is then eight, and its states carry the rounding of the samples.
        ExpandCompactKeyframe(expanded, compact);
        session.UpdateKeyframe(expanded);
        return true;
    }
    case qeClientMessage::ConnectionAdded:
        session.ConnectionAdded(connection);
        return true;
    case qeClientMessage::ConnectionRemoved:
        session.ConnectionRemoved(connection);
        return true;
    case qeClientMessage::PlayerAdded:
        session.PlayerAdded(connection, local_player, player, controller_port, info, control_method, player_state);
        return true;
    case qeClientMessage::PlayerRejected:
        session.PlayerRejected(local_player);
        return true;
    case qeClientMessage::PlayerRemoved:
        session.PlayerRemoved(player, time);
        return true;
    case qeClientMessage::PlayerInfoChanged:
        session.PlayerInfoChanged(player, info);
        return true;
    case qeClientMessage::PlayerStateChanged:
        session.PlayerStateChanged(player, player_state);
        return true;
    case qeClientMessage::UpdateCountdown:
        session.UpdateCountdown(time);
        return true;
    case qeClientMessage::LoadTrack:
        session.LoadTrack(track_name, lap_count);
        return true;
    case qeClientMessage::RaceInitialised:
        session.RaceInitialised(keyframe, places);
        return true;
    case qeClientMessage::StartRace:
        session.StartRace();
        return true;
    case qeClientMessage::ReturnToLobby:
        session.ReturnToLobby();
        return true;
    case qeClientMessage::SetLapData:
        session.SetLapData(player, lap);
        return true;
    case qeClientMessage::RaceFinished:
        session.RaceFinished(player);
        return true;
    case qeClientMessage::SetPlayerPosition:
        session.SetPlayerPosition(player, race_position);
        return true;
    case qeClientMessage::SetPaused:
        session.SetPaused(flag, player);
        return true;
    case qeClientMessage::SetVoiceMute:
        session.SetVoiceMute(connection, mute_values[0], mute_values[1], flag);
        return true;
    case qeClientMessage::SetCommunicatorState:
        session.SetCommunicatorState(connection, local_player, flag);
        return true;
    case qeClientMessage::RaceResults:
        session.RaceResults(time, places);
        return true;
    case qeClientMessage::SetLobbyTrack:
        session.SetLobbyTrack(track_index, session_value);
        return true;
    }
    return false;
}

// The server's side of the same step. A client object cannot travel in a message, so the caller
// supplies it; ConnectClient alone uses it, and for other ids it is not looked at.
bool qsConnectionMessage::DeliverTo(qiServerConnection& server, qiClientConnection* client) const
{
    switch (static_cast<qeServerMessage>(id)) {
    case qeServerMessage::SendVoiceData:
        server.SendVoiceData(connection, voice);
        return true;
    case qeServerMessage::ConnectClient:
        server.ConnectClient(connection, client);
        return true;
    case qeServerMessage::SendInputs:
        // The layout of the inputs carries nothing for the second argument, so the call gets 0.
        server.SendInputs(inputs, 0.0f);
        return true;
    case qeServerMessage::AddPlayer:
        server.AddPlayer(connection, local_player, controller_port, info);
        return true;
    case qeServerMessage::RemovePlayer:
        server.RemovePlayer(player);
        return true;
    case qeServerMessage::SetPlayerInfo:
        server.SetPlayerInfo(player, info);
        return true;
    case qeServerMessage::SetPlayerState:
        // The member is unsigned, so a state of -1 is held as 4294967295, and the cast gives -1
        // back.
        server.SetPlayerState(player, static_cast<s32>(player_state));
        return true;
    case qeServerMessage::TrackLoaded:
        server.TrackLoaded(connection);
        return true;
    case qeServerMessage::ReadyToStart:
        server.ReadyToStart(connection);
        return true;
    case qeServerMessage::LeaveRace:
        server.LeaveRace(connection);
        return true;
    case qeServerMessage::RespawnPlayer:
        server.RespawnPlayer(player);
        return true;
    case qeServerMessage::TogglePause:
        server.TogglePause(player);
        return true;
    case qeServerMessage::RespawnPlayerSegmentsAway:
        server.RespawnPlayerSegmentsAway(player, segments);
        return true;
    case qeServerMessage::RespawnPlayerAtSegment:
        server.RespawnPlayerAtSegment(player, static_cast<u32>(segments));
        return true;
    case qeServerMessage::AbortRace:
        server.AbortRace(player);
        return true;
    case qeServerMessage::SendVoiceMute:
        server.SendVoiceMute(connection, target_connection, mute_values[0], mute_values[1], flag);
        return true;
    case qeServerMessage::SendCommunicatorState:
        server.SendCommunicatorState(connection, local_player, flag);
        return true;
    case qeServerMessage::EndRace:
        server.EndRace(connection);
        return true;
    case qeServerMessage::RetirePlayer:
        server.RetirePlayer(player);
        return true;
    }
    return false;
}

// Compares the members whatever the id is, not just those of its layout, so a message object that
// was read into twice can differ from a fresh one with the same id and body. Floats are compared
// exactly, and a NaN time makes a message unequal even to itself.
bool qsConnectionMessage::operator==(const qsConnectionMessage& other) const
{
    return id == other.id && connection == other.connection && target_connection == other.target_connection &&
           local_player == other.local_player && player == other.player &&
           controller_port == other.controller_port && info == other.info &&
           control_method == other.control_method && player_state == other.player_state &&
           segments == other.segments && mute_values[0] == other.mute_values[0] &&
           mute_values[1] == other.mute_values[1] && flag == other.flag && time == other.time &&
           track_name == other.track_name && lap_count == other.lap_count &&
           race_position == other.race_position && track_index == other.track_index &&
           session_value == other.session_value && lap == other.lap && keyframe == other.keyframe &&
           compact == other.compact && ArraysEqual(places, other.places) && ArraysEqual(inputs, other.inputs) &&
           ArraysEqual(voice.packets, other.voice.packets);
}
