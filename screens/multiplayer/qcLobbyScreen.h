#pragma once

#include "core/string/FcString.h"
#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"

class qcClient;
class qcTapeMenuWidget;
struct qsInGameMenuState;

// Screen 7: the waiting room of a multiplayer race. The band of the
// session's players, the chosen track and laps, and a menu: on the console
// with the race server the track, the start and the AI fillers; on every
// console the friends and players overlay for a signed-in player. Guests see
// what they wait for in the hint line.
class qcLobbyScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcLobbyScreen);

public:
    static constexpr u32 kScreenIndex = qcGUI::kScreenLobby;
    static constexpr u32 kScreenRaceSelect = qcGUI::kScreenRaceSelect;
    static constexpr u32 kScreenMultiplayerMenu = qcGUI::kScreenMultiplayerMenu;
    static constexpr u32 kTrackPicture = 23;
    static constexpr u32 kStartPicture = 67;
    static constexpr u32 kAIOffPicture = 65;
    static constexpr u32 kAIOnPicture = 38;
    static constexpr u32 kFriendsPicture = 64;
    static constexpr float kTrackX = 306.0f;
    static constexpr float kLapsX = 307.0f;
    static constexpr float kOneLineDrop = 7.0f;

    qcLobbyScreen();
    qcLobbyScreen(const qcLobbyScreen& other);
    ~qcLobbyScreen() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;

    bool OnChooseTrack();
    bool OnStartRace();
    bool OnFriends();
    bool OnSwitchAI();

    // Some player of another console is loading or racing.
    bool IsRemoteRaceRunning(const qcClient& client) const;
    // The track line wrapped to the width, each line's y from the first; the
    // block raised where its last line would reach the hints' line at
    // hintLineY (a smaller font than the layout was made for).
    struct sTrackLines {
        FcArray<FcString> lines;
        float first_y = 0.0f;
        float line_step = 0.0f;
        float laps_y = 0.0f;
        FcString laps;
    };
    sTrackLines LayoutTrackText(float safeBottom, float safeRight, float hintLineY) const;

    qcTapeMenuWidget* menu = nullptr;
    s32 accept_port = 0;
    u8 accept_player_id = 0;
    FcString shown_track;
    qcGUIVideoQueue* video_queue = nullptr;
    bool ai_enabled = false;
    bool remote_race_running = false;

private:
    qcClient* Client() const;
    qsInGameMenuState* MenuState() const;
    void SetWaitingHint(const char* hint);
    bool m_ownsWidgets = true;
};
