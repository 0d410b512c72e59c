#pragma once

#include "screens/base/qcScreenBase.h"

class qcTapeMenuWidget;
class qcTitleWidget;

// The saved replays on the memory unit: each with its track, date and
// length from the save's information record. A plays the chosen replay, X
// (on any controller) asks whether to delete it. A save whose record
// cannot be read stays listed, dimmed and named as unreadable; it can still
// be deleted.
class qcReplaySelectScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcReplaySelectScreen);

public:
    static constexpr int kLoadFailedNotice = 4;
    static constexpr int kDeleteQuestion = 12;

    qcReplaySelectScreen();
    qcReplaySelectScreen(const qcReplaySelectScreen&) = delete;
    qcReplaySelectScreen& operator=(const qcReplaySelectScreen&) = delete;

    void Update(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    bool OnMessageBoxConfirm() override;

    void RebuildList();
    void ShowLoadFailedMessage(const FcString& name);

    u32 remembered_index = 0;
    qcTapeMenuWidget* tape_widget = nullptr;
    qcTitleWidget* title_widget = nullptr;

private:
    void OpenDeleteQuestion();
    FcString SelectedName() const;
};
