#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"
#include "screens/race/qcRaceProfileSave.h"
#include "screens/race/qcSingleplayerSelectScreen.h"

class qcTapeMenuWidget;
class qcTitleWidget;
class qiTrackRecordWidget;

// The base of the screens that offer the disc's tracks on a tape: the list
// with each track's film and record table, the start of the race (or the
// way back to the lobby) on accept, and the profile save when the screen is
// shown again after the race it started.
class qiTrackSelectScreen : public qcScreenBase {
    FC_DECLARE_ABSTRACT_CLASS(qiTrackSelectScreen);

public:
    static constexpr u32 kScreenLobby = qcGUI::kScreenLobby;
    static constexpr const char* kUnknownTrack = "This track is not recognised";

    ~qiTrackSelectScreen() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    bool OnButtonY(int controller, const FsInputControlState* record) override;
    virtual void BuildTrackList(qcTitleWidget* title, qcTapeMenuWidget* tape);
    // The record widget follows the selected track; a track without record
    // tables has none to show.
    void ShowRecordsOfSelected();

    qcTapeMenuWidget* Tape() const;
    qcTitleWidget* Title() const;
    bool IsOnline() const;
    // Starts the race of the GUI's race settings; on a track that cannot be
    // loaded the screen stays and a notice names the track.
    bool StartRace();

    bool event_started = false;
    qsTapeMemory track_menu_memory;
    FcArray<FcString> track_names;
    float records_alpha = 0.0f;
    bool showing_records = false;
    bool has_records = false;
    qiTrackRecordWidget* record_widget = nullptr;
    qcRaceProfileSave profile_save;

protected:
    qiTrackSelectScreen();
    qiTrackSelectScreen(const qiTrackSelectScreen& other);
};
