#pragma once

#include "client/replay/qcRecordingFrameSource.h"
#include "client/replay/qsReplayFrameRing.h"
#include "client/replay/qsReplayOverlay.h"
#include "client/session/qcRaceOverview.h"
#include "client/session/qsRaceResult.h"
#include "client/session/qsReplayRequest.h"
#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/containers/FcList.h"
#include "core/containers/FcMap.h"
#include "core/files/FiProgressListener.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "graphics/camera/FsCameraFrame.h"
#include "gui/qiRecentPlayerSession.h"
#include "gui/qsLocalPlayer.h"
#include "gui/qsRecentPlayerRing.h"
#include "server/race/qsLeaderboardRow.h"
#include "server/race/qsPlayerInput.h"
#include "server/race/qiVoiceSession.h"
#include "server/race/qsRaceSettings.h"
#include "server/remote/qiJoiningClient.h"
#include "services/resource/FcResourcePtr.h"
#include "sim/bodies/qsSimFrame.h"
#include "sim/controls/qcYoke.h"
#include "sim/state/qsServerKeyframe.h"

struct FsViewport;
class FcResourceSet;
class FiFramePump;
class qcClientPlayer;
class qcClientTrack;
class qcInRaceMenus;
class qcInput;
class qcOverlayMenu;
class qcRaceReplay;
class qcClientRadio;
class qcRadioChatter;
class qcServer;
class qcServerTrack;
class qcTimeTrial;
class qcVisorEffects;
class qiClientApplication;
class qiInputController;
class qiServerConnection;
struct qsBoardScreen;
struct qsDisplayMode;

// The client session: this console's end of the race protocol. It keeps the
// four local controller slots, the eight player slots, the session recording,
// the in-race menus and the HUD art, follows the race server through its
// states and presents the race. The application makes one per race wiring,
// starts it, lets it connect and drives it once a frame.
class qcClient : public qiJoiningClient, public FiProgressListener, public qiRecentPlayerSession, public qiVoiceSession {
    FC_DECLARE_CLASS(qcClient);

public:
    static constexpr u32 kLocalSlots = 4;
    static constexpr u32 kPlayerSlots = 8;
    static constexpr u32 kPortraits = 12;
    // The art and menus of the first client are handed over by the resources
    // stage; every later client loads them as soon as it is made.
    static u32 GetHudArtLoadCount();

    qcClient();
    qcClient(const qcClient& other);
    qcClient& operator=(const qcClient&) = delete;
    ~qcClient() override;

    // Starts the session with the application's frame pump: the controller
    // set, an empty recording, state 0. True.
    bool Start(FiFramePump* pump);
    // Leaves a loaded race, destroys the recording, the controller set and
    // the players; the session cannot be started again.
    void Stop();
    // Joins the server connection as that connection index; state 2.
    void ConnectToServer(u8 connection) override;
    // Set once a client has reached a race server; the remote connection
    // clears it whenever it starts connecting to a session (the
    // disconnected screen tells a lost server from one never reached). It is
    // the remote connection's own flag, not a copy that would stay set.
    static inline u8& sConnectedToServer = g_connectionEstablished;
    // Leaves the race (if any) and goes back to the front end: state 1.
    void ResetToFrontEnd() override;
    // The loading screen's art, the logo, the portraits and the in-race menus
    // (once).
    void LoadHudArt();
    // The loading screen's art (also called by the cache stage).
    static void LoadLoadingScreenArt();
    // Draws the loading screen (caption key, a tip, the tip's lowest number).
    static void DrawLoadingScreen(const FcString& caption, bool showTip, u32 tipBound);

    // FiProgressListener: a long load keeps frames going with the loading
    // screen.
    void OnProgress(float percent) override;

    // Requests to the race server. The server answers each with a
    // notification; nothing here changes the session but the waiting local
    // player that AddLocalPlayer keeps until that answer.
    //
    // Offers a player: a human one takes the local slot (which must be free
    // or bound and in range, else the offer is refused: false); a computer
    // player takes no slot and is sent for connection 255.
    bool AddLocalPlayer(bool human, u8 localPlayer, u32 controllerPort, const FcString& name, const u8* onlineId,
                        u32 character);
    // Each sends the player's last confirmed record with the one change.
    void SetLocalPlayerCharacter(u8 player, u32 character);
    void SetLocalPlayerAutoGears(u8 player, bool autoGears);
    void RemoveLocalPlayer(u8 player);
    // True when the console also left the race (a guest's last racer).
    bool RetireLocalPlayer(u8 player);
    // Without a front end: the pilots of the first launch_players slots,
    // each driven by its slot's controller (or the AI beside a local server).
    void OfferLaunchPlayer();
    // Asks the local race server for an event (from the lobby only; any
    // other time only the replay-menu port is reset).
    void StartEvent(const qsRaceSettings& settings);
    // Plays the track's own piece for the phase ("prerace", "racing",
    // "finish") or else the common one.
    void PlayMusic(const FcString& track, const FcString& phase);
    // The player of a slot, null when empty or out of range.
    qcClientPlayer* GetPlayer(u32 player) const { return player < kPlayerSlots ? players[player] : nullptr; }
    // Writes what the blade proxies read of the session.
    void FillProxySessionView();
    // Pushes what the cameras read of the session into its track (nothing
    // without one): when the track loads, with the proxies' view each frame,
    // and again just before the cameras read it (the views, the replay
    // panel's camera controls), since the pause, the controllers and the
    // followed blade may change within the frame.
    void FillCameraRace();
    // The scaled frame time of the session: stopped while paused (outside a
    // network game), a replay's at its playback speed, a frame step's once.
    FsFrameTime GetFrameTime(const FsFrameTime& real) const;
    void Update(const FsFrameTime& real, const FsFrameTime& scaled);
    void Render(const qsDisplayMode& displayMode, const FsFrameTime& scaled);
    // The views of the local players: cameras, listeners, the track's 3D
    // drawing and the post-processing of each.
    void UpdateViews(const FsFrameTime& scaled);
    // The view records of the active local views (split screen).
    void LayoutViews();
    // The post-processing records of this frame's views.
    void ApplyPostProcessing();
    // What is drawn over the picture, by client state.
    void DrawOverlays(const qsDisplayMode& displayMode);
    // After the views are drawn, before their end of 3D (or before the
    // overlays when there are no views): the dials of the HUD views the
    // overlays will draw (qcRaceHud::PrepareDials).
    void PrepareHudDial();
    // Binds new controllers to free slots and notices removed ones.
    void HandleControllerChanges();
    // While a controller is missing (the lost-controller map holds it) the
    // race is paused: asked once per loss.
    void RequestPauseForMissingController();
    // The missing-controller prompt's title, message and wrapped lines, for
    // the first missing controller's number; kept until that controller
    // returns.
    void BuildControllerPrompt();
    // The slot's controller is missing and it waits for it in its port.
    bool IsWaitingForController(const qsLocalPlayer& slot) const;
    // A replay whose controller went: its panel shown in full (unless kept
    // minimised, which is then forgotten) with play selected, when
    // available (saved replays) or unless the playback is over.
    void RestoreReplayPanel(bool playWhenAvailable);
    static constexpr u32 kPromptWrapWidth = 280;
    // START asks the server to pause or resume the race for the player who
    // pressed it (the last of several in one frame); a replay pauses with
    // the session.
    void HandlePauseInput();
    // The pause menu's answer (qcInRaceMenus::UpdatePauseMenu): B resumes
    // the race, restart and exit ask again in the are-you-sure popup.
    void HandlePauseMenuAnswer(s32 answer);
    // The quit confirmation's answer. Yes: the marked way out (restart,
    // save, exit); in a network race the quitting player and its account's
    // guests watch, and the console leaves once all its players do. No: the
    // confirmation goes and the menu that opened it is back.
    void HandleQuitConfirm();
    // Opens the quit confirmation for a local player with a warning key
    // (empty: none); a hidden one left behind is destroyed first.
    void OpenQuitConfirm(u8 owner, const char* warningKey);
    // The pausing player retires; in a network game it and the guests of
    // its account become spectators. True when every local player left.
    bool RetireWithGuests();
    // Every way out of a race from its menus goes through here: a restart
    // leaves the race and asks for the event again; a quit ends the program
    // (there is no front end to go back to yet).
    void LeaveRaceFromMenu(bool restart);
    // A track load closes the options and lists over the race (not an idle
    // state or a notice).
    void CloseMenusForTrackLoad();
    // After the finish: the online statistics steps, then the post-race
    // menu (A or START opens it; it takes no input while the statistics
    // are read or written).
    void HandlePostRaceInput();
    // States 10 and 11 (not attract), after the HUD: the replay menu of the
    // state, then the panel's controls (not while a menu holds the replay).
    void HandleReplayMenus();
    // The replay of the race just run: START on the replay-menu port, or
    // the panel's menu control, opens the replay-save menu over the paused
    // replay; save and exit ask in the confirmation, back (or START again)
    // closes it with the panel shown.
    void HandleReplaySaveMenu();
    // A saved replay: the same with the replay-exit menu, whose one item
    // asks to leave.
    void HandleReplayExitMenu();
    // Whether a local slot's controller may work the replay's panel and
    // menus: its port is the replay-menu port, or any port may (-1).
    bool IsOnReplayMenuPort(const qsLocalPlayer& slot) const;
    // A replay menu holds the replay: paused (once), its activation gone.
    void PauseReplayForMenu();
    // A replay menu closed: the panel shown in full unless it is kept
    // minimised (kept for the next press when asked), play selected unless
    // the playback is at its end.
    void ShowReplayPanelAgain(bool keepMinimisedAfter);
    // A playback ends: the sound levels back, the race left, a saved
    // recording's players dropped. Once per playback.
    void LeavePlayback();
    // The statistics of the signed-in players who finished: read (state 1),
    // merged and written (state 2), done (3); nothing to do: 3 at once. A
    // refused read stays at 0 and is asked again.
    void BeginOnlineStats();
    void WriteOnlineStats();
    bool IsStatsBusy() const { return stats_state == 1 || stats_state == 2; }

    // qiRecentPlayerSession: the players met, and who of them is seated.
    const qsRecentPlayerRing& GetRecentPlayers() const override { return players_met; }
    bool FindSessionPlayer(u64 user_id, sSessionPlayer& out) const override;
    // Whether the player is heard talking: this console's on its
    // controller's port, another console's by any signed-in local player.
    bool IsHeardTalking(const qcClientPlayer& player) const;

    // qiClientConnection.
    void ConnectionAdded(u8 connection) override;
    void ConnectionRemoved(u8 connection) override;
    // Seats the player (SeatPlayer); a human one is a player met.
    void PlayerAdded(u8 owner, u8 localPlayer, u8 player, u32 controllerPort, const qsPlayerInfo& info,
                     u8 controlMethod, u32 state) override;
    // The player in its slot: this console's waiting one, or a new one of
    // another console (or of a recording); null when refused.
    qcClientPlayer* SeatPlayer(u8 owner, u8 localPlayer, u8 player, u32 controllerPort, const qsPlayerInfo& info,
                               u8 controlMethod, u32 state);
    void PlayerRejected(u8 localPlayer) override;
    void PlayerRemoved(u8 player, float serverTime) override;
    void PlayerInfoChanged(u8 player, const qsPlayerInfo& info) override;
    void LoadTrack(const FcString& track, u8 laps) override;
    void UpdateCountdown(float progress) override;
    void PlaceOnGrid(u8 player, const FcVector& position, const FcQuaternion& orientation, u32 gridPlace,
                     bool startFlag) override;
    void RaceInitialised(const qsServerKeyframe& keyframe, const FcArray<u8>& positions) override;
    void StartRace() override;
    void RaceResults(float serverTime, const FcArray<u8>& places) override;
    void ReturnToLobby() override;
    void PlayerStateChanged(u8 player, u32 state) override;
    void UpdateKeyframe(const qsServerKeyframe& keyframe) override;
    void SetLapData(u8 player, const sLapData& lap) override;
    void RaceFinished(u8 winner) override;
    void SetPlayerPosition(u8 player, u8 position) override;
    void SetPaused(bool paused, u8 player) override;
    void ReceiveVoiceData(u8 source, const qsVoicePacketList& packets) override;
    void SetVoiceMute(u8 connection, u8 a, u8 b, bool flag) override;
    void SetCommunicatorState(u8 connection, u8 localPlayer, bool flag) override;

    // The voice chat's view of the session.
    u32 GetVoiceClientState() const override { return state; }
    u8 GetVoiceConsole() const override { return own_connection; }
    qiServerConnection* GetVoiceServer() const override { return server; }
    bool IsVoiceAllowedNow() const override;
    bool GetRemoteVoicePlayer(u32 slot, sRemotePlayer& out) const override;
    bool GetLocalVoicePlayer(u32 slot, sLocalPlayer& out) const override;
    void SetLocalVoicePlayerInfo(u32 slot, const qsPlayerInfo& info) override;
    void SetLobbyTrack(u32 track, u32 value) override;

    // The race server behind the server connection when this console runs
    // it (the local wiring and the host's), else null (a joined host's
    // connection): the session's only way to the server past the connection
    // interface.
    qcServer* GetLocalRaceServer() const;

    // Takes a player out locally: the local slot gets its controller back,
    // the blade leaves the track, the player is destroyed.
    void DropPlayer(u8 player);

    // Race loading and unloading. The track's presentation (state 4); false
    // without a track container or a client track in it.
    bool LoadTrackResources(const FcString& track);
    // A guest's prediction track (null without the file).
    qcServerTrack* LoadTrackContainer(const FcString& track, FiProgressListener* listener);
    // One blade proxy per player; false when one cannot be made or the
    // network link went.
    bool LoadPlayers();
    // Frees what a load made; a second unload does nothing.
    void UnloadRace();
    void StopAllBladeEffects();
    void OnPlayerEliminated(qcClientPlayer* player);
    // The race HUD of the process (null when it cannot be made).
    static void CreateRaceHud();
    // The first texture of the set named with "dust" becomes "dust.fab",
    // the name the effects look for.
    static void RenameDustTexture(FcResourceSet& set);
    static void DestroyRaceHud();

    // The visor drops of the local views: made with the race's blades,
    // freed with them, updated once a frame after the track.
    void CreateVisorEffects();
    void DestroyVisorEffects();
    void UpdateVisorEffects(float dt);

    // The frame update's pieces.
    void BeginIntro(u32 next);
    void SendLocalInputs(const FsFrameTime& scaled);
    void UpdateRumble(float dt);
    // Every player's blade looks where its controls say (the blades of
    // players of other consoles and of the AI look ahead).
    void UpdateGlances(float dt);
    // An online session that failed (the online manager reports an error)
    // takes the console back to the front end and the online error screen;
    // true when it did. Nothing without an online manager.
    bool CheckOnlineFailure();
    void StopRumble();
    s32 CountHumanPlayers() const;
    // The local results of a replay of the race just run (a local race).
    void PlayLastRace();
    // A player crossed the line for the last time: its result, its finish
    // order, and the winner's announcement when asked.
    void FinishPlayer(qcClientPlayer& player, bool announce);
    // The results are in: the players leave or the last race plays again.
    void FinishResults();
    // The replay of the last race, once a frame.
    void UpdateLastRacePlayback(float dt);
    // Whether a menu over the race picture is open (it dims the picture).
    bool IsMenuOpen() const;
    // The network game flag: the front end's settings when there is one.
    bool IsNetworkGame() const;
    // The players of the racing order (present, neither spectator nor in
    // the lobby), at most kPlayerSlots; the count.
    u32 GetRacingPlayers(qcClientPlayer** out) const;
    // The eliminating-race hook of the blade proxies.
    static void PlayerEliminatedHook(u32 player);
    // The blade proxies' radio requests reach the loaded race's chatter.
    static void RequestChatterHook(u32 event, u32 player);
    // The race's radio chatter: made at the end of a track load, freed by
    // the unload; once a frame the next line starts and the pilot who
    // speaks learns it.
    void CreateRadioChatter();
    void DestroyRadioChatter();
    void ContinueRadioChatter();
    // The network link of this console (tests replace it).
    static bool (*s_linkUp)();
    // The client whose race is loaded (the proxies' hooks reach it).
    static qcClient* s_loadedClient;

    // Reflected.
    float replay_sample_rate = 0.4f;
    qcClientTrack* p_track = nullptr;
    bool hud_enabled = true;
    bool replay_controls_enabled = true;
    bool vis_enabled = true;
    bool post_enabled = true;
    bool video_capture_enabled = false;

    // 1. Connection.
    u32 pending_state = kStateRacing;
    bool started = false;
    u8 own_connection = 0;
    qiServerConnection* server = nullptr;  // not owned
    bool local_server = false;
    qiClientApplication* app = nullptr;  // not owned
    // 2. Pause.
    bool previous_paused = false;
    bool paused = false;
    float dim_level = 0.0f;
    u8 pausing_player = 0;
    u8 pause_port = 0;
    // 3. The other consoles of the session, in announcement order.
    FcArray<u8> connections;
    // 4. HUD message.
    s32 hud_message_id = -1;
    FcString hud_message;
    float hud_message_time = 0.0f;
    // 5. Controller set (owned).
    qcInput* input = nullptr;
    // 6-9. Local and player slots.
    qsLocalPlayer local_players[kLocalSlots];
    u32 local_player_count = 0;
    qcClientPlayer* players[kPlayerSlots] = {};  // owned
    u32 session_player_count = 0;
    // The human players this console has raced with, newest first (the
    // overlay menus' players-met selectors).
    qsRecentPlayerRing players_met;
    // 10. Viewing.
    u32 followed_player = 0;
    u8 time_trial_view = 0;
    FcArray<qsPlayerInput> send_list;
    // 11. Race.
    u8 lap_count = 0;
    FiFramePump* pump = nullptr;  // not owned
    u32 load_count = 0;
    u32 load_word = 0;
    bool keyframe_seen = false;
    bool replay = false;
    bool time_trial_start = false;
    qcTimeTrial* time_trial = nullptr;  // owned
    // 12.
    qsRaceSettings settings;
    // 13.
    FcUnicodeString replay_name;
    u8 replay_byte = 0;
    bool attract = false;
    s32 replay_menu_port = -1;
    // 14.
    qsRaceResult results[kPlayerSlots];
    // 15. Session recording (owned).
    qcRaceReplay* recording = nullptr;
    float sample_accumulator = 0.0f;
    float last_server_time = 0.0f;
    // 16. Replay control overlay record; frame step; countdown display.
    struct sReplayOverlay {
        bool minimised = true;
        u32 selected = 2;  // play and pause
        bool activated = false;
        FcResourcePtr textures[4];
    } replay_overlay;
    bool frame_step = false;
    float countdown_display = -1.0f;
    // 17. In-race menus (owned, made by LoadHudArt).
    qcInRaceMenus* menus = nullptr;
    // 18.
    bool unsaved_recording = true;
    FcResourceSet* track_resources = nullptr;
    qcRadioChatter* radio_chatter = nullptr;
    // What the chatter reads of this session; made and freed with it.
    qcClientRadio* radio_client = nullptr;
    FcString track_name;
    qcServerTrack* prediction_track = nullptr;
    // 19. Standings.
    //
    // Every result slot of a player present at the race's start, named and
    // with no time; the winner's time 0.
    void ResetResults();
    // The player's result from its lap record, with its place when placed.
    void SetResult(const qcClientPlayer& player, bool placed);
    // The board starts again with its first row, under the safe area's top.
    void ResetStandingsBoard(const qsDisplayMode& mode);
    // One more row is revealed every 0.25 s while enough players have
    // finished.
    void StepStandingsBoard(float dt);
    // Finished players with a place, shortest race time first, then the
    // finished ones without (their place the position); the count.
    u32 OrderStandings(const qsRaceResult** rows) const;
    // -1, 0 or 1 as a's race time is shorter, equal or longer.
    static int CompareResults(const qsRaceResult& a, const qsRaceResult& b);
    // The name a row shows: the profile's for the only human of a race
    // that is not a network game, else the result's.
    FcString GetStandingsName(const qsRaceResult& result) const;
    // The "hud_continue" line under the board (not while a network race
    // still runs).
    bool ShowsStandingsTitle() const;
    void DrawStandingsBoard(const qsDisplayMode& mode);
    void DrawStandingsRow(const qsBoardScreen& screen, const qsRaceResult& result, u32 position, float alpha,
                          float& time);
    // The box that asks for a missing controller, centred on the screen.
    void DrawControllerPrompt(const qsDisplayMode& mode);
    // Whether the end of the race waits for the board: until every row
    // that can be shown is, then kBoardHoldSeconds more, or until a local
    // player presses A.
    bool HoldStandingsBoard(float dt);
    // Notes a local player's A on the board (a guest's press before the
    // results counts when they come).
    void NoteBoardSkip();
    // A guest without a front end: its own pilots ready on the server.
    void ReadyLaunchGuestPlayers();
    // With trace_states, each second after the release, the speed of each
    // local player's blade.
    void TraceLocalSpeeds(float dt);
    static constexpr float kBoardHoldSeconds = 3.0f;
    mutable FcArray<qsRaceResult> standings_lines;
    u32 revealed_count = 1;
    float reveal_fraction = 0.0f;
    float board_top = 0.0f;
    float board_hold = 0.0f;
    bool board_skipped = false;
    u32 finish_order[kPlayerSlots] = {};
    u8 finished[kPlayerSlots] = {};
    u32 finish_count = 0;
    float winner_time = 0.0f;
    // 20-21.
    float recording_tail = 0.0f;
    bool playback_step_pending = false;
    // 22. HUD portraits, in character order.
    FcResourcePtr portraits[kPortraits];
    // 23. Prompt.
    u8 prompt_open[3] = {};
    u8 prompt_byte = 0;
    FcString prompt_title;
    FcString prompt_message;
    FcArray<FcString> prompt_lines;
    // 24. Controller port -> local slot.
    FcMap<u32, qsLocalPlayer*> port_map;
    // The slot waiting for a controller on port (the entry of the port
    // replaced); nothing for a null slot.
    void MapControllerPort(u32 port, qsLocalPlayer* slot);
    // 25.
    FcResourcePtr logo;
    // 26. Online statistics: one row per signed-in player who finished, the
    // player index of each row, and the step (0 none, 1 read pending, 2
    // write pending, 3 done).
    FcArray<qsLeaderboardRow> stats_rows;
    FcArray<u8> stats_players;
    u32 stats_state = 0;
    // 27.
    bool restart_event = false;
    // The pause menu's restart of a race the menus started: the event is
    // asked for once more, then the front end comes back as after any race.
    bool restart_once = false;
    // Set when an event asked for could not start (its track or a blade
    // would not load); the launch options end a run that wanted that race.
    bool event_failed = false;
    // Local pilots the launch event races in split-screen views (1-4).
    u32 launch_players = 1;
    // Each change of state, each racer's final place and what the replay
    // reads, on standard error (the game program's --trace-states).
    bool trace_states = false;
    bool resources_loaded = false;
    bool save_replay = false;

    // Loading.
    u32 unload_count = 0;
    float load_progress = 0.0f;
    bool pending_reversal = false;
    // A controller went missing: the pause request is sent once per loss.
    bool pause_requested = false;
    bool ready_sent = false;
    bool replay_left = false;
    // The respawn button's state last frame, per local slot (a request is
    // sent on the press edge only).
    bool respawn_held[kLocalSlots] = {};
    // The client state of every frame that changed it (a trace for tests
    // and the headless run); at most kStateTraceSize entries.
    static constexpr u32 kStateTraceSize = 64;
    u32 state_trace[kStateTraceSize] = {};
    u32 state_trace_count = 0;
    void NoteState();
    // The race's end as the server's message brings it: the state, the
    // post-race cameras, the music and the recording's tail.
    void EnterFinishedState(u8 winner);
    // The views of this frame: each local slot's camera frame and whether
    // its camera is first-person.
    FsCameraFrame view_frames[kLocalSlots];
    bool first_person[kLocalSlots] = {};
    // Each local view's camera item this frame and the one its visor last
    // saw (the drops go when the camera changes).
    const void* view_camera[kLocalSlots] = {};
    const void* visor_camera[kLocalSlots] = {};

    // The answers the server waits for after a track load, and the race's
    // end as the session saw it.
    bool load_reply_pending = false;
    bool ready_reply_pending = false;
    bool race_over = false;
    u8 local_player_index[kLocalSlots] = {};
    // The local slots whose pilot the AI drives until the controllers are
    // mapped (the pilot of an event asked for without a front end).
    bool ai_pilot[kLocalSlots] = {};
    bool winner_seen = false;
    bool end_sent = false;
    float finish_wait = 0.0f;
    // Seconds since the blades were released (negative before), for the
    // traced speeds of the local players' blades.
    float released_time = -1.0f;
    static constexpr float kFinishWait = 30.0f;
    // A copy shares the menus of the client it was made from.
    bool owns_menus = true;
    // The newest keyframe, the race positions by keyframe entry and which
    // player slots race, for the plan view drawn until the race is
    // presented in 3D.
    qsServerKeyframe last_keyframe;
    u8 blade_places[kPlayerSlots] = {};
    bool racing_slot[kPlayerSlots] = {};
    qcRaceOverview overview;

    // Playback of a recording (states 10 and 11).
    //
    // Reads the next recorded frame in the playing direction and hands it to
    // the blade proxies; false at the end in that direction (or with nothing
    // to read).
    bool ReadRecordedFrame();
    // The followed player moves on to the next racing player whose blade is
    // not eliminated.
    void FollowNextPlayer();
    // Once a frame while a recording plays: the panel's controls, the
    // followed blade, speed and direction, the sound at other speeds.
    void UpdateReplayPlayback();
    // What the panel reads of the playback this frame.
    qsReplayOverlay::Context ReplayPanelContext() const;
    // What the blade proxies read of the playback: its range, the read hook
    // and the elimination times.
    void FillPlaybackView();
    // A recording plays, or is about to once the intro ends (not the
    // time-trial ghost).
    bool IsPlayingRecording() const;
    // The recording as the event-driven cameras read ahead in it, and the
    // laps and places of the frame last played (racing order).
    qcRecordingFrameSource replay_source;
    qsReplayBladeInfo played_infos[kPlayerSlots] = {};
    // The volumes of sound categories 0 and 1 muted while the playback runs
    // at another speed than 1, restored when it is back at 1.
    static constexpr u32 kMutedCategories = 2;
    float muted_volumes[kMutedCategories] = {1.0f, 1.0f};
    bool sound_muted = false;
    // The replay control panel.
    qsReplayOverlay replay_panel;
    // Draws the panel over the whole screen (the display mode's size, else
    // the device's) from the playback clock and the camera director.
    void DrawReplayControls(const qsDisplayMode& displayMode) const;
    // The buttons that end an attract showing (A, START) last frame, per
    // local slot (a control acts on its press edge only).
    bool replay_exit_held[kLocalSlots] = {};
    // Longest a last-race replay plays, in seconds of playback (negative:
    // the whole recording).
    float replay_length_limit = -1.0f;
    float replay_played = 0.0f;
    // The playback clock reached the recording's end while playing forward.
    bool IsPlaybackFinished() const;

    // A saved recording (from the save storage, or an object file with the
    // from-file flag) or an attract recording played in state 11. False,
    // with the reason in replay_error naming the save or file, when nothing
    // playable was loaded; nothing of it is kept then.
    bool PlayReplay(const qsReplayRequest& request);
    // The request that started the state-11 playback and why the last one
    // failed.
    qsReplayRequest replay_request;
    FcString replay_error;
    // Polls of the storage device a saved replay's load may take (the frame
    // pump runs between them) before it is given up.
    u32 replay_load_polls = 3000;
    // Each recorded player's first lap-record word into that player's
    // lap-time ring.
    void PushRecordedLapSamples();
    // The players a recording added (owned by connection own + 1) leave the
    // session.
    void DropRecordedPlayers();
    // The attract playback ends this long after the recording's earliest
    // frame, or at its end.
    static constexpr float kAttractSeconds = 80.0f;
    // Whether an attract showing is over at playback time t of a recording
    // spanning earliest to latest.
    static bool AttractShowingEnds(float t, float earliest, float latest)
    {
        return t >= earliest + kAttractSeconds || t >= latest;
    }
};

// The twelve HUD portrait names, in character order.
const char* GetPortraitName(u32 character);
// Shows another console's guest word in a name as this console's own: the
// first guest word found is rewritten, the rest of the name kept. False when
// the name has none.
bool RenameGuest(FcString& name);
