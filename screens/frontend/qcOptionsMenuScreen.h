#pragma once

#include "core/archive/FcMemoryOutputArchive.h"
#include "core/containers/FcArray.h"
#include "screens/base/qcScreenBase.h"
#include "screens/progress/qsProgressDatabase.h"

class qcProfileWrapper;
class qcTapeMenuWidget;
class qcTitleWidget;
class qiWidget;

// The player settings of the current player (the progress record's
// player_index): rumble, the three audio levels, each controller port's
// layout, camera shake, the default camera, the HUD detail and a reset of
// them all. Each option is a row of a tape; the selected row shows its own
// editing widgets beside it. Leaving saves the profile when one is in use.
class qcOptionsMenuScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcOptionsMenuScreen);

public:
    static constexpr u32 kRows = 10;
    static constexpr u32 kControllerPicture = 50;
    static constexpr u32 kLeaveSaveBlocks = 100;
    static constexpr u32 kSaveFailedBlocks = 10;
    // Rows.
    enum : u32 {
        kRumble = 0,
        kAudioLevels = 1,
        kFirstController = 2,
        kLastController = 5,
        kCameraShake = 6,
        kDefaultCamera = 7,
        kHudDetail = 8,
        kReset = 9,
    };
    struct qsOptionEntry {
        const char* title_key;
        const char* sub_key;
        s32 value;
        u32 picture;
    };
    static const qsOptionEntry kOptions[kRows];

    qcOptionsMenuScreen();
    qcOptionsMenuScreen(const qcOptionsMenuScreen&) = delete;
    qcOptionsMenuScreen& operator=(const qcOptionsMenuScreen&) = delete;
    ~qcOptionsMenuScreen() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;
    bool OnMessageBoxContinue() override;
    bool ShowSaveFailedMessage() override;
    bool OnMessageBoxConfirm() override;
    bool OnMessageBoxDismiss() override;

    // The selected row (0-9), counted from the first.
    u32 SelectedRow() const;
    // Whether the row can be edited now (for current_value); with building
    // set it also makes the row's widgets from working_settings.
    bool OnSelect(u32 row);
    // The widgets' values into working_settings, their focus by editing.
    void OnSync(u32 row);
    void DestroyOptionWidgets();

    FcArray<qiWidget*> option_widgets;
    bool editing = false;
    s32 focus_index = 0;
    qsPlayerSettings working_settings;
    bool save_pending = false;
    s32 current_value = 0;
    bool building = false;
    qcProfileWrapper* profile_record = nullptr;
    FcMemoryOutputArchive extra_stream;
    qcTapeMenuWidget* tape = nullptr;
    qcTitleWidget* title = nullptr;

    // The client's controller record whose controller sits on the port; -1
    // when none does.
    s32 ControllerRecordForPort(s32 port) const;
    // The controller on the port is the one that took charge of the menus.
    bool IsMenuControllerPort(s32 port) const;

private:
    void SetHints(bool whileEditing);
    void StoreSettings(u32 row);
    void ApplyVolumes() const;
    void RefreshRow();
    void OpenSaveFailed(u32 blocks);
    // Runs the started save to its end once the screen has faded out; a
    // failure is told over the screen below.
    void FinishSave();
};
