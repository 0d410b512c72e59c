// The information widgets drawn headless from the generated content and
// compared with the kept pictures (tests/widgets/reference, within one step
// per channel; QV_UPDATE_GOLDEN=1 rewrites them): a lap-time record table,
// an event's medal summary and a blade's statistics bars.
#include "tests/graphics/GraphicsTestSupport.h"
#include "tests/widgets/NavTestSupport.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUIMediaManager.h"
#include "platform/graphics/PngImage.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FcResourceClass.h"
#include "widgets/qcBladeStatisticsWidget.h"
#include "widgets/qcEventInformationWidget.h"
#include "widgets/qcTrackRecordWidget.h"
#include "widgets/qiChampionshipRecords.h"
#include "widgets/qsTrackRecordBook.h"
#include "tests/widgets/WidgetPictureSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// Draws three information widgets to images and compares them with kept pictures. Each test opens
// the media, fills its data with fixed values, renders one frame and compares the image only after
// the widget is destroyed and the shared state it used is reset. Fixed times and frame steps keep
// the pictures repeatable. If Open fails, the test ends without drawing.
class InfoPictures : public GuiPicturesTest {
protected:
    bool Open() { return OpenWithMedia(); }
};

// A table of one event in row 0. FindTrack finds nothing, since the summary is drawn without
// opening a race.
class tcOneEvent : public qiChampionshipRecords {
public:
    const qsChampionshipEvent* GetEvent(u32 row) const override { return row == 0 ? &event : nullptr; }
    u32 GetMedal(u32, u32 race) const override { return race < 4 ? medals[race] : 0; }
    u32 GetLowestMedal(u32) const override { return 0; }
    const qsTrackDisplayInfo* FindTrack(u32) const override { return nullptr; }
    qsChampionshipEvent event;
    // One gold, one silver, one race still to run and one bronze, so each medal count is 1 and one
    // race is left.
    u32 medals[4] = {3, 2, 0, 1};
};

} // namespace

TEST_F(InfoPictures, LapTimeRecordTable)
{
    if (!Open()) {
        return;
    }
    // The book lives on the stack and is published by pointer, so it is withdrawn below before the
    // test returns.
    qsTrackRecordBook book;
    book.player_name = FcUnicodeString::FromString(FcString("ADA"));
    const char* pilots[4][2] = {{"zed", "ZED"}, {"kai", "KAI"}, {"mira", "MIRA"}, {"juno", "JUNO"}};
    for (u32 i = 0; i < 4; ++i) {
        book.pilot_keys[i] = FcString(pilots[i][0]);
        // Names are registered under the prefix plus the pilot's key, so player_short_zed gives
        // ZED.
        GetLocalisedStringRegistry().Set(FcString("player_short_") + pilots[i][0], FcString(pilots[i][1]));
    }
    for (u32 r = 0; r < 10; ++r) {
        // Times climb by 2.25 s from 61.5, so row 1 holds 63.75. Holders cycle through the four
        // pilots, except row 3, whose 12 lies outside the indices filled above.
        book.entries[2][0][r] = qsRecordEntry{r == 3 ? 12u : r % 4, 61.5f + 2.25f * static_cast<float>(r)};
    }
    // Replaces the last row's 81.75 with a negative time, so the picture also fixes how such a row
    // looks.
    book.entries[2][0][9].value = -1.0f;
    SetTrackRecordBook(&book);
    GetLocalisedStringRegistry().Set(FcString("stat_lap_time"), FcString("BEST LAPS"));
    qcTrackRecordWidget* table = qcTrackRecordWidget::Create();
    ASSERT_NE(table, nullptr);
    table->SetTrack(2);
    const platform::PngImage drawn = Frame([&] { table->Render(0.016f, 1, 1.0f); });
    table->Destroy();
    SetTrackRecordBook(nullptr);
    Compare(drawn, "record_table.png");
}

TEST_F(InfoPictures, EventMedalSummary)
{
    if (!Open()) {
        return;
    }
    tcOneEvent records;
    records.event.type = qsChampionshipEvent::kCircuit;
    // Matches the four entries in medals; a higher count would add races that read as 0.
    records.event.race_count = 4;
    SetChampionshipRecords(&records);
    GetLocalisedStringRegistry().Set(FcString("gui_races_remaining"), FcString("RACES LEFT"));
    GetLocalisedStringRegistry().Set(FcString("gui_medal_summery"), FcString("MEDALS"));
    qcEventInformationWidget* panel = qcEventInformationWidget::Create();
    ASSERT_NE(panel, nullptr);
    panel->x = 40.0f;
    panel->ShowCategory(0);
    panel->icons.Add(23);
    panel->icons.Add(24);
    const platform::PngImage drawn = Frame([&] { panel->Render(0.016f, 1, 1.0f); });
    panel->Destroy();
    SetChampionshipRecords(nullptr);
    Compare(drawn, "event_summary.png");
}

TEST_F(InfoPictures, BladeStatisticsBars)
{
    if (!Open()) {
        return;
    }
    // Statistics widgets share state, so whatever earlier ones left must go before these two set
    // their values.
    qcBladeStatisticsWidget::ResetSharedState();
    // Never updated or drawn; it is here only for what its values leave in the shared state.
    qcBladeStatisticsWidget low;
    qcBladeStatisticsWidget* shown = qcBladeStatisticsWidget::Create();
    ASSERT_NE(shown, nullptr);
    low.SetStatistics({1, 1, 1, 1, 1, 1});
    shown->SetStatistics({9, 5, 1, 7, 3, 6});
    // The labels start at the safe area's left whatever x is (the screen
    // keeps x at 0); 20 shows the whole frame with the labels inside it.
    shown->x = 20.0f;
    // Three bars played, the fourth sweeping up.
    qcBladeStatisticsWidget::RestartBarAnimation();
    // Reaching index 3 means bars 0, 1 and 2 have finished.
    while (qcBladeStatisticsWidget::GetAnimation().current_bar < 3) {
        shown->Update(0.016f, 1, 1.0f);
    }
    // Five steps of 0.016 s stop the fourth bar 0.08 s into its sweep.
    for (u32 i = 0; i < 5; ++i) {
        shown->Update(0.016f, 1, 1.0f);
    }
    const platform::PngImage drawn = Frame([&] { shown->Render(0.016f, 1, 1.0f); });
    shown->Destroy();
    // The animation is shared as well, so it is reset to keep a half-played sweep out of later
    // tests.
    qcBladeStatisticsWidget::ResetBarAnimation();
    qcBladeStatisticsWidget::ResetSharedState();
    Compare(drawn, "blade_statistics.png");
}
