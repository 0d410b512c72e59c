#pragma once

#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"

class qcMessageWidget;

// Shows the online manager's stored error in a message box with the remedy
// that fits it, then sends the player on to where the answer and the
// network link lead. Entering also resets the client's network wiring. It
// has no widgets: the box is all it shows.
class qcRebootScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcRebootScreen);

public:
    static constexpr u32 kScreenIndex = qcGUI::kScreenReboot;
    static constexpr int kNoticeDialog = 4;
    static constexpr int kQuestionDialog = 12;
    static constexpr u32 kOnlineLogon = qcGUI::kScreenOnlineLogon;
    static constexpr u32 kMainMenu = qcGUI::kScreenMainMenu;
    static constexpr u32 kMultiplayerMenu = qcGUI::kScreenMultiplayerMenu;
    static constexpr u32 kOnlineMenu = qcGUI::kScreenOnlineMenu;
    static constexpr u32 kSessionBrowser = qcGUI::kScreenSessionBrowser;

    qcRebootScreen() = default;
    qcRebootScreen(const qcRebootScreen& other);
    // Destroys a box that was never handed to the GUI.
    ~qcRebootScreen() override;

    void Update(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override { return false; }
    int OnAccept(int controller, qsLocalPlayer* record) override { return 1; }
    bool OnBack(int controller, qsLocalPlayer* record) override { return false; }
    // Prepares the box (replacing one a former entry left unshown) and
    // resets the wiring.
    void OnEnter(qcGUIVideoQueue* videos) override;
    // A box not yet shown is dropped with the visit.
    void OnLeave(qcGUIVideoQueue* videos) override;
    bool OnMessageBoxConfirm() override;
    bool OnMessageBoxDismiss() override;

    // The box waits for the first active frame; while it waits the screen
    // owns it.
    bool box_pending = false;
    qcMessageWidget* error_box = nullptr;
    bool servers_busy = false;

private:
    void DropPendingBox();
    void ResetWiring();
    void GoOn(bool messageWaiting);
    bool m_ownsBox = true;
};
