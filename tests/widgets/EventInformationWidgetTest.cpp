// The event information panel: medal summaries and race details read from
// a small championship table built here.
#include "services/locale/FcLocalisedStringRegistry.h"
#include "widgets/qcEventInformationWidget.h"
#include "widgets/qiChampionshipRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// Tests the event information panel against a small table held in memory. The fixture publishes
// that table through SetChampionshipRecords, tests add rows with AddEvent, and a panel then reads
// them back by ShowCategory and ShowRace into public fields the tests compare. Rows, medals and
// tracks can be changed between calls, which is how one test runs many cases. The time-of-day test
// at the end needs none of this, as it calls a static lookup.
class tcChampionship : public qiChampionshipRecords {
public:
    const qsChampionshipEvent* GetEvent(u32 row) const override
    {
        // The pointer leads into the vector, so adding or clearing events can leave it dangling;
        // ask again after such a change.
        return row < events.size() ? &events[row] : nullptr;
    }
    u32 GetMedal(u32 event, u32 race) const override
    {
        // A race with no entry reads the same as one stored as 0, which the summary counts as
        // still to be run.
        const auto found = medals.find({event, race});
        return found == medals.end() ? 0 : found->second;
    }
    u32 GetLowestMedal(u32 event) const override { return lowest; }
    const qsTrackDisplayInfo* FindTrack(u32 trackId) const override
    {
        const auto found = tracks.find(trackId);
        return found == tracks.end() ? nullptr : &found->second;
    }

    std::vector<qsChampionshipEvent> events;
    // Keyed by event row and race index. Clearing events leaves these entries behind, but AddEvent
    // rewrites one for each race it lists, so leftovers lie past the new race_count.
    std::map<std::pair<u32, u32>, u32> medals;
    std::map<u32, qsTrackDisplayInfo> tracks;
    u32 lowest = 0;
};

class EventInformation : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetLocalisedStringRegistry().Set(FcString("gui_races_remaining"), FcString("Races remaining"));
        GetLocalisedStringRegistry().Set(FcString("event_complete"), FcString("Event complete"));
        SetChampionshipRecords(&m_records);
    }
    // The registered pointer leads to a fixture member, so it has to be withdrawn before the
    // fixture is destroyed.
    void TearDown() override { SetChampionshipRecords(nullptr); }

    // Each value in the list makes one race with that medal, so the list must fit the row's races
    // array. The reference returned holds only until the next change to events.
    qsChampionshipEvent& AddEvent(u32 type, std::initializer_list<u32> medals)
    {
        qsChampionshipEvent e;
        e.type = type;
        e.racers = 8;
        e.bronze_time = 80.0f;
        e.silver_time = 70.0f;
        e.gold_time = 65.3f;
        // The index the event will have once pushed, so the medal keys match its row.
        const u32 row = static_cast<u32>(m_records.events.size());
        for (u32 medal : medals) {
            // Race i runs on track 100 + i with 3 laps, so the second race is on track 101.
            e.races[e.race_count] = qsChampionshipRace{100 + e.race_count, 3};
            m_records.medals[{row, e.race_count}] = medal;
            ++e.race_count;
        }
        m_records.events.push_back(e);
        return m_records.events.back();
    }

    tcChampionship m_records;
};

} // namespace

TEST_F(EventInformation, SummaryCountsMedalsAndRacesWithoutOne)
{
    // Only 0 means a race remains. In the last case the two zeros give 2, the values 1, 2 and 3
    // count once each as bronze, silver and gold, and 4 is finished but earns nothing. With none
    // left, the line keeps its trailing spaces but shows no number.
    const struct {
        std::initializer_list<u32> medals;
        const char* line;
        u32 bronze, silver, gold;
    } cases[] = {
        {{}, "Event complete   ", 0, 0, 0},
        {{3, 0}, "Races remaining   1", 0, 0, 1},
        {{4, 4}, "Event complete   ", 0, 0, 0},
        {{1, 2, 3, 0, 0, 4}, "Races remaining   2", 1, 1, 1},
    };
    for (const auto& c : cases) {
        m_records.events.clear();
        AddEvent(qsChampionshipEvent::kCircuit, c.medals);
        qcEventInformationWidget panel;
        panel.ShowCategory(0);
        EXPECT_EQ(panel.view, 0u);
        EXPECT_EQ(panel.GetSummaryLine(), FcString(c.line));
        EXPECT_EQ(panel.bronze_count, c.bronze);
        EXPECT_EQ(panel.silver_count, c.silver);
        EXPECT_EQ(panel.gold_count, c.gold);
    }
}

TEST_F(EventInformation, ARowHoldsAtMostEightRaces)
{
    qsChampionshipEvent& e = AddEvent(qsChampionshipEvent::kCircuit, {0, 0, 0, 0, 0, 0, 0, 0});
    // The reference reaches the stored row, so the panel meets a count far beyond the array and
    // must stop at eight.
    e.race_count = 1000;
    qcEventInformationWidget panel;
    panel.ShowCategory(0);
    EXPECT_EQ(panel.races_without_medal, 8u);
    // The last valid race index is 7, so 8 must be refused and the summary view stays.
    panel.ShowRace(8);
    EXPECT_EQ(panel.view, 0u);
}

TEST_F(EventInformation, MedalColumnsByEventType)
{
    const struct {
        u32 type;
        bool all;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, true}, {5, false}};
    for (const auto& c : cases) {
        m_records.events.clear();
        AddEvent(c.type, {0});
        qcEventInformationWidget panel;
        panel.ShowCategory(0);
        EXPECT_EQ(panel.ShowsAllMedals(), c.all) << c.type;
    }
}

TEST_F(EventInformation, RaceDetailsAndHotLapTargets)
{
    GetLocalisedStringRegistry().Set(FcString("track_name_dunes"), FcString("Dunes"));
    GetLocalisedStringRegistry().Set(FcString("time_of_day_night"), FcString("Night"));
    // Only track 101 is known, so race 0 on track 100 finds nothing. Number 7 gives night in the
    // table of the last test.
    m_records.tracks[101] = qsTrackDisplayInfo{FcString("track_name_dunes"), FcString(), 0, 7};
    AddEvent(qsChampionshipEvent::kHotLap, {4, 2});
    const struct {
        u32 lowest;
        // The target is the next medal above the event's lowest: 0 asks for bronze at 80 s, shown
        // as 1:20.00, 1 for silver at 70 s and 2 for gold at 65.3 s. From 3 on no better time is
        // left to beat.
        const char* target;
    } targets[] = {{0, "1:20.00"}, {1, "1:10.00"}, {2, "1:05.30"}, {3, "--:--"}, {4, "--:--"}};
    for (const auto& t : targets) {
        m_records.lowest = t.lowest;
        qcEventInformationWidget panel;
        panel.ShowCategory(0);
        panel.ShowRace(1);
        EXPECT_EQ(panel.view, 1u);
        EXPECT_TRUE(panel.hot_lap);
        EXPECT_EQ(panel.GetTargetText(), FcString(t.target)) << t.lowest;
        EXPECT_EQ(panel.title, FcString("Dunes"));
        EXPECT_EQ(panel.time_of_day, FcString("Night"));
        EXPECT_EQ(panel.medal, 2u);
        EXPECT_EQ(panel.laps, 3u);
    }
    // A track missing from the map keeps the previous texts.
    qcEventInformationWidget panel;
    panel.ShowCategory(0);
    panel.ShowRace(1);
    // Only the track's texts are kept; the medal still changes from 2 to 4.
    panel.ShowRace(0);
    EXPECT_EQ(panel.title, FcString("Dunes"));
    EXPECT_EQ(panel.medal, 4u);

    m_records.events.clear();
    AddEvent(qsChampionshipEvent::kEliminator, {0});
    // The same panel is used again, so the hot lap flag from the previous event must be cleared,
    // not carried over.
    panel.ShowCategory(0);
    panel.ShowRace(0);
    EXPECT_TRUE(panel.eliminator);
    EXPECT_FALSE(panel.hot_lap);
}

TEST(EventInformationTimes, TimeOfDayByTrackNumber)
{
    const char* morning = "time_of_day_morning";
    const char* afternoon = "time_of_day_afternoon";
    const char* evening = "time_of_day_evening";
    const char* night = "time_of_day_night";
    const char* expected[27] = {afternoon, afternoon, morning, morning, afternoon, evening, afternoon, night,
                                evening,   afternoon, night,   afternoon, morning, evening, afternoon, night,
                                morning,   night,     afternoon, morning, morning, morning, morning,   morning,
                                morning,   morning,   morning};
    for (u32 n = 0; n < 27; ++n) {
        EXPECT_STREQ(qcEventInformationWidget::GetTimeOfDayKey(n), expected[n]) << n;
    }
    // The first number past the table falls back to morning.
    EXPECT_STREQ(qcEventInformationWidget::GetTimeOfDayKey(27), morning);
}
