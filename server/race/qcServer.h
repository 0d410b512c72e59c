#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/files/FiProgressListener.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"
#include "core/string/FcString.h"
#include "server/race/qiClientConnection.h"
#include "server/race/qiServerConnection.h"
#include "server/race/qsPlayerInfo.h"
#include "server/race/qsRaceSettings.h"
#include "sim/bodies/qsSimFrame.h"

#include <string>

class qcBladeSim;
class qcServerPlayer;
class qcServerTrack;
class qcTrackSegment;

// The race server: the authority of every race, also on a single console.
// It keeps up to eight console connections and eight player places, the
// settings of the current event, the loaded server track and the race
// clock. Once a frame Update runs the session: the lobby (AI fill, then the
// clients are told to load), loading, pre-start (the grid), racing (the
// countdown, laps, places), finished and results. Consoles ask through
// qiServerConnection and are told through their qiClientConnection.
//
// A request from a remote console acts only on what that console owns; the
// remote layer names the asking console with ScopedRequestSource around
// each call it passes on (direct calls come from the host's own console, 0).
class qcServer : public qiServerConnection, public FiProgressListener {
    FC_DECLARE_CLASS(qcServer);

public:
    // Session states.
    static constexpr u32 kStateShutDown = 0;
    static constexpr u32 kStateLobby = 1;
    static constexpr u32 kStateLoading = 2;
    static constexpr u32 kStatePreStart = 3;
    static constexpr u32 kStateRacing = 4;
    static constexpr u32 kStateFinished = 5;
    static constexpr u32 kStateResults = 6;

    static constexpr u32 kMaxConnections = 8;
    static constexpr u32 kMaxPlayers = 8;
    static constexpr u32 kLobbyTracks = 27;
    // The generated roads' lobby indices (after the lap count's own).
    static constexpr u32 kLobbyRoads = 32;
    static constexpr u32 kLobbyRoadCount = 8;
    // The lobby track while none is chosen: no console takes it for a track
    // of its own. An index outside the track table (the lap count's own
    // message) leaves the chosen track as it is.
    static constexpr u32 kNoLobbyTrack = 0xFFFF;
    static constexpr u8 kNoWinner = 255;
    // A race length of 0 seconds becomes this.
    static constexpr u32 kDefaultRaceLength = 240;
    // Laps = trunc(race length / (lap length x 120 x this)) + 1.
    static constexpr float kLapTimeFactor = 0.002631579f;
    // Countdown seconds at which the blades leave the grid and the race
    // clocks start.
    static constexpr float kCountdownRelease = 5.0f;
    static constexpr float kCountdownOver = 6.0f;
    // World units per second of a launched blade.
    static constexpr float kLaunchSpeed = 266.66666f;
    // World units the flying start moves the blades back.
    static constexpr float kFlyingStartBack = 400.0f;
    // World units ahead of a flying start's place that set its heading.
    static constexpr float kFlyingStartLook = 10.0f;
    // World units a flying start leaves at least between a blade's side and
    // a wall, or the side of the blade beside it.
    static constexpr float kFlyingStartGap = 1.0f;
    // World units either side of the start line within which a crossing
    // counts.
    static constexpr float kCrossingWindow = 500.0f;
    // The lap time of the first crossing of a circuit's line.
    static constexpr float kFirstCrossingLapTime = 600.0f;
    // The laps of a race on a strip track, whatever the event asks for.
    static constexpr u32 kStripRaceLaps = 1;
    // Seconds a console may take to report its track loaded or ready.
    static constexpr float kDefaultReadyTimeout = 60.0f;
    static constexpr float kMaxReadyTimeout = 3600.0f;
    // The host network device's extra time-out once the race starts (ms).
    static constexpr u32 kNetworkTimeoutExtraMs = 2000;

    qcServer();
    qcServer(const qcServer&) = delete;
    qcServer& operator=(const qcServer&) = delete;
    // Shuts down (again, when it has been).
    ~qcServer() override;

    // Back to the lobby with no connections, no players and no track name
    // (the objects are not destroyed).
    void Reset();
    // Unloads the track, destroys every player; state 0.
    void Shutdown();
    // The per-frame step of the session.
    void Update(const FsFrameTime& frame);

    // Asks for an event (the host's client, directly): only in the lobby.
    // False, with the session still in the lobby and no track name, when the
    // track cannot be loaded (no such file, a file without a server track,
    // no grid places, no lap length); GetLastError says why.
    bool LoadTrack(const qsRaceSettings& settings);
    // A track outside the track table leaves the lobby without a track.
    void SetLobbyTrack(u32 track, u32 value);
    // skill 0..1.
    void SetAISkill(float skill);
    // The console at that index has gone: its players are removed, the
    // others are told.
    void RemoveConnection(u8 connection);
    // Challenge, elimination, or a strip track.
    bool IsSpecialRaceMode() const;
    // One network update while a track file loads (nothing without a host
    // network device); what the consoles ask meanwhile is held back by the
    // remote layer until the load is over.
    void KeepNetworkAlive(float percent);
    void OnProgress(float percent) override { KeepNetworkAlive(percent); }

    // The asking console of the requests made while it lives (0 outside).
    class ScopedRequestSource {
    public:
        ScopedRequestSource(qcServer& server, u8 connection);
        ~ScopedRequestSource();
        ScopedRequestSource(const ScopedRequestSource&) = delete;
        ScopedRequestSource& operator=(const ScopedRequestSource&) = delete;

    private:
        qcServer& m_server;
        u8 m_previous;
    };

    // qiServerConnection.
    void ConnectClient(u8 connection, qiClientConnection* client) override;
    void AddPlayer(u8 connection, u8 localPlayer, u32 controllerPort, const qsPlayerInfo& info) override;
    void RemovePlayer(u8 player) override;
    void SetPlayerInfo(u8 player, const qsPlayerInfo& info) override;
    void SetPlayerState(u8 player, s32 state) override;
    void RespawnPlayerSegmentsAway(u8 player, s32 segments) override;
    void RespawnPlayerAtSegment(u8 player, u32 segment) override;
    void TrackLoaded(u8 connection) override;
    void ReadyToStart(u8 connection) override;
    void EndRace(u8 connection) override;
    void LeaveRace(u8 connection) override;
    void RespawnPlayer(u8 player) override;
    void TogglePause(u8 player) override;
    void RetirePlayer(u8 player) override;
    void AbortRace(u8 player) override;
    void SendInputs(const FcArray<qsPlayerInput>& inputs, float dt) override;
    void SendVoiceData(u8 source, const qsVoicePacketList& packets) override;
    void SendVoiceMute(u8 source, u8 target, u8 a, u8 b, bool flag) override;
    void SendCommunicatorState(u8 connection, u8 localPlayer, bool flag) override;

    // The session's own steps, public for the harness and the tests.
    // Adds AI players until the AI count reaches count; stops when no
    // character or no place is left.
    void FillWithAIPlayers(u32 count);
    // An AI player of the character in the first free place; false (nothing
    // added) when every place is taken or the character is not in the table.
    bool AddAIPlayer(u32 character);
    // The level rotation whose nose points along forward's horizontal part;
    // false (level untouched) when forward has none.
    static bool LevelAlong(FcVector forward, FcQuaternion& level);
    // Puts a blade on its grid place (level, above the floor, at rest).
    void PlaceBladeOnGrid(const FcQuaternion& orientation, const FcVector& position, qcBladeSim& sim,
                          u32 playerCount, u32 gridPlace, bool startFlag);
    // Counts the player's lap on this step; true when it completed one.
    bool UpdateLap(qcServerPlayer& player, const FsFrameTime& frame);
    // The lap count of a race of raceLength seconds on a lap of lapLength
    // track units: trunc(race length / (lap length x 120 x 0.002631579)) +
    // 1; 0 for a lap without length.
    static u32 LapCountFor(u32 raceLength, float lapLength);
    // Whether a step from lap distance previous to current crossed the
    // start line forwards.
    static bool CrossedStartLine(float previous, float current);
    void CheckFinish(const bool lapFlags[kMaxPlayers]);
    void SendLapData(qcServerPlayer& player);
    void SendPlayerPosition(qcServerPlayer& player);
    // The place a player is shown at: its final place once placed, else
    // behind every placed player in the race order of those still running.
    u32 RacePosition(const qcServerPlayer& player) const;
    void UpdateStandings();
    void EliminateLastPlayer();
    // Ends the race with results (the EndRace request, or player 0 retiring).
    void EndRaceWithResults();
    void FinishRemainingPlayers();
    // The whole session back to the lobby; the track is unloaded.
    void ReturnToLobby();

    // What the session holds.
    u32 GetState() const { return m_state; }
    const qsRaceSettings& GetSettings() const { return m_settings; }
    qcServerPlayer* GetPlayer(u32 index) const { return index < kMaxPlayers ? m_players[index] : nullptr; }
    qiClientConnection* GetConnection(u32 index) const
    {
        return index < kMaxConnections ? m_connections[index] : nullptr;
    }
    bool IsIdle(u32 connection) const { return connection < kMaxConnections && m_idle[connection] != 0; }
    u32 GetPlayerCount() const { return m_playerCount; }
    u32 GetConnectionCount() const { return m_connectionCount; }
    u32 GetAICount() const { return m_aiCount; }
    const FcString& GetTrackName() const { return m_trackName; }
    u32 GetLobbyTrack() const { return m_lobbyTrack; }
    float GetServerTime() const { return m_serverTime; }
    float GetCountdown() const { return m_countdown; }
    bool IsCountdownRunning() const { return m_countdownRunning; }
    bool IsCountdownOpen() const { return m_countdownOpen; }
    u32 GetNextFrontPlace() const { return m_nextFrontPlace; }
    u32 GetNextBackPlace() const { return m_nextBackPlace; }
    u32 GetFieldSize() const { return m_fieldSize; }
    // Whether a track file is being read (the progress callback runs).
    bool IsLoadingTrack() const { return m_loadingTrack; }
    // Why the last LoadTrack failed.
    const FcString& GetLastError() const { return m_lastError; }
    // Whether every player taking part has a final place.
    bool IsEveryRacerPlaced() const;
    // Whether the console at that index connected after the event began: it
    // takes no part in the event, and the players it asks for wait for the
    // lobby.
    bool IsLateConnection(u32 connection) const
    {
        return connection < kMaxConnections && m_lateConnection[connection] != 0;
    }
    // Players asked for outside the lobby that are added at the return to it.
    u32 GetWaitingPlayerCount() const { return m_waitingCount; }
    // The setting "race-ready-timeout": false with why (naming it and its
    // value) when it is not a number of seconds above 0 and at most an hour.
    static bool ReadReadyTimeout(float& seconds, std::string& why);
    // Seconds a console may take to report its track loaded or ready
    // (setting "race-ready-timeout", default 60).
    float ready_timeout = kDefaultReadyTimeout;

    // Registered.
    bool paused = false;
    float update_frequency = 0.0f;
    qcServerTrack* p_track = nullptr;

private:
    friend class ScopedRequestSource;

    bool LoadTrackFiles(const FcString& name);
    void UnloadTrack();
    void UpdateIdleFlags();
    void UpdateLobby();
    void UpdateLoading();
    void UpdatePreStart(const FsFrameTime& frame);
    void UpdateRacing(const FsFrameTime& frame);
    void UpdateFinished(const FsFrameTime& frame);
    void DropLateConnections(u32 waitedState, u32 otherState);
    void FillGrid();
    void FlyingStart();
    void UpdateCountdown(const FsFrameTime& frame);
    void StepTrack(const FsFrameTime& frame);
    void UpdateLapFlags(const FsFrameTime& frame, bool lapFlags[kMaxPlayers]);
    void BroadcastKeyframe();
    void ReportSession();
    void EnterState(u32 state);
    float HotLapStartTarget() const;
    void DestroyPlayerBlade(qcServerPlayer& player);
    // Removes the player at the place, whoever asked (a console that left,
    // the AI players at the return to the lobby, an AI making room).
    void RemovePlayerAt(u8 index);
    void TogglePauseFor(qcServerPlayer& player);
    // A request about a player: the player when the asking console owns it.
    qcServerPlayer* OwnedPlayer(u8 player) const;
    // A request naming a console: whether it is the asking console's own.
    bool IsOwnConnection(u8 connection) const;
    bool IsRaceTime() const { return m_state == kStateRacing || m_state == kStateFinished; }
    // From the grid to the end of the race: the field has its blades.
    bool IsFieldSet() const
    {
        return m_state == kStatePreStart || m_state == kStateRacing || m_state == kStateFinished;
    }
    // Keeps a human player asked for outside the lobby until the return to it
    // (a later request of the same console and local player replaces it);
    // false when no room is left.
    bool HoldPlayerForLobby(u8 connection, u8 localPlayer, u32 controllerPort, const qsPlayerInfo& info);
    // Adds the held players, each as its console's request.
    void AddWaitingPlayers();
    void DropWaitingPlayers(u8 connection);

    // Calls f(connection, index) for the connections 1 to 7 that are
    // present (and not idle, when takingPart), then connection 0.
    template <typename F>
    void ForEachHostLast(bool takingPart, F&& f);
    // Calls f(connection, index) for every present connection in index
    // order (only the ones not idle, when takingPart).
    template <typename F>
    void ForEachConnection(bool takingPart, F&& f);

    qsRaceSettings m_settings;
    u32 m_state = kStateLobby;
    qiClientConnection* m_connections[kMaxConnections] = {};
    u8 m_consolePaused[kMaxConnections] = {};
    u8 m_pausingPlayer[kMaxConnections] = {};
    u8 m_idle[kMaxConnections] = {};
    u32 m_connectionCount = 0;
    qcServerPlayer* m_players[kMaxPlayers] = {};
    u32 m_playerCount = 0;
    u8 m_lateConnection[kMaxConnections] = {};
    struct sWaitingPlayer {
        u8 connection = 0;
        u8 local_player = 0;
        u32 controller_port = 0;
        qsPlayerInfo info;
    };
    sWaitingPlayer m_waiting[kMaxPlayers];
    u32 m_waitingCount = 0;
    u32 m_aiCount = 0;
    FcString m_trackName;
    u32 m_lobbyTrack = kNoLobbyTrack;
    u32 m_lobbyValue = 0;
    u32 m_nextFrontPlace = 0;
    u32 m_nextBackPlace = 0;
    // The blades of the race's field: the wanted count, or more when more race.
    u32 m_fieldSize = 0;
    bool m_countdownRunning = true;
    bool m_countdownOpen = true;
    float m_countdown = 0.0f;
    float m_serverTime = 0.0f;

    bool m_commonTrackHeld = false;
    bool m_loadingTrack = false;
    u8 m_requestSource = 0;
    float m_waitTime = 0.0f;
    FcString m_lastError;
};

template <typename F>
inline void qcServer::ForEachHostLast(bool takingPart, F&& f)
{
    for (u32 j = 1; j < kMaxConnections; ++j) {
        if (m_connections[j] != nullptr && !(takingPart && m_idle[j] != 0)) {
            f(*m_connections[j], j);
        }
    }
    if (m_connections[0] != nullptr) {
        f(*m_connections[0], 0u);
    }
}

template <typename F>
inline void qcServer::ForEachConnection(bool takingPart, F&& f)
{
    for (u32 j = 0; j < kMaxConnections; ++j) {
        if (m_connections[j] != nullptr && !(takingPart && m_idle[j] != 0)) {
            f(*m_connections[j], j);
        }
    }
}
