#pragma once

#include "core/containers/FcArray.h"
#include "gui/qcGUI.h"
#include "screens/race/qcPlayerSelectScreen.h"

class qcClient;
class qcFooterWidget;
class qcMessageWidget;
class qcPlayerMenuWidget;
class qcTitleWidget;
class qcToggleWidget;

// Screen 5: up to four controllers join, each in its own panel, choose a
// pilot, then automatic or manual gears, and get ready; an accept from a
// ready player when all are ready opens the lobby. Serves split screen
// (the race server on this console), system link and online play, where a
// full session may refuse the players.
class qcMultiplayerSelectScreen : public qcPlayerSelectScreen {
    FC_DECLARE_CLASS(qcMultiplayerSelectScreen);

public:
    static constexpr u32 kScreenIndex = qcGUI::kScreenMultiplayerSelect;
    static constexpr u32 kScreenMainMenu = qcGUI::kScreenMainMenu;
    static constexpr u32 kScreenLobby = qcGUI::kScreenLobby;
    static constexpr u32 kScreenSystemLink = qcGUI::kScreenSystemLink;
    static constexpr u32 kScreenOnlineMenu = qcGUI::kScreenOnlineMenu;
    static constexpr u32 kScreenDisconnected = qcGUI::kScreenDisconnected;
    static constexpr u32 kControllers = 4;
    static constexpr u32 kSessionSlots = 8;

    // Join states, one per controller index.
    static constexpr u32 kNoController = 0;
    static constexpr u32 kNotSignedIn = 1;
    static constexpr u32 kNotJoined = 2;
    static constexpr u32 kChoosingPilot = 3;
    static constexpr u32 kChoosingGears = 4;
    static constexpr u32 kReady = 5;
    static constexpr u32 kRefused = 6;

    // Dialog states.
    static constexpr int kDialogNoSlots = 4;
    static constexpr int kDialogTerminate = 12;

    // Panels by controller port, and the gears toggle's place in one.
    static constexpr float kPanelX[kControllers] = {34.0f, 344.0f, 34.0f, 344.0f};
    static constexpr float kPanelY[kControllers] = {84.0f, 84.0f, 244.0f, 244.0f};
    static constexpr float kToggleX = 134.0f;
    static constexpr float kToggleY = 72.0f;

    qcMultiplayerSelectScreen();
    qcMultiplayerSelectScreen(const qcMultiplayerSelectScreen& other);
    ~qcMultiplayerSelectScreen() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;
    bool OnMessageBoxDismiss() override;
    bool OnMessageBoxConfirm() override;

    // The prompt a port's panel draws (none while a pilot menu is there).
    static constexpr u32 kPromptNone = 0;
    static constexpr u32 kPromptNoController = 1;
    static constexpr u32 kPromptNotSignedIn = 2;
    static constexpr u32 kPromptJoin = 3;
    static constexpr u32 kPromptNoSlots = 4;
    void GetPanelPrompts(u32 (&prompts)[kControllers]) const;

    bool HasPilotMenu(u32 c) const;
    qcPlayerMenuWidget* FindPilotMenu(u32 c) const;
    qcPlayerMenuWidget* CreatePilotMenu(u32 c, u32 port);
    void DestroyPilotMenu(u32 c);
    // The gears toggle of c and its place in gear_toggles (-1: none).
    qcToggleWidget* FindGearToggle(u32 c, s32* place = nullptr) const;
    void RemoveJoinedPlayer(u32 c);
    // Destroys every gears toggle, leaving their places empty, then removes
    // every local player as RemoveJoinedPlayer does.
    void RemoveAllPlayers();
    void RefreshJoinStates();
    // Leaves the network session: a host unregisters and returns to local
    // play; a guest gets a fresh joining wiring. False when the new wiring
    // could not be made.
    bool LeaveSession(bool hosting);

    // The join state of a controller (0 past the four).
    static u32 GetJoinState(u32 c);
    static void SetJoinState(u32 c, u32 state);

    FcArray<u32> pending_joins;
    // Owned; an empty place is a toggle already destroyed.
    FcArray<qcToggleWidget*> gear_toggles;
    // The controller of each toggle, same order.
    FcArray<u32> gear_controllers;
    qcTitleWidget* title = nullptr;
    qcFooterWidget* footer = nullptr;
    bool menu_created[kControllers] = {};
    bool ready_sent[kControllers] = {};
    bool all_ready = false;
    bool active = false;
    qcMessageWidget* no_slots_notice = nullptr;

    static FcArray<u32> sControllerStates;

private:
    qcClient* Client() const;
    bool IsNetworkGame() const;
    bool HostsRaceServer() const;
    bool IsLockedController(const qsLocalPlayer* record) const;
    void ApplyJoinLists(qcClient& client);
    // The pending joins' answers: true when a refusal ended the frame.
    bool CheckPendingJoins(qcClient& client);
    void Refuse(u32 c);
    void DestroyGearToggles();
    void StartLobby(qcClient& client);
    void DrawPanels(float fade);
    void DrawScrollArrows();
    void DrawNextStep(float fade);

    // A copy shares the widgets of the screen it was made from.
    bool m_ownsWidgets = true;
};
