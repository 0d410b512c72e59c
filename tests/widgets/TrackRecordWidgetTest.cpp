// The record tables' row texts, setter names and the records button cycle.
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/qcTrackRecordWidget.h"
#include "widgets/qsTrackRecordBook.h"

#include <gtest/gtest.h>

#include <string>

// Kind 0 rows show the value as minutes and seconds, kind 1 rows as a plain number of up to six
// significant digits, so 123.4567 reads 123.457. A one-digit rank is followed by five spaces, a
// two-digit rank by three. A time of -1 gives the dashes, while 0 is a real time.
TEST(TrackRecordWidget, LapTimesAndSpeedsAsRowTexts)
{
    const struct {
        u32 rank;
        u32 kind;
        float value;
        const char* row;
    } cases[] = {
        {1, 0, 65.3f, "1     1:05.30"},
        {10, 0, 65.3f, "10   1:05.30"},
        {2, 0, -1.0f, "2     -.--:--"},
        {3, 0, 0.0f, "3     0:00.00"},
        {4, 0, 599.99f, "4     9:59.99"},
        {1, 1, 512.0f, "1     512"},
        {1, 1, 512.25f, "1     512.25"},
        {10, 1, 123.4567f, "10   123.457"},
        // Cut to 19 characters.
        {9, 1, 1.0e20f, "9     1e+20"},
        // The time is cut to its own 10-byte buffer first.
        {9, 0, 6.0e6f, "9     100000:00"},
    };
    for (const auto& c : cases) {
        char row[qcTrackRecordWidget::kRowBuffer];
        EXPECT_STREQ(qcTrackRecordWidget::FormatRow(row, c.rank, c.kind, c.value), c.row) << c.value;
    }
    // The time alone, cut to its buffer.
    char time[10];
    EXPECT_STREQ(FormatMinutesSeconds(time, sizeof time, 65.3f), "1:05.30");
    // 6.0e6 seconds are 100000 minutes. The ten bytes hold nine characters and the terminator, so
    // the text ends after the seconds.
    EXPECT_STREQ(FormatMinutesSeconds(time, sizeof time, 6.0e6f), "100000:00");
}

TEST(TrackRecordWidget, CycleAndResetStepThePagesAndHints)
{
    qcTrackRecordWidget* table = qcTrackRecordWidget::Create();
    ASSERT_NE(table, nullptr);
    // The hint stays empty until the first ResetView.
    EXPECT_EQ(table->GetHint(), FcString(""));
    EXPECT_EQ(table->page, 0u);
    table->ResetView();
    EXPECT_EQ(table->GetHint(), FcString("gui_next_records"));
    const struct {
        bool answer;
        u32 page;
        const char* hint;
    } steps[] = {{true, 1, "gui_hide_records"}, {false, 1, "gui_show_records"}, {false, 1, "gui_show_records"}};
    // The steps share one table, so their order matters: the first call moves from page 0 to 1 and
    // answers true, the later ones stay on page 1 and answer false.
    for (const auto& s : steps) {
        EXPECT_EQ(table->CycleView(), s.answer);
        EXPECT_EQ(table->page, s.page);
        EXPECT_EQ(table->GetHint(), FcString(s.hint));
    }
    // The track changes neither page nor hint.
    table->SetTrack(5);
    EXPECT_EQ(table->track, 5u);
    EXPECT_EQ(table->page, 1u);
    table->ResetView();
    EXPECT_EQ(table->page, 0u);
    table->Destroy();
}

TEST(TrackRecordWidget, SetterNamesForPilotsTheOwnPlayerAndDamagedRecords)
{
    qsTrackRecordBook book;
    book.player_name = FcUnicodeString::FromString(FcString("Ada"));
    book.pilot_keys[3] = FcString("zed");
    GetLocalisedStringRegistry().Set(FcString("player_short_zed"), FcString("Zed"));
    // The book is handed over by address and lives on this stack, so it is unset again before the
    // test ends.
    SetTrackRecordBook(&book);
    const struct {
        u32 character;
        const char* name;
    } cases[] = {{12, "Ada"}, {3, "Zed"}, {4, "player_short_"}, {13, "---"}, {0xFFFFFFFFu, "---"}};
    // 12 is the own player. 3 finds its text through player_short_ plus its pilot key, 4 has no
    // key and shows the bare prefix, and numbers from 13 up give dashes.
    for (const auto& c : cases) {
        EXPECT_EQ(qcTrackRecordWidget::GetSetterName(c.character), FcUnicodeString::FromString(FcString(c.name)))
            << c.character;
    }
    SetTrackRecordBook(nullptr);
}
