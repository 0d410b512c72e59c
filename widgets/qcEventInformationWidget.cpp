/*
 * Shows a championship event either as a count of its medals or as the details of one race.
 * ShowCategory and ShowRace read the championship records and copy what they need into fields, and
 * the drawing code works from those copies, so a change in the records appears only after the next
 * of these calls. ShowRace uses the event that ShowCategory stored, and both write the same title.
 * view picks the helper that Render calls, but an empty icon list takes precedence over it.
 */
#include "widgets/qcEventInformationWidget.h"

#include "core/text/FcCharBufferSink.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiSprites.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsGameFonts.h"
#include "gui/qsScreenMetrics.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "widgets/qiChampionshipRecords.h"
#include "widgets/qiTrackRecordWidget.h"

#include <algorithm>

FC_DEFINE_CLASS(qcEventInformationWidget, qiWidget, GetGameModule) {}

namespace {

FcString Localised(const char* key)
{
    return GetLocalisedStringRegistry().Lookup(FcString(key));
}

float Measure(const FcFont& font, const FcString& text)
{
    return font.MeasureTextNarrow(text.GetChars());
}

// The widest of the race details' labels.
float WidestLabel(const FcFont& font)
{
    return std::max({Measure(font, Localised("gui_medal")), Measure(font, Localised("gui_number_racers")),
                     Measure(font, Localised("gui_time_of_day"))});
}

FcString Decimal(u32 value)
{
    // A u32 has at most ten digits, so sixteen characters hold any value and its end.
    char text[16];
    FcCharBufferSink sink(text, sizeof text);
    sink.WriteUnsigned(value);
    return FcString(text);
}

u32 RaceCount(const qsChampionshipEvent& e)
{
    // Capped at kMaxRaces, so a larger count in the data cannot lead the callers past the event's
    // race array.
    return std::min(e.race_count, qsChampionshipEvent::kMaxRaces);
}

} // namespace

qcEventInformationWidget::qcEventInformationWidget()
{
    // The icon column's panel and its frame inside the title-safe area: from
    // the screen's edge its frame was cut off there.
    const u32 left = SafePanelLeft();
    x = static_cast<float>(left);
    y = 95.0f;
    start[0] = end[0] = left;
    start[1] = end[1] = 95;
    width = 300;
    height = 190;
    panel_colour = FcColour(0.0f, 0.0f, 0.0f);
    texture = LoadResource(FiTextureImage::GetStaticClass(), "graphics/gui/corner.fab");
}

qcEventInformationWidget::~qcEventInformationWidget() = default;

const char* qcEventInformationWidget::GetTimeOfDayKey(u32 trackNumber)
{
    // m morning, a afternoon, e evening, n night, by track number.
    static const char kTimes[kTrackNumbers + 1] = "aammaeaneanameanmnammmmmmmm";
    // Checked before the table is read, which has one letter for each track number from 0 to 26.
    // Track 5, for example, finds 'e' and gives evening.
    if (trackNumber >= kTrackNumbers) {
        return "time_of_day_morning";
    }
    switch (kTimes[trackNumber]) {
    case 'a':
        return "time_of_day_afternoon";
    case 'e':
        return "time_of_day_evening";
    case 'n':
        return "time_of_day_night";
    default:
        return "time_of_day_morning";
    }
}

void qcEventInformationWidget::ShowCategory(u32 eventRow)
{
    view = 0;
    // ShowRace looks its race up in this event, so the category has to be chosen before the race.
    event = eventRow;
    // The counts start again on each call, as the loop below only adds. Medals 0, 1, 3 and 3 give
    // one race without a medal, one bronze and two gold.
    races_without_medal = gold_count = silver_count = bronze_count = 0;
    event_type = 0;
    const qiChampionshipRecords* records = GetChampionshipRecords();
    const qsChampionshipEvent* e = records ? records->GetEvent(eventRow) : nullptr;
    if (e) {
        event_type = e->type;
        for (u32 r = 0; r < RaceCount(*e); ++r) {
            switch (records->GetMedal(eventRow, r)) {
            case 0:
                ++races_without_medal;
                break;
            case 1:
                ++bronze_count;
                break;
            case 2:
                ++silver_count;
                break;
            case 3:
                ++gold_count;
                break;
            default:
                break; // a perfect medal counts nowhere
            }
        }
    }
    // Only races with no medal at all keep an event open; a perfect medal raises none of the
    // counts and so does not hold it back.
    title = Localised(races_without_medal == 0 ? "event_complete" : "gui_races_remaining");
}

void qcEventInformationWidget::ShowRace(u32 raceIndex)
{
    const qiChampionshipRecords* records = GetChampionshipRecords();
    const qsChampionshipEvent* e = records ? records->GetEvent(event) : nullptr;
    // Tested before any field is written, so a refused race cannot leave the panel half changed.
    if (!e || raceIndex >= RaceCount(*e)) {
        return;
    }
    view = 1;
    race = raceIndex;
    const qsChampionshipRace& entry = e->races[raceIndex];
    if (const qsTrackDisplayInfo* track = records->FindTrack(entry.track_id)) {
        title = GetLocalisedStringRegistry().Lookup(track->name_key);
        time_of_day = Localised(GetTimeOfDayKey(track->track_number));
    }
    laps = entry.laps;
    medal = records->GetMedal(event, raceIndex);
    racers = e->racers;
    event_type = e->type;
    hot_lap = e->type == qsChampionshipEvent::kHotLap;
    eliminator = e->type == qsChampionshipEvent::kEliminator;
    if (hot_lap) {
        // The target is the time for the medal above the lowest one held in the event: no medal
        // aims at the bronze time, silver at the gold time. From gold on it is 0, which
        // GetTargetText shows as dashes.
        switch (records->GetLowestMedal(event)) {
        case 0:
            target_time = e->bronze_time;
            break;
        case 1:
            target_time = e->silver_time;
            break;
        case 2:
            target_time = e->gold_time;
            break;
        default:
            target_time = 0.0f;
            break;
        }
    }
}

FcString qcEventInformationWidget::GetSummaryLine() const
{
    char line[50];
    FcCharBufferSink sink(line, sizeof line);
    sink.Write(title.GetChars());
    sink.Write("   ");
    // A count of 0 is not written, so a complete event shows its title without a number.
    if (races_without_medal != 0) {
        sink.WriteUnsigned(races_without_medal);
    }
    return FcString(line);
}

FcString qcEventInformationWidget::GetTargetText() const
{
    // An exact comparison works here because ShowRace assigns the 0 and does not calculate it.
    if (target_time == 0.0f) {
        return FcString("--:--");
    }
    char text[40];
    return FcString(FormatMinutesSeconds(text, sizeof text, target_time));
}

bool qcEventInformationWidget::ShowsAllMedals() const
{
    // Challenge and eliminator events show the gold column alone.
    return event_type != qsChampionshipEvent::kChallenge && event_type != qsChampionshipEvent::kEliminator;
}

void qcEventInformationWidget::Render(float, int, float fade)
{
    alpha = fade;
    FcFont* font = GetGameFonts().Get(3);
    float panelWidth = 180.0f;
    if (font) {
        font->colour[3] = fade;
        // Wide enough for the labels with 180 pixels for values, or for the title if that is
        // longer: labels of 120 and a title of 260 give 300. Without a font the width stays 180
        // and only frames and icons are drawn.
        panelWidth = std::max(WidestLabel(*font) + 180.0f, Measure(*font, title));
    }
    DrawFrame(x, y, kIconPanelWidth, 175.0f);
    DrawFrame(x + 145.0f, y, panelWidth, 2.0f);
    DrawFrame(x + 145.0f, y + 45.0f, panelWidth, 130.0f);

    qcGUIMediaManager* media = GetGUIMediaManager();
    // The icons centred in their panel.
    const float iconX = x + (kIconPanelWidth - 64.0f) / 2.0f;
    float iconY = y + 10.0f;
    for (u32 icon : icons) {
        if (media) {
            media->DrawIcon(icon, iconX, iconY, 64.0f, 64.0f, fade, 1.0f, 1.0f, 1.0f, 0);
            // The outline is drawn after its icon and at the same place, so it lies on top.
            DrawFadedQuad(0, media->GetTexture(kIconOutline), iconX, iconY, 64.0f, 64.0f, fade, 1.0f,
                          205.0f / 255.0f, 41.0f / 255.0f);
        }
        // Icons are 64 pixels high but only 50 apart, so each overlaps the one above by 14.
        iconY += 50.0f;
    }
    if (!font) {
        return;
    }
    // Tested before view, so an event without icons reveals neither its medals nor its races.
    if (icons.count == 0) {
        font->DrawText(x + 145.0f, y, Localised("event_hidden").GetChars(), 16);
    } else if (view == 0) {
        RenderSummary(*font, panelWidth);
    } else {
        RenderRace(*font);
    }
}

void qcEventInformationWidget::RenderSummary(FcFont& font, float panelWidth) const
{
    font.DrawText(x + 145.0f, y, GetSummaryLine().GetChars(), 16);
    font.DrawText(x + 145.0f, y + 45.0f, Localised("gui_medal_summery").GetChars(), 0);
    qcGUIMediaManager* media = GetGUIMediaManager();
    // Added to a medal's first picture to choose the frame: 5 turns gold 143 into 148. It has to
    // stay below 12, because 143 + 12 is already the first silver picture.
    const u32 cycle = media ? media->cycle_frame : 0;
    // Columns start a ninth of the way in and lie a third apart: in a panel 300 wide, at about 33,
    // 133 and 233.
    float mx = x + 145.0f + panelWidth / 9.0f;
    const float my = y + 45.0f + font.height + 20.0f;
    // mx is captured by reference, so each call draws where the steps between the calls have moved
    // it.
    auto column = [&](u32 frames, u32 count) {
        if (media) {
            media->DrawIcon(frames + cycle, mx, my, 48.0f, 48.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0);
        }
        font.DrawText(mx + 24.0f, my + 48.0f, Decimal(count).GetChars(), 8);
    };
    if (ShowsAllMedals()) {
        column(kBronzeFrames, bronze_count);
        mx += panelWidth / 3.0f;
        column(kSilverFrames, silver_count);
        mx += panelWidth / 3.0f;
    }
    // Gold comes last but follows mx: without the other two columns it takes the first place.
    column(kGoldFrames, gold_count);
}

void qcEventInformationWidget::RenderRace(FcFont& font) const
{
    font.DrawText(x + 145.0f, y, title.GetChars(), 16);
    const float labelX = x + 145.0f;
    // Labels of 120 put the values 170 pixels in, which leaves them at least 130 of the panel's
    // width.
    const float valueX = labelX + WidestLabel(font) + 50.0f;
    float rowY = y + 45.0f;
    // rowY is captured by reference and not moved here; the caller steps it after each row.
    auto row = [&](const char* key, const FcString& value) {
        font.DrawText(labelX, rowY, Localised(key).GetChars(), 0);
        font.DrawText(valueX, rowY, value.GetChars(), 0);
    };
    row("gui_time_of_day", time_of_day);
    rowY += font.height + 6.0f;
    if (hot_lap) {
        row("gui_next_target", GetTargetText());
    } else {
        row("gui_number_racers", Decimal(racers));
    }
    rowY += font.height + 6.0f;
    // An eliminator has no laps row, and as rowY is not stepped either, the medal row moves up
    // into its place.
    if (!eliminator) {
        row("gui_laps", Decimal(laps));
        rowY += font.height + 8.0f;
    }
    font.DrawText(labelX, rowY, Localised("gui_medal").GetChars(), 0);
    if (medal == 0) {
        font.DrawText(valueX, rowY, Localised("gui_none").GetChars(), 0);
    } else if (medal <= 3) {
        if (qcGUIMediaManager* media = GetGUIMediaManager()) {
            media->DrawMedal(medal, valueX, rowY, 1.0f, 1.0f);
        }
    }
}
