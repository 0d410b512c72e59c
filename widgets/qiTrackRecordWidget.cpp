/*
 * Formats lap times and steps the page and hint shared by the record tables. CycleView never
 * returns to page 0; ResetView does that.
 */
#include "widgets/qiTrackRecordWidget.h"

#include "core/text/FcCharBufferSink.h"

#include <cmath>
#include <cstdio>

FC_DEFINE_ABSTRACT_CLASS(qiTrackRecordWidget, qiWidget, GetGameModule) {}

char* FormatMinutesSeconds(char* buffer, u32 size, float seconds)
{
    FcCharBufferSink sink(buffer, size);
    // Also catches NaN and infinity, whose conversion to u32 below would be undefined.
    if (seconds < 0.0f || !std::isfinite(seconds)) {
        sink.Write("-.--:--");
        return buffer;
    }
    const u32 minutes = static_cast<u32>(seconds / 60.0f);
    const float rest = seconds - static_cast<float>(minutes) * 60.0f;
    char text[48];
    std::snprintf(text, sizeof text, "%u:%05.2f", minutes, static_cast<double>(rest));
    sink.Write(text);
    return buffer;
}

qiTrackRecordWidget::~qiTrackRecordWidget() = default;

void qiTrackRecordWidget::DrawFrame(float left, float top, float frameWidth, float frameHeight)
{
    qiWidget::DrawFrame(left, top, frameWidth, frameHeight);
}

bool qiTrackRecordWidget::CycleView()
{
    ++page;
    // From page 0 the first call shows page 1 and returns true; the next reaches 2, is set back to
    // 1 and returns false.
    if (page >= 2) {
        page = 1;
        hint = FcString("gui_show_records");
        return false;
    }
    hint = FcString("gui_hide_records");
    return true;
}

void qiTrackRecordWidget::ResetView()
{
    page = 0;
    hint = FcString("gui_next_records");
}
