#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "screens/base/qcScreenBase.h"
#include "screens/base/qsTapeMemory.h"

#include <string>

class qcOnlineTrackRecordWidget;
class qcTapeMenuWidget;
class qcTitleWidget;

// The online leaderboards: a carousel of every track on the disc over the
// selected track's leaderboard. Left and right choose the track, up and
// down page through the board, Y steps through the views (around the
// player, the top scores, the player's friends). The player whose rows are
// meant is the one whose port the screen that opened this one left in the
// hand-over records.
class qcOnlineTrackRecordScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcOnlineTrackRecordScreen);

public:
    static constexpr u32 kScreenIndex = 24;
    static constexpr const char* kUnknownTrack = "This track is not recognised";
    static constexpr float kRecordsFadeRate = 2.0f;
    // The table's own fade, whatever the screen's.
    static constexpr float kTableFade = 0.5f;

    // What goes with a view of the table: the title, the hint of the Y
    // button and the view Y goes on to. Null for a view without texts.
    struct sViewTexts {
        u32 view;
        const char* title;
        const char* hint;
        u32 next;
    };
    static const sViewTexts* FindViewTexts(u32 view);

    qcOnlineTrackRecordScreen();
    ~qcOnlineTrackRecordScreen() override;
    qcOnlineTrackRecordScreen(const qcOnlineTrackRecordScreen&) = delete;
    qcOnlineTrackRecordScreen& operator=(const qcOnlineTrackRecordScreen&) = delete;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override { return 0; }
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override {}
    bool OnButtonY(int controller, const FsInputControlState* record) override;

    // The tape of every track found on the disc but the challenge strips.
    void BuildTrackList(qcTitleWidget* title, qcTapeMenuWidget* tape);

    qcTapeMenuWidget* Tape() const;
    qcTitleWidget* Title() const;

    qcOnlineTrackRecordWidget* online_records = nullptr;
    qsTapeMemory track_menu_memory;
    FcArray<FcString> track_names;
    float records_alpha = 0.0f;
    bool showing_records = false;

private:
    // The title and the hints of a view; nothing for a view without texts.
    void ShowViewTexts(u32 view);
    // The table follows the selected entry: its track when the display map
    // knows it, else an empty table. The entry's id is traced ("records
    // tape ID"), so that a script can tell where the tape stands.
    void FollowSelectedTrack();
    // The rows the table shows, traced once each time they change (the
    // track, their count, each row's rank and name).
    void TraceShownRows();

    std::string traced_rows;
};
