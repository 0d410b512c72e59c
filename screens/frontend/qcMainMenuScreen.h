#pragma once

#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"

class qcTapeMenuWidget;
class qcTitleWidget;

// The hub a profile lands on: six modes on a tape (quick race, championship,
// time trial, multiplayer, gallery, options), each recorded as the GUI's
// game type with the race set-up prepared for it; B offers unloading the
// profile, Y signing out of the online service, and an invitation accepted
// from outside the game is offered on entry.
class qcMainMenuScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcMainMenuScreen);

public:
    // Game types.
    static constexpr s32 kQuickRace = 23;
    static constexpr s32 kChampionship = 24;
    static constexpr s32 kTimeTrial = 25;
    static constexpr s32 kMultiplayer = 26;
    static constexpr s32 kGallery = 27;
    static constexpr s32 kOptions = 28;
    // Screens the entries push.
    static constexpr u32 kSinglePlayerSelect = qcGUI::kScreenSingleplayerSelect;
    static constexpr u32 kGalleryScreen = qcGUI::kScreenGallery;
    static constexpr u32 kOptionsScreen = qcGUI::kScreenOptionsMenu;
    // Dialog states.
    static constexpr int kUnloadQuestion = 3;
    static constexpr int kInvitationQuestion = 12;

    qcMainMenuScreen();
    qcMainMenuScreen(const qcMainMenuScreen&) = delete;
    qcMainMenuScreen& operator=(const qcMainMenuScreen&) = delete;

    void Update(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    bool OnButtonY(int controller, const FsInputControlState* record) override;
    bool OnMessageBoxDismiss() override;
    bool OnMessageBoxConfirm() override;

    bool OnQuickRace();
    bool OnChampionship();
    bool OnTimeTrial();
    bool OnMultiplayer();
    bool OnGallery();
    bool OnOptions();

    qcTapeMenuWidget* tape = nullptr;
    qcTitleWidget* title = nullptr;
    u8 accept_port = 0;
    bool invitation_pending = false;

private:
    void RefreshSignOutHint();
    void AddLocalPlayer();
    void OpenQuestion(const char* title, const FcString& text, const char* first, const char* second, int state);
};
