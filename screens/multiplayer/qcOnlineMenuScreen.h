#pragma once

#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"

class qcClient;
class qcFooterWidget;
class qcTapeMenuWidget;
class qcTitleWidget;

// The hub of the signed-in players: join a game (on to the match screen),
// host a public or a private game (registered with the online service, then
// on to the multiplayer select screen), the friends menu and the online
// records. Only the controllers of signed-in players work it.
class qcOnlineMenuScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcOnlineMenuScreen);

public:
    static constexpr u32 kScreenIndex = qcGUI::kScreenOnlineMenu;
    static constexpr u32 kOnlineLogon = qcGUI::kScreenOnlineLogon;
    static constexpr u32 kMultiplayerSelect = qcGUI::kScreenMultiplayerSelect;
    static constexpr u32 kOnlineMatch = qcGUI::kScreenOnlineMatch;
    static constexpr u32 kOnlineRecords = qcGUI::kScreenOnlineTrackRecord;
    static constexpr u32 kPublicSlots = 8;
    static constexpr u32 kPrivateSlots = 8;
    static constexpr u32 kMaxHostNameChars = 20;

    qcOnlineMenuScreen();
    qcOnlineMenuScreen(const qcOnlineMenuScreen& other);
    ~qcOnlineMenuScreen() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override {}
    bool OnMessageBoxDismiss() override;

    // The entries' actions.
    bool JoinGame();
    bool HostGame();
    bool HostPrivateGame();
    bool OpenFriendsMenu();
    bool ShowOnlineRecords();

    // Whether a signed-in player plays on the port (false without the
    // online manager).
    static bool IsLoggedOnPort(s32 port);
    // The multiplayer select screen's join lists from the signed-in players,
    // in the manager's order: the index of each one's controller among the
    // client's controllers (0 when none has its port), its port and its id.
    static void SetupOnlinePlayerSelection(const qcClient* client);

    bool registering = false;
    qcFooterWidget* footer_widget = nullptr;
    qcTapeMenuWidget* tape_widget = nullptr;
    // Drawn by Render only, never updated; kept out of the widget list.
    qcTitleWidget* title_widget = nullptr;
    s32 controller_port = 0;
    u8 player_id = 0;

private:
    bool Host(u32 publicSlots);
    void ShowOnly(qiWidget* widget);
    bool m_ownsWidgets = true;
};
