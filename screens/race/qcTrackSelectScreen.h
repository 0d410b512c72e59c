#pragma once

#include "screens/race/qiTrackSelectScreen.h"

// Screen 8: the track carousel of a time trial or a split-screen race, with
// the local record table of the selected track.
class qcTrackSelectScreen : public qiTrackSelectScreen {
    FC_DECLARE_CLASS(qcTrackSelectScreen);

public:
    qcTrackSelectScreen();
    qcTrackSelectScreen(const qcTrackSelectScreen& other) = default;
};
