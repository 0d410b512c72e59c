#pragma once

#include "screens/base/qcScreenBase.h"

class qcTapeMenuWidget;
class qcTitleWidget;

// Asked for by the GUI's replay save when the memory unit has no room for a
// new replay and no name was chosen: the player picks a stored replay to
// save over, or cancels the save. Unreadable saves are not offered. The
// save itself, its progress box and its failure notice are the GUI's.
class qcOverwriteReplayScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcOverwriteReplayScreen);

public:
    static constexpr int kOverwriteQuestion = 2;
    static constexpr int kCancelQuestion = 3;
    static constexpr int kExplainingNotice = 4;

    qcOverwriteReplayScreen();
    qcOverwriteReplayScreen(const qcOverwriteReplayScreen&) = delete;
    qcOverwriteReplayScreen& operator=(const qcOverwriteReplayScreen&) = delete;

    void Update(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    bool OnMessageBoxOverwrite() override;
    bool OnMessageBoxContinue() override;
    bool OnMessageBoxDismiss() override;
    bool OnMessageBoxConfirm() override;
    bool OnMessageBoxKeep() override;
    bool OnMessageBoxDecline() override;

    void RebuildList();

    u32 remembered_index = 0;
    qcTapeMenuWidget* tape_widget = nullptr;
    qcTitleWidget* title_widget = nullptr;

private:
    void WithdrawRequest();
    void OpenQuestion(const char* textKey, int state);
    bool IsEmpty() const;
};
