#pragma once

#include "widgets/qiTrackRecordWidget.h"

class FcFont;
struct qsRecordEntry;

// The local record table beside the track choice: the ten best lap times or
// top speeds of the track, each with the pilot who set them, read from the
// installed record book.
class qcTrackRecordWidget : public qiTrackRecordWidget {
    FC_DECLARE_CLASS(qcTrackRecordWidget);

public:
    static constexpr u32 kWidth = 310;
    static constexpr u32 kHeight = 190;
    // The row text's buffer: at most 19 characters are shown.
    static constexpr u32 kRowBuffer = 20;

    qcTrackRecordWidget();
    qcTrackRecordWidget(const qcTrackRecordWidget& other) = default;
    ~qcTrackRecordWidget() override;

    void Render(float dt, int state, float fade) override;

    // The rank, blanks that line the values up (five for ranks 1-9, three
    // for 10) and the value: a lap time (kind 0) or "%g" (kind 1).
    static const char* FormatRow(char (&buffer)[kRowBuffer], u32 rank, u32 kind, float value);
    // The shown name of a record's setter: the profile's player for 12, a
    // pilot's localised short name for 0-11, "---" for anything else.
    static FcUnicodeString GetSetterName(u32 character);

    float value_column_width = 20.0f;
};
