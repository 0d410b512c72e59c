#pragma once

#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"

class qcTapeMenuWidget;
class qcTitleWidget;

// Screen 10: split screen on this console, system link on the local network
// or the online service. Entering it puts the plain local wiring back; each
// choice records the controller that chose, sets the network flags and the
// joining lists the next screen reads, and pushes that screen.
class qcMultiplayerMenuScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcMultiplayerMenuScreen);

public:
    static constexpr u32 kScreenIndex = qcGUI::kScreenMultiplayerMenu;
    static constexpr u32 kScreenOnlineLogon = qcGUI::kScreenOnlineLogon;
    static constexpr u32 kScreenMainMenu = qcGUI::kScreenMainMenu;
    static constexpr u32 kScreenMultiplayerSelect = qcGUI::kScreenMultiplayerSelect;
    static constexpr u32 kScreenSystemLink = qcGUI::kScreenSystemLink;
    // The tape's entries in order of adding.
    static constexpr u32 kSplitScreenEntry = 0;
    static constexpr u32 kSystemLinkEntry = 1;
    static constexpr u32 kOnlineEntry = 2;

    qcMultiplayerMenuScreen();
    qcMultiplayerMenuScreen(const qcMultiplayerMenuScreen& other);
    ~qcMultiplayerMenuScreen() override;

    void Update(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;
    bool OnMessageBoxDismiss() override;

    bool OnSplitScreen();
    bool OnSystemLink();
    bool OnOnline();

    // The system-link entry's state: plain while the Ethernet link is up,
    // locked while it is down.
    static u32 SystemLinkState();

    s32 accept_port = 0;
    qcTapeMenuWidget* menu = nullptr;
    s32 saved_selection = 0;

private:
    // A copy shares the widgets of the screen it was made from.
    bool m_ownsWidgets = true;
};
