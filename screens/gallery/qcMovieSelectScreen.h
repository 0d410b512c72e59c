#pragma once

#include "screens/base/qcScreenBase.h"

class qcTapeMenuWidget;
class qcTitleWidget;

// The gallery's films: a tape of the film items, hidden until unlocked; the
// chosen one plays full screen through the GUI's film queue with the menu
// music stopped. When it ends, or on A or B, the gallery's background film
// and the menu music come back.
class qcMovieSelectScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcMovieSelectScreen);

public:
    static constexpr const char* kBackgroundFilm = "videos/Gallery";

    qcMovieSelectScreen();
    qcMovieSelectScreen(const qcMovieSelectScreen&) = delete;
    qcMovieSelectScreen& operator=(const qcMovieSelectScreen&) = delete;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;

    void RebuildList();
    // The film's name: the file name up to its last dot (whole without one).
    static FcString FilmKey(const FcString& filename);

    s32 playing = 0;
    qcGUIVideoQueue* video_queue = nullptr;
    qcTapeMenuWidget* tape_widget = nullptr;
    qcTitleWidget* title_widget = nullptr;

private:
    void StopMovie();
    void BackToList();
};
