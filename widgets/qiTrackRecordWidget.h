#pragma once

#include "core/string/FcString.h"
#include "gui/qiWidget.h"

// Lap time as whole minutes, ":" and the seconds with two decimals padded to
// five characters ("1:05.30"); a negative time gives "-.--:--". The text is
// cut to fit the buffer; the buffer is returned.
char* FormatMinutesSeconds(char* buffer, u32 size, float seconds);

// The base of every record table: the track shown, the record page (0 lap
// times, 1 top speeds) and the key of the hint the owner shows for its
// records button. Display only: it takes no input.
class qiTrackRecordWidget : public qiWidget {
    FC_DECLARE_ABSTRACT_CLASS(qiTrackRecordWidget);

public:
    ~qiTrackRecordWidget() override;

    virtual void DrawFrame(float left, float top, float frameWidth, float frameHeight);
    virtual void SetTrack(u32 trackNumber) { track = trackNumber; }
    // Steps to the next page: true while there is one to show, false (page
    // kept at 1, hint "gui_show_records") when the owner should hide the
    // table.
    virtual bool CycleView();
    virtual FcString GetHint() const { return hint; }
    virtual void ResetView();

    u32 track = 0;
    u32 page = 0;
    FcString hint;

protected:
    qiTrackRecordWidget() = default;
    qiTrackRecordWidget(const qiTrackRecordWidget& other) = default;
};
