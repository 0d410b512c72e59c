#pragma once

#include "core/containers/FcArray.h"
#include "gui/qiWidget.h"

class FcFont;

// The information panel of the championship event select screen: for one
// event either a summary of its medals or the details of one of its races,
// beside a column of icons the screen chooses. No icons shows the event as
// hidden.
class qcEventInformationWidget : public qiWidget {
    FC_DECLARE_CLASS(qcEventInformationWidget);

public:
    static constexpr u32 kTrackNumbers = 27;
    // The width of the panel of the icon column.
    static constexpr float kIconPanelWidth = 100.0f;
    // Medal icon frames (each medal spins over twelve).
    static constexpr u32 kGoldFrames = 143;
    static constexpr u32 kSilverFrames = 155;
    static constexpr u32 kBronzeFrames = 167;
    static constexpr u32 kIconOutline = 21;

    qcEventInformationWidget();
    qcEventInformationWidget(const qcEventInformationWidget& other) = default;
    ~qcEventInformationWidget() override;

    void ShowCategory(u32 eventRow);
    // A race past the event's races leaves the panel as it was.
    void ShowRace(u32 raceIndex);
    void Render(float dt, int state, float fade) override;

    // The time-of-day key of a track number ("time_of_day_morning" ...);
    // morning for a number past the table.
    static const char* GetTimeOfDayKey(u32 trackNumber);
    // The summary's title line: the title, three blanks and the races
    // without a medal when there are any; at most 49 characters.
    FcString GetSummaryLine() const;
    // The next-target text of the race details: "--:--" for no target.
    FcString GetTargetText() const;
    // Whether the summary shows the bronze and silver columns.
    bool ShowsAllMedals() const;

    u32 view = 0;
    u32 event = 0;
    u32 race = 0;
    FcArray<u32> icons;
    FcString title;
    u32 races_without_medal = 0;
    u32 gold_count = 0;
    u32 silver_count = 0;
    u32 bronze_count = 0;
    u32 laps = 0;
    u32 medal = 0;
    FcString time_of_day;
    u32 racers = 0;
    bool hot_lap = false;
    bool eliminator = false;
    float target_time = 0.0f;
    // The event's type, kept for the summary's medal columns.
    u32 event_type = 0;

private:
    void RenderSummary(FcFont& font, float panelWidth) const;
    void RenderRace(FcFont& font) const;
};
