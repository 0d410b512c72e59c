#pragma once

#include "core/maths/FcVector.h"
#include "gui/qcGUI.h"
#include "screens/race/qcPlayerSelectScreen.h"
#include "screens/race/qcSingleplayerSelectScreen.h"

class qcClient;
class qcTapeMenuWidget;

// Screen 6: two players on one console choose a pilot, then gears, each in
// their half of the screen over a turning preview; every local player with
// a controller readied moves on to the track select screen.
class qcMultiplayerSelectScreenPS2 : public qcPlayerSelectScreen {
    FC_DECLARE_CLASS(qcMultiplayerSelectScreenPS2);

public:
    static constexpr u32 kScreenIndex = qcGUI::kScreenMultiplayerSelectSplit;
    static constexpr u32 kScreenTrackSelect = qcGUI::kScreenTrackSelect;
    static constexpr u32 kSlots = 4;
    static constexpr u32 kHalves = 2;
    static constexpr u32 kChoosingPilot = 0;
    static constexpr u32 kChoosingGears = 1;
    static constexpr u32 kReady = 2;

    qcMultiplayerSelectScreenPS2();
    qcMultiplayerSelectScreenPS2(const qcMultiplayerSelectScreenPS2& other);
    ~qcMultiplayerSelectScreenPS2() override;

    void Update(float dt, int state, float fade) override;
    void PreRender(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;

    void BuildPilotMenu(u32 slot);
    void BuildGearsMenu(u32 slot);
    // Every local player whose slot has a controller is ready (and there is
    // at least one): two players with two pads need not wait for four.
    bool AllControlledReady() const;
    // What a half shows: "lobby_waiting_split_screen" once its player is
    // ready and the other is not; its tape while it is not ready.
    bool ShowsWaitingText(u32 half) const;
    bool ShowsTape(u32 half) const;

    u32 player_stage[kSlots] = {};
    const qsBladeDisplayInfo* shown_pilot[kHalves] = {};
    qcTapeMenuWidget* player_menus[kSlots] = {};
    float yaw = 0.0f;
    float pitch = 10.0f;
    float roll = 0.0f;
    FcVector blade_camera{-2.5f, 0.0f, 20.0f};
    FcVector pilot_position{-0.7f, 0.3f, -3.0f};
    float engine_pulse = 0.0f;
    float pulse_target = 0.0f;
    float pulse_timer = 0.0f;
    float pulse_wait = 0.0f;
    float pulse_rate = 0.0f;
    qsTapeMemory pilot_menu_memory[kSlots];
    qsTapeMemory gears_menu_memory[kSlots];

private:
    qcClient* Client() const;
    void UpdatePulse(float dt);
    void DrawHalf(u32 half, float dt, float width, float height);
    // The two shaded bands behind the halves' menus.
    static void DrawBackground(float width, float height);
    // A copy shares the tapes.
    bool m_ownsTapes = true;
};
