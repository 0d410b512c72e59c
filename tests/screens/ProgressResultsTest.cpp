#include "tests/screens/ProgressTestSupport.h"

#include "core/random/FcRandomGenerator.h"
#include "screens/progress/qcProgressDatabase.h"
#include "widgets/qsTrackRecordBook.h"

#include <cfloat>
#include <string>
#include <vector>

namespace {

using ProgressResultsTest = ProgressTest;

// Events: 0 "cup1" a cup of three races on tracks 1, 2, 4; 1 "elim" an
// eliminator on track 5 opened by bronze in cup1; 2 "hot" a hot lap on
// track 0 opened by perfect in cup1; 3 "after" opened by gold in elim.
const char* const kChampionship =
    "<championship>"
    "<event id=\"cup1\"><type>cup</type><track_list><track laps=\"3\">dud-azub</track>"
    "<track laps=\"3\">dud-azuc</track><track laps=\"3\">raridazb</track></track_list></event>"
    "<event id=\"elim\"><type>eliminator</type><track_list><track laps=\"3\">raridazc</track></track_list>"
    "<unlock_key><medal>bronze</medal><prerequisite_id>cup1</prerequisite_id></unlock_key></event>"
    "<event id=\"hot\"><type>hotlap</type><hot_lap_gold>20</hot_lap_gold><hot_lap_silver>21</hot_lap_silver>"
    "<hot_lap_bronze>22</hot_lap_bronze><track_list><track laps=\"1\">dud-azu</track></track_list>"
    "<unlock_key><medal>perfect</medal><prerequisite_id>cup1</prerequisite_id></unlock_key></event>"
    "<event id=\"after\"><track_list><track laps=\"2\">didazev</track></track_list>"
    "<unlock_key><medal>gold</medal><prerequisite_id>elim</prerequisite_id></unlock_key></event>"
    "<character><name>zoz</name><unlock_key><medal>gold</medal><prerequisite_id>cup1</prerequisite_id>"
    "</unlock_key></character>"
    "</championship>";

const char* const kGallery =
    "<gallery><category><name>0</name></category>"
    "<category><name>locked</name><parent_id>0</parent_id><unlock_key><medal>gold</medal>"
    "<prerequisite_id>elim</prerequisite_id></unlock_key></category>"
    "<bonus><name>open</name><filename>a.fab</filename></bonus>"
    "<bonus><name>in</name><filename>b.fab</filename><category_id>locked</category_id></bonus>"
    "<bonus><name>orphan</name><filename>c.fab</filename><category_id>none</category_id></bonus>"
    "<bonus><name>own</name><filename>d.fab</filename><unlock_key><medal>silver</medal>"
    "<prerequisite_id>cup1</prerequisite_id></unlock_key></bonus>"
    "</gallery>";

std::vector<u32> Values(const FcArray<u32>& list)
{
    return std::vector<u32>(list.begin(), list.end());
}

TEST_F(ProgressResultsTest, LowestMedalAndTargets)
{
    // No events read.
    EXPECT_EQ(qcProgress::LowestMedalInCategory(record, 0), 0u);
    // The event without races is named as the load's fault; both are read.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadChampionshipText("<championship><event id=\"empty\"/><event id=\"h\"><type>hotlap</type>"
                                      "<hot_lap_gold>20</hot_lap_gold><hot_lap_silver>21</hot_lap_silver>"
                                      "<hot_lap_bronze>22</hot_lap_bronze><track_list><track laps=\"1\" "
                                      "ai_skill=\"0.5\">dud-azu</track></track_list></event></championship>"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("event without a track_list \"empty\""),
              std::string::npos);
    ASSERT_EQ(qcProgress::GetChampionshipTable().event_count, 2u);
    EXPECT_EQ(qcProgress::LowestMedalInCategory(record, 0), 5u);  // no races
    EXPECT_EQ(qcProgress::LowestMedalInCategory(record, 2), 0u);  // past the table
    const struct {
        u32 medal;
        float target;
    } targets[] = {{0, FLT_MAX}, {1, 22.0f}, {2, 21.0f}, {3, 20.0f}, {4, 0.0f}, {9, FLT_MAX}};
    for (const auto& t : targets) {
        EXPECT_EQ(qcProgress::HotLapTargetTime(1, t.medal), t.target) << t.medal;
    }
    const struct {
        float time;
        u32 medal;
    } times[] = {{0.0f, 0}, {19.0f, 3}, {20.0f, 3}, {20.5f, 2}, {22.0f, 1}, {22.5f, 0}};
    for (const auto& t : times) {
        EXPECT_EQ(qcProgress::MedalForHotLapTime(1, t.time), t.medal) << t.time;
    }
}

TEST_F(ProgressResultsTest, NoChampionshipOpensEveryTrack)
{
    for (u32 t = 0; t < qcProgress::kTrackCount; ++t) {
        EXPECT_TRUE(qcProgress::IsTrackAvailable(record, t)) << t;
    }
    EXPECT_TRUE(qcProgress::IsChampionshipComplete(record));
}

TEST_F(ProgressResultsTest, TracksOpenWithTheirEvents)
{
    ASSERT_TRUE(ReadChampionshipText(kChampionship));
    for (u32 t : {0u, 3u, 19u, 22u}) {
        EXPECT_TRUE(qcProgress::IsTrackAvailable(record, t)) << t;
    }
    EXPECT_FALSE(qcProgress::IsTrackAvailable(record, 1));
    EXPECT_FALSE(qcProgress::IsTrackAvailable(record, 23));
    EXPECT_FALSE(qcProgress::IsChampionshipComplete(record));
    for (u32 r = 0; r < 3; ++r) {
        record.cup_medals[0][r] = 1;
    }
    EXPECT_TRUE(qcProgress::IsTrackAvailable(record, 1));
    EXPECT_TRUE(qcProgress::IsTrackAvailable(record, 4));
    EXPECT_FALSE(qcProgress::IsTrackAvailable(record, 5));  // elim open, but no medal yet
}

TEST_F(ProgressResultsTest, AnEliminatorBelowGoldStoresNothing)
{
    ASSERT_TRUE(ReadChampionshipText(kChampionship));
    qsUnlockList list;
    qcProgress::RecordEventResult(record, 1, {2, 0.0f, 0.0f}, list);
    EXPECT_EQ(record.cup_medals[1][0], 0u);
    EXPECT_TRUE(record.event_attempted[1]);
    EXPECT_FALSE(list.event_won);
    EXPECT_EQ(list.events.count + list.tracks.count + list.characters.count, 0u);
    // Gold wins it and opens "after" and the gallery category.
    qcProgress::RecordEventResult(record, 1, {3, 0.0f, 0.0f}, list);
    EXPECT_EQ(record.cup_medals[1][0], 3u);
    EXPECT_TRUE(list.event_won);
    EXPECT_EQ(Values(list.events), std::vector<u32>{3});
    EXPECT_EQ(Values(list.tracks), std::vector<u32>{5});
}

TEST_F(ProgressResultsTest, ACupRaceRaisesItsMedalAndListsUnlocks)
{
    ASSERT_TRUE(ReadChampionshipText(kChampionship));
    ASSERT_TRUE(ReadGalleryText(kGallery));
    record.current_cup = 0;
    record.cup_in_progress = true;
    record.cup_medals[0][0] = 2;
    record.cup_medals[0][1] = 3;
    record.cup_track = 2;
    qsUnlockList list;
    qcProgress::RecordCupRaceResult(record, {2, 0.0f, 0.0f}, list);
    EXPECT_TRUE(list.medal_improved);
    EXPECT_EQ(record.cup_medals[0][2], 2u);
    EXPECT_EQ(Values(list.events), std::vector<u32>{1});       // bronze in cup1
    EXPECT_EQ(Values(list.bonus_items), std::vector<u32>{3});  // silver in cup1
    EXPECT_EQ(Values(list.tracks), (std::vector<u32>{1, 2, 4}));
    EXPECT_TRUE(list.characters.count == 0);
}

// The race that stands in with the new value is the record's cup_track, for
// an event that is not the current one too (never race 0 by default).
TEST_F(ProgressResultsTest, TheNewValueStandsForTheCupTrackOfAnyEvent)
{
    ASSERT_TRUE(ReadChampionshipText(kChampionship));
    record.current_cup = 0xFFFFFFFFu;
    record.cup_track = 2;
    record.cup_medals[0][0] = 2;
    record.cup_medals[0][1] = 3;
    record.cup_medals[0][2] = 0;
    u32 lowest = 2;
    EXPECT_TRUE(qcProgress::ImprovesEventMedal(0, record, 2, lowest));
    EXPECT_EQ(lowest, 2u);
    // Race 0 as the raced one instead: race 2's empty medal holds it down.
    record.cup_track = 0;
    lowest = 2;
    EXPECT_FALSE(qcProgress::ImprovesEventMedal(0, record, 2, lowest));
    EXPECT_EQ(lowest, 0u);
}

TEST_F(ProgressResultsTest, ACupAllGoldListsThePerfectRequirements)
{
    ASSERT_TRUE(ReadChampionshipText(kChampionship));
    record.current_cup = 0;
    record.cup_track = 1;
    for (u32 r = 0; r < 3; ++r) {
        record.cup_medals[0][r] = 3;
    }
    qsUnlockList list;
    qcProgress::RecordCupRaceResult(record, {4, 0.0f, 0.0f}, list);
    EXPECT_TRUE(list.medal_improved);
    EXPECT_EQ(Values(list.events), std::vector<u32>{2});
    EXPECT_EQ(list.characters.count, 0u);
    EXPECT_EQ(record.cup_medals[0][1], 4u);
}

TEST_F(ProgressResultsTest, GalleryItemsFollowTheirCategory)
{
    ASSERT_TRUE(ReadChampionshipText(kChampionship));
    ASSERT_TRUE(ReadGalleryText(kGallery));
    EXPECT_TRUE(qcProgress::IsGalleryItemUnlocked(0, record));
    EXPECT_FALSE(qcProgress::IsGalleryItemUnlocked(1, record));
    EXPECT_FALSE(qcProgress::IsGalleryItemUnlocked(2, record));  // no such category
    EXPECT_FALSE(qcProgress::IsGalleryItemUnlocked(3, record));
    EXPECT_FALSE(qcProgress::IsGalleryItemUnlocked(9, record));
    record.cup_medals[1][0] = 3;
    EXPECT_TRUE(qcProgress::IsGalleryItemUnlocked(1, record));
}

TEST_F(ProgressResultsTest, LapTimesEnterTheirTable)
{
    // Track 0's default lap table: 22 + 2 / (10 - r).
    EXPECT_FLOAT_EQ(record.Record(0, 0, 0).value, 22.2f);
    EXPECT_FLOAT_EQ(record.Record(0, 0, 9).value, 24.0f);
    const float row3 = record.Record(0, 0, 3).value;
    for (float lap : {0.0f, row3, 10.0f, 99.0f}) {
        record.lap_times.Add(lap);
    }
    qsUnlockList list;
    qcProgress::InsertTrackRecords(record, 0, {0, 0.0f, 0.0f}, list);
    EXPECT_TRUE(list.new_lap_record);
    EXPECT_FALSE(list.new_speed_record);  // a top speed of 0 enters nothing
    EXPECT_EQ(record.lap_times.count, 0u);
    // The equal lap went below row 3 (to 4), then 10.0 took row 0.
    EXPECT_FLOAT_EQ(record.Record(0, 0, 0).value, 10.0f);
    EXPECT_EQ(record.Record(0, 0, 0).character, 12u);
    EXPECT_FLOAT_EQ(record.Record(0, 0, 4).value, row3);
    EXPECT_FLOAT_EQ(record.Record(0, 0, 5).value, row3);
    EXPECT_EQ(record.Record(0, 0, 5).character, 12u);
}

TEST_F(ProgressResultsTest, TheTopSpeedTableHoldsOneRowOfThePlayer)
{
    qsUnlockList list;
    qcProgress::InsertTrackRecords(record, 2, {0, 0.0f, 1010.0f}, list);  // between rows 5 and 6
    EXPECT_TRUE(list.new_speed_record);
    ASSERT_EQ(record.Record(2, 1, 6).character, 12u);
    std::vector<qsRecordEntry> before(record.records.entries[2][1], record.records.entries[2][1] + 10);
    // Worse than the player's own row: nothing.
    list.Clear();
    qcProgress::InsertTrackRecords(record, 2, {0, 0.0f, 1005.0f}, list);
    EXPECT_FALSE(list.new_speed_record);
    // Better than every row: row 0, rows 0-5 move to 1-6, 7-9 stay.
    qcProgress::InsertTrackRecords(record, 2, {0, 0.0f, 2000.0f}, list);
    EXPECT_FLOAT_EQ(record.Record(2, 1, 0).value, 2000.0f);
    for (u32 r = 0; r < 6; ++r) {
        EXPECT_FLOAT_EQ(record.Record(2, 1, r + 1).value, before[r].value) << r;
    }
    for (u32 r = 7; r < 10; ++r) {
        EXPECT_FLOAT_EQ(record.Record(2, 1, r).value, before[r].value) << r;
    }
}

TEST_F(ProgressResultsTest, ResetGivesTheSameHoldersEveryRun)
{
    // The holders come from a generator reset whole to 54, drawn track by
    // track; draws of the shared generator before the reset change nothing.
    FcRandomGenerator::Shared().NextU32();
    FcRandomGenerator expected;
    expected.Reset(54);
    qcProgress::ResetProgressDatabase(record);
    for (u32 t = 0; t < 19; ++t) {
        for (u32 r = 0; r < 10; ++r) {
            EXPECT_EQ(record.Record(t, 0, r).character, expected.NextU32() % 12) << t << " " << r;
            EXPECT_EQ(record.Record(t, 1, r).character, r);
        }
    }
    EXPECT_FLOAT_EQ(record.Record(18, 1, 0).value, 1301.2f);
    // Tracks 19-26 are emptied, whatever they held.
    record.Record(20, 0, 0) = qsRecordEntry{12, 50.0f};
    record.Record(26, 1, 9) = qsRecordEntry{12, 1.0f};
    qcProgress::ResetProgressDatabase(record);
    EXPECT_EQ(record.Record(20, 0, 0).value, 0.0f);
    EXPECT_EQ(record.Record(26, 1, 9).value, 0.0f);
    EXPECT_TRUE(record.no_profile);
    EXPECT_EQ(record.current_cup, 0xFFFFFFFFu);
    for (const qsPlayerSettings& s : record.player_settings) {
        EXPECT_TRUE(s.vibration);
        EXPECT_FALSE(s.widescreen);
        EXPECT_EQ(s.hud_detail, 2u);
        EXPECT_FLOAT_EQ(s.audio_levels_music, 0.7f);
    }
}

TEST_F(ProgressResultsTest, PlayerSettingsByIndex)
{
    qsPlayerSettings s;
    s.hud_detail = 1;
    record.player_index = 2;
    qcProgress::SetPlayerSettings(7, record, s);
    EXPECT_EQ(record.player_settings[2].hud_detail, 1u);
    qsPlayerSettings out;
    qcProgress::GetPlayerSettings(4, record, out);
    EXPECT_EQ(out.hud_detail, 1u);
    qcProgress::GetPlayerSettings(0, record, out);
    EXPECT_EQ(out.hud_detail, 2u);
}

}  // namespace

namespace {

// What the client hands the installed database after a race goes into the
// record's tables: the race's laps (or its best lap when none were
// gathered) and the top speed.
TEST_F(ProgressResultsTest, TheInstalledDatabaseEntersARacesBestLap)
{
    qcProgressDatabase::Install();
    ASSERT_EQ(GetProgressDatabase(), &qcProgressDatabase::Instance());
    EXPECT_EQ(GetTrackRecordBook(), &record.records);
    GetProgressDatabase()->InsertTrackRecords(1, 20.0f, 1400.0f);
    EXPECT_EQ(record.Record(1, 0, 0).value, 20.0f);
    EXPECT_EQ(record.Record(1, 0, 0).character, 12u);
    EXPECT_EQ(record.Record(1, 1, 0).value, 1400.0f);
    EXPECT_EQ(GetProgressDatabase()->GetTrackRecordLap(1), 20.0f);
    // Laps the server gathered go in first.
    GetProgressDatabase()->AddLapTime(19.0f);
    GetProgressDatabase()->InsertTrackRecords(1, 19.5f, 0.0f);
    EXPECT_EQ(record.Record(1, 0, 0).value, 19.0f);
    EXPECT_EQ(record.Record(1, 0, 1).value, 20.0f);
    qcProgressDatabase::Uninstall();
    EXPECT_EQ(GetProgressDatabase(), nullptr);
}

// The in-race options read and write the share of a port's saved settings
// (the current player's past the fourth port) and leave the rest alone.
TEST_F(ProgressResultsTest, InRaceSettingsAreTheSavedSettingsShare)
{
    qcProgressDatabase& database = qcProgressDatabase::Instance();
    record.player_index = 3;
    record.player_settings[3] = qsPlayerSettings();
    record.player_settings[3].hud_detail = 1;
    record.player_settings[3].controller_config = 2;
    record.player_settings[1].camera_shake = true;
    qsInRaceSettings settings;
    settings.vibration = false;
    settings.camera_shake = false;
    settings.audio_levels_music = 0.25f;
    database.WriteInRaceSettings(6, settings);
    const qsPlayerSettings& saved = record.player_settings[3];
    EXPECT_FALSE(saved.vibration);
    EXPECT_FALSE(saved.camera_shake);
    EXPECT_FLOAT_EQ(saved.audio_levels_music, 0.25f);
    EXPECT_EQ(saved.hud_detail, 1u);
    EXPECT_EQ(saved.controller_config, 2u);
    EXPECT_FALSE(database.IsCameraShakeOn(4));
    EXPECT_TRUE(database.IsCameraShakeOn(1));
    qsInRaceSettings read;
    ASSERT_TRUE(database.ReadInRaceSettings(3, read));
    EXPECT_FLOAT_EQ(read.audio_levels_music, 0.25f);
    EXPECT_FALSE(read.vibration);
    // A current player past the table has no settings: the record stays.
    record.player_index = 9;
    read = qsInRaceSettings();
    EXPECT_FALSE(database.ReadInRaceSettings(4, read));
    EXPECT_TRUE(read.vibration);
    database.WriteInRaceSettings(4, settings);
    record.player_index = 3;
}

}  // namespace
