#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "server/race/qsInRaceSettings.h"
#include "server/race/qsOnlinePlayerInfo.h"
#include "services/resource/FcResourcePtr.h"

class qcClient;
class qcClientPlayer;
class qcOverlayMenu;

// One controller port of the in-race menu state.
struct qsInGameMenuPort {
    qcClientPlayer* client_player = nullptr;  // not owned
    u8 voice_mask = 0;
    FcArray<qsOnlinePlayerInfo> friend_list;
};

// The in-race menu state of one client session: a small state machine that
// owns the options menu, the online lists and their confirmation, the timed
// online notices and the network cable prompt. Made with the session's HUD
// art and kept while the session lives.
struct qsInGameMenuState {
    static constexpr u32 kIdle = 0;
    static constexpr u32 kOptions = 1;
    static constexpr u32 kPlayersList = 2;
    static constexpr u32 kFriendsList = 3;
    static constexpr u32 kFeedbackList = 4;
    static constexpr u32 kNotice = 5;
    static constexpr u32 kConfirm = 6;
    static constexpr u32 kCablePrompt = 7;
    static constexpr u32 kClosing = 8;
    static constexpr u32 kPortraits = 12;
    static constexpr u32 kPorts = 4;
    static constexpr u32 kNoticeFriendRequest = 2;
    static constexpr u32 kNoticeGameInvite = 4;
    static constexpr float kNoticeSeconds = 5.0f;

    // Loads the button textures, the icon font and the portraits (a name
    // that does not load stays null); state 0.
    qsInGameMenuState();
    ~qsInGameMenuState();
    qsInGameMenuState(const qsInGameMenuState&) = delete;
    qsInGameMenuState& operator=(const qsInGameMenuState&) = delete;

    // The per-frame update: the highlight pulse, the cable check, the
    // friend lists, then the current state's work.
    void Update(qcClient& client, float dt);
    // Destroys the list and options menus and goes to state 8, which leads
    // to 0 when toIdle, else to return_state.
    void CloseMenus(bool toIdle);
    // Back in the lobby: the same, with close_to_idle left as it was.
    void CloseForLobby();
    // The state-1 update of the options menu.
    void UpdateOptionsMenu(qcClient& client, float dt);
    // Whether the state shows nothing that stops the race's own menus.
    bool IsIdle() const { return state == kIdle || state == kNotice; }

    // The settings record of a controller port (4 or more: the current
    // player's), one per port for the run by default; with a progress
    // database installed the options menu reads it from the profile's
    // settings and writes every change back there.
    static qsInRaceSettings* (*s_settingsRecord)(u32 port);
    // The cable prompt over the current state, as the link check opens it.
    void OpenCablePrompt();

    // The online lists over the options menu (states 3 and 2) and their
    // per-frame updates with the feedback list (4) and the confirmation of
    // an action (6).
    void OpenFriendsList(qcClient& client);
    void OpenPlayersList(qcClient& client);
    // The players list's menu shows the feedback about that player met
    // instead (only while the owner has a client player).
    void OpenFeedbackList(qcClient& client, u64 playerId);
    void UpdatePlayersList(qcClient& client, float dt);
    void UpdateFriendsList(qcClient& client, float dt);
    void UpdateFeedbackList(qcClient& client, float dt);
    void UpdateActionConfirm(qcClient& client, float dt);
    // The port of the online service's friend, invitation and feedback
    // calls: 0 under the automatic sign-in, else the owner's.
    u8 ServicePort() const;
    // Whether this console is in a session: its client network device is
    // connected or its host device hosts (tests replace it).
    static bool (*s_inSession)();
    // Hands a friend's session, whose id is join_session_id, to the front
    // end: the session search (or the sign-in first), its screen and a
    // fresh session. The screens install it; null does nothing more.
    static void (*s_joinFriendSession)(qsInGameMenuState& state, qcClient& client, s32 controllerPort);

    u32 state = kIdle;
    u32 return_state = kIdle;
    u32 prompt_return_state = kIdle;
    u32 pending_action = 0;
    u8 close_to_idle = 0;
    u8 owner_port = 0;
    u8 owner_index = 0;
    u8 owner_player = 0;
    qsInGameMenuPort port_entries[kPorts];
    FcResourcePtr button_a;
    FcResourcePtr button_b;
    FcResourcePtr button_x;
    FcResourcePtr icon_font;
    float pulse_clock = 0.0f;
    float pulse = 0.0f;
    FcResourcePtr portraits[kPortraits];
    qcOverlayMenu* list_menu = nullptr;
    qcOverlayMenu* options_menu = nullptr;
    qcOverlayMenu* confirm_menu = nullptr;
    qcOverlayMenu* cable_menu = nullptr;
    u8 join_session_id[8] = {};
    // The friend whose request this console answered while the service's
    // list may still show it asking: its answers are not offered again.
    u64 answered_request = 0;
    u32 notice_kind = 0;
    float notice_timer = 0.0f;
    // The online service's refusal of a call made earlier (the manager's
    // kRefused... value; 0 none), shown over whatever is open for as long
    // as a notice.
    u32 refused_call = 0;
    float refused_timer = 0.0f;

private:
    // The lists' first step each frame: the service port's mute list
    // refreshed; false (back to the options) without a list.
    bool BeginListFrame();
    // B in a list: its menu goes, the options are back.
    void CloseList();
    void OpenConfirmation(qcClient& client, const char* key, u32 action);
    // Carries out pending_action; false when the service refused it.
    void CarryOutAction(qcClient& client);
    void JoinFriendGame(qcClient& client, const qsOnlinePlayerInfo& chosen);
    bool ShouldCheckLink(const qcClient& client) const;
    void RefreshFriendLists();
    void UpdateIdle();
    void UpdateNotice(float dt);
    // Counts the shown refusal down, and takes the next one once none shows.
    void UpdateRefusal(qcClient& client, float dt);
    void UpdateCablePrompt(qcClient& client, float dt);
};

// Opens the options menu for owner_port / owner_player: the general items
// unless opened from the front end or as multiplayer options, and the
// online items for a signed-in player who is not a guest.
void BuildOptionsMenu(qsInGameMenuState& state, qcClient& client, bool fromFrontEnd, bool multiplayer);
// The offered actions of the lists, rebuilt for the chosen friend (port p),
// the chosen player met, or the feedback about that player.
void RebuildFriendActions(qsInGameMenuState& state, qcClient& client, u8 port, qcOverlayMenu& menu);
void RebuildPlayerActions(qsInGameMenuState& state, qcClient& client, u8 port, qcOverlayMenu& menu);
void RebuildFeedbackItems(qsInGameMenuState& state, qcClient& client, qcOverlayMenu& menu);
// Draws what the state shows (the options, a list, the notice glyph, the
// confirmation, the cable prompt over the dimmed picture).
void DrawOnlineOverlay(qsInGameMenuState& state, qcClient& client);
// The line that tells the player of the service's refusal, when one shows.
void DrawRefusalNotice(const qsInGameMenuState& state);
// The option index of a level: trunc((level + 0.000001) x 20), 0-20.
s32 LevelToOptionIndex(float level);
