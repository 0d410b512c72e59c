#pragma once

#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"

class qcTapeMenuWidget;

// The choice of a game between consoles on the local network: join one
// that another console hosts (on to the session browser) or host one (on to
// the multiplayer select screen). Each rebuilds the client's wiring for its
// part; backing out returns to the local wiring and clears the network
// flags.
class qcSystemLinkScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcSystemLinkScreen);

public:
    static constexpr u32 kScreenIndex = qcGUI::kScreenSystemLink;
    static constexpr u32 kSessionBrowser = qcGUI::kScreenSessionBrowser;
    static constexpr u32 kMultiplayerSelect = qcGUI::kScreenMultiplayerSelect;
    static constexpr u32 kJoinPicture = 114;
    static constexpr u32 kHostPicture = 112;

    // The tape (with its hints) and the title.
    qcSystemLinkScreen();
    // A copy shares the widgets of the screen it was made from.
    qcSystemLinkScreen(const qcSystemLinkScreen& other);
    ~qcSystemLinkScreen() override;

    void Update(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override {}
    bool OnMessageBoxDismiss() override;

    // The entries' handlers.
    bool JoinSystemLinkGame();
    bool HostSystemLinkGame();

    qcTapeMenuWidget* menu = nullptr;

private:
    void SetNetworkFlags(bool on);
    bool m_ownsWidgets = true;
};
