#pragma once

#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"

class qcTapeMenuWidget;
class qcTitleWidget;

// The gallery's hub: six pictures on a tape, each leading to one gallery
// screen (images, movies, saved replays, local records, online records,
// credits). The online records are locked while nobody is signed in to the
// online service; a film chosen by the console's region plays behind.
class qcGalleryScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcGalleryScreen);

public:
    // Screens the entries push.
    static constexpr u32 kImageSelect = qcGUI::kScreenImageSelect;
    static constexpr u32 kMovieSelect = qcGUI::kScreenMovieSelect;
    static constexpr u32 kReplaySelect = qcGUI::kScreenReplaySelect;
    static constexpr u32 kRecordSelect = qcGUI::kScreenRecordSelect;
    static constexpr u32 kOnlineRecords = qcGUI::kScreenOnlineTrackRecord;
    static constexpr u32 kCredits = qcGUI::kScreenCredits;
    static constexpr u32 kEntryCount = 6;
    static constexpr u32 kOnlineRecordsEntry = 4;

    qcGalleryScreen();
    qcGalleryScreen(const qcGalleryScreen&) = delete;
    qcGalleryScreen& operator=(const qcGalleryScreen&) = delete;

    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;

    bool ShowImages();
    bool ShowMovies();
    bool ShowReplays();
    bool ShowRecords();
    bool ShowOnlineRecords();
    bool ShowCredits();

    // The background film of a game region.
    static const char* BackgroundFilm(u32 region);

    qcTapeMenuWidget* tape = nullptr;
    qcTitleWidget* title = nullptr;
    u8 accept_port = 0;

private:
    bool Push(u32 screen);
};
