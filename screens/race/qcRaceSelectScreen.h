#pragma once

#include "screens/race/qiTrackSelectScreen.h"

// Screen 9: a quick race set up in three stages on one tape (the track, the
// laps, the AI skill); the last choice starts the race, or goes back to the
// lobby when the lobby is in the history.
class qcRaceSelectScreen : public qiTrackSelectScreen {
    FC_DECLARE_CLASS(qcRaceSelectScreen);

public:
    static constexpr u32 kTrackStage = 0;
    static constexpr u32 kLapStage = 1;
    static constexpr u32 kSkillStage = 2;
    static constexpr u32 kWantedPlayers = 8;

    qcRaceSelectScreen();
    qcRaceSelectScreen(const qcRaceSelectScreen& other) = default;

    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void BuildLapMenu();
    void BuildSkillMenu();

    u32 stage = kTrackStage;
    qsTapeMemory lap_menu_memory;
    qsTapeMemory skill_menu_memory;
};
