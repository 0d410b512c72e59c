#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "server/race/qsPlayerInfo.h"
#include "server/race/qsPlayerInput.h"
#include "server/race/qsVoicePacketList.h"
#include "server/race/sLapData.h"
#include "server/remote/qsCompactKeyframe.h"
#include "sim/state/qsServerKeyframe.h"

class FcNetworkMessage;
class fcNetworkMessageReader;
class qiClientConnection;
class qiServerConnection;

// Requests of a console to the race server (qiServerConnection), by
// message id.
enum class qeServerMessage : u8 {
    SendVoiceData = 7,
    ConnectClient = 9,
    SendInputs = 10,
    AddPlayer = 11,
    RemovePlayer = 12,
    SetPlayerInfo = 13,
    SetPlayerState = 14,
    TrackLoaded = 15,
    ReadyToStart = 16,
    LeaveRace = 17,
    RespawnPlayer = 18,
    TogglePause = 19,
    RespawnPlayerSegmentsAway = 20,
    RespawnPlayerAtSegment = 21,
    AbortRace = 22,
    SendVoiceMute = 23,
    SendCommunicatorState = 24,
    EndRace = 25,
    RetirePlayer = 26,
};

// Notifications of the race server to a console (qiClientConnection), by
// message id.
enum class qeClientMessage : u8 {
    ReceiveVoiceData = 8,
    UpdateKeyframe = 9,
    ConnectionAdded = 10,
    ConnectionRemoved = 11,
    PlayerAdded = 12,
    PlayerRejected = 13,
    PlayerRemoved = 14,
    PlayerInfoChanged = 15,
    PlayerStateChanged = 16,
    UpdateCountdown = 17,
    LoadTrack = 18,
    RaceInitialised = 19,
    StartRace = 20,
    ReturnToLobby = 21,
    SetLapData = 22,
    RaceFinished = 23,
    SetPlayerPosition = 24,
    SetPaused = 25,
    SetVoiceMute = 26,
    SetCommunicatorState = 27,
    RaceResults = 28,
    SetLobbyTrack = 29,
};

// One call of a connection interface as it travels between consoles: the
// message id, then the call's arguments, each with the archive operation of
// its wire type, in the order of the message's row (the call order, except
// that PlayerRemoved and SetPaused send their two arguments reversed).
//
// The record holds every argument that any message carries, by role; a
// message uses the members its id names and leaves the others alone. The
// network devices also hand their listeners events of their own (ids 1 to
// 4), which read like messages and are never written here.
struct qsConnectionMessage {
    // Which interface a message belongs to: the ids of the two overlap.
    enum Direction : u8 { kToServer, kToClient };
    // How a sender hands a message to its device.
    enum SendPath : u8 {
        kReliableSend,     // the device's reliable send
        kPlainReliable,    // the plain send with reliable true
        kPlainUnreliable,  // the plain send with reliable false
    };
    // What a receiver made of a message.
    enum ReadOutcome : u8 {
        kRead,     // the message's body is read; the reader is behind it
        kIgnored,  // an id this side does not handle; nothing is read
        kRefused,  // the body does not hold a sound message; nothing is read
    };

    // Events of the devices (they never travel between consoles as race
    // messages): on a console, the host is gone (no body) and the host
    // accepted it (its connection index); on a host, a console joined or
    // left (its connection index).
    static constexpr u8 kConnectionLost = 1;
    static constexpr u8 kAccepted = 2;
    static constexpr u8 kConsoleJoined = 3;
    static constexpr u8 kConsoleLeft = 4;

    // Player places, connections and places given in an array; the
    // winner's index when nobody won.
    static constexpr u32 kPlayerPlaces = 8;
    static constexpr u32 kConnections = 8;
    static constexpr u8 kNoWinner = 255;

    u8 id = 0;

    // The connection index: of the caller, of the connection concerned, the
    // source of voice and of a mute, the owning connection of a player.
    u8 connection = 0;
    // SendVoiceMute: the connection the mute is for.
    u8 target_connection = 0;
    // The player's index on its own console.
    u8 local_player = 0;
    // The player index (0 to 7); RaceFinished's winner, kNoWinner for none.
    u8 player = 0;
    u32 controller_port = 0;
    qsPlayerInfo info;
    // 0 human, 2 AI.
    u8 control_method = 0;
    u32 player_state = 0;
    // RespawnPlayerSegmentsAway: segments to move (signed);
    // RespawnPlayerAtSegment: the segment index.
    s32 segments = 0;
    // The two values of a voice mute, for the online service's voice.
    u8 mute_values[2] = {};
    // Paused, muted, communicator present.
    bool flag = false;
    // Server time; UpdateCountdown's countdown value.
    float time = 0.0f;
    FcString track_name;
    u8 lap_count = 0;
    // SetPlayerPosition: 1 leads.
    u8 race_position = 0;
    // SetLobbyTrack: the track index (0 to 26; 16 bits on the wire) and the
    // session value.
    u32 track_index = 0;
    u32 session_value = 0;
    sLapData lap;
    // RaceInitialised: the starting keyframe.
    qsServerKeyframe keyframe;
    // UpdateKeyframe.
    qsCompactKeyframe compact;
    // RaceInitialised: a starting place per racing player; RaceResults: the
    // final places. At most eight.
    FcArray<u8> places;
    FcArray<qsPlayerInput> inputs;
    qsVoicePacketList voice;

    // Whether id names an operation of that direction's interface.
    static bool IsOperation(Direction direction, u8 id);
    // The operation's name ("PlayerRemoved"), or null.
    static const char* OperationName(Direction direction, u8 id);

    // Resets out, sets its type to the id and writes the message. False, with
    // out empty, when the id names no operation of that direction.
    bool Write(Direction direction, FcNetworkMessage& out) const;
    // How the sender hands this message to its device: the per-tick messages
    // go unreliably; a countdown of 0 and SetPaused through the plain send
    // with reliable true.
    SendPath GetSendPath(Direction direction) const;

    // Reads the body of the message with that id, travelling in that
    // direction, from the reader just behind the id. A server-side receiver
    // takes 3, 4, 7 and 9 to 26, a console 1, 2 and 8 to 29; other ids are
    // ignored. Everything from outside is checked before it is used: a body
    // cut short, a string or array beyond the data, more than eight inputs
    // or places, a player index of 8 or more (RaceFinished allows
    // kNoWinner), a connection index of 8 or more (a player's owning
    // connection may be 8: AI players are announced to connection i as
    // owned by i + 1), a character of 12 or more, or a track name that is
    // not a plain name (letters, digits, '_' and '-') refuse the message with a
    // reason. Only on kRead has the reader moved; the members the id names
    // are then set, other members keep their values.
    ReadOutcome Read(Direction direction, u8 messageId, fcNetworkMessageReader& reader,
                     const char** reason = nullptr);

    // Makes the call that a message read from the wire stands for, in the
    // operation's own argument order: on a console's session, a
    // notification (UpdateKeyframe with the keyframe expanded from its
    // samples); on the race server, a request (ConnectClient with client as
    // the connection's client object, SendInputs with a frame time of 0).
    // False, with no call, for an id that names no operation of that side.
    bool DeliverTo(qiClientConnection& session) const;
    bool DeliverTo(qiServerConnection& server, qiClientConnection* client) const;

    // Every member equal, arrays item by item.
    bool operator==(const qsConnectionMessage& other) const;
};

// A track name as a message may carry it: letters, digits, '_' and '-', at
// least one.
bool IsPlainTrackName(const FcString& name);
