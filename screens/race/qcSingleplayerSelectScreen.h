#pragma once

#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcVector.h"
#include "screens/base/qsTapeMemory.h"
#include "screens/race/qcPlayerSelectScreen.h"

class qcBladeStatisticsWidget;
class qcTapeMenuWidget;

// The previews' turn from angles in degrees (yaw, pitch, roll).
FcMatrix3x3 PreviewRotation(float yaw, float pitch, float roll);

// Screen 4: a single player chooses a pilot, then automatic or manual gears,
// over a turning preview of the pilot on the blade; Y turns the blade side-on
// with its six statistics bars, where up and down flip it over. The choice
// goes to the client, and the game type picks the next screen.
class qcSingleplayerSelectScreen : public qcPlayerSelectScreen {
    FC_DECLARE_CLASS(qcSingleplayerSelectScreen);

public:
    static constexpr u32 kPilotView = 0;
    static constexpr u32 kBladeView = 1;
    static constexpr u32 kPilotMenu = 0;
    static constexpr u32 kGearsMenu = 1;
    static constexpr float kSpinRate = 25.0f;
    static constexpr float kGlowFall = 0.3f;

    qcSingleplayerSelectScreen();
    qcSingleplayerSelectScreen(const qcSingleplayerSelectScreen& other);
    ~qcSingleplayerSelectScreen() override;

    void Update(float dt, int state, float fade) override;
    void PreRender(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    bool OnButtonY(int controller, const FsInputControlState* record) override;

    void ResetPreview();
    void StartFlip();
    void BuildPilotMenu();
    void BuildGearsMenu();
    qcTapeMenuWidget* Tape() const;
    // The selected entry's display record (by its key text); null when it
    // has none or the tape is empty.
    const qsBladeDisplayInfo* SelectedRecord() const;
    bool BarsIdleOrFinished() const;
    // The glow and the preview channels from the locked controller.
    void UpdateGlow(float dt);
    void UpdateMotion(float dt);

    float yaw = 0.0f;
    float pitch = 10.0f;
    float roll = 0.0f;
    float yaw_start = 0.0f;
    float blade_view_yaw = -90.5f;
    u32 view_mode = kPilotView;
    u32 menu_stage = kPilotMenu;
    FcString chosen_blade;
    FcVector pilot_position{0.0f, 0.0f, 0.0f};
    FcVector blade_camera{-2.0f, 2.0f, 16.0f};
    FcVector reflection_camera{-2.0f, -2.0f, 16.0f};
    float transition = 0.0f;
    float transition_rate = 0.0f;
    bool transitioning = false;
    bool flipping = false;
    float flip_progress = 0.0f;
    float flip_start_roll = 0.0f;
    bool flipped = false;
    bool flip_upward = false;
    FcArray<qcBladeStatisticsWidget*> statistics_widgets;
    bool statistics_created = false;
    u32 current_character = 0;
    qsTapeMemory pilot_menu_memory;
    qsTapeMemory gears_menu_memory;
    float engine_glow = 0.0f;

private:
    void SetViewHints();

    float m_flipRate = 0.0f;
};
