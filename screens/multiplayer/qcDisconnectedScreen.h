#pragma once

#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"

class qcTapeMenuWidget;

// The notice that a network game is over: this console's race client lost
// the race server of another console, or never reached it. A title, one
// tape entry with the reason, and one way out: back to the multiplayer
// menu when it is in the history, else to the main menu, at once.
class qcDisconnectedScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcDisconnectedScreen);

public:
    static constexpr u32 kScreenIndex = qcGUI::kScreenDisconnected;
    static constexpr u32 kPicture = 26;

    // The title widget and the tape with its one entry.
    qcDisconnectedScreen();
    qcDisconnectedScreen(const qcDisconnectedScreen& other);
    ~qcDisconnectedScreen() override;

    void Update(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override { return false; }
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    // The client back to state 0, the options and lists over it closed
    // (an idle menu state or a notice is left alone), the caption by
    // whether the server had been reached, only the A hint, and the
    // multiplayer film.
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override {}
    // The entry's action: back to the multiplayer menu (nothing when it is
    // not in the history).
    bool ReturnToMultiplayerMenu();

    qcTapeMenuWidget* menu = nullptr;

private:
    void GoBack();
    // A copy shares the widgets of the screen it was made from.
    bool m_ownsWidgets = true;
};
