// The operations that turn race results into progress and answer what is
// open.
#include "screens/progress/qcProgress.h"

#include "core/random/FcRandomGenerator.h"
#include "services/locale/FcLocalisedStringRegistry.h"

#include <algorithm>

namespace {

// Marks "no cup" and "no race" in current_cup and cup_track. Being the largest u32, it fails the
// range tests in RecordCupRaceResult, which then enters nothing.
constexpr u32 kNoRace = 0xFFFFFFFFu;

// Reference lap pairs (a, b) of tracks 0-18: row r holds a + (a - b) / (10 - r).
constexpr float kLapPairs[19][2] = {
    {22, 20},  {55, 50},  {58, 50},  {72, 65},   {77, 70},   {80, 75},   {78, 72},
    {100, 90}, {85, 72},  {80, 74},  {77, 73},   {78, 74},   {120, 110}, {100, 93},
    {115, 108}, {120, 109}, {118, 110}, {50, 45}, {52, 45},
};
// Fastest first, the order that EnterRecords keeps. It is read by row, so it needs at least kRows
// entries.
constexpr float kTopSpeeds[10] = {1301.2f, 1298.1f, 1281.5f, 1262.2f, 1102.5f,
                                  1023.2f, 1001.2f, 998.01f, 987.21f, 956.45f};
// kLapPairs has exactly this many pairs; the two must change together.
constexpr u32 kDefaultTracks = 19;
// Fixed because the default lap holders follow from it: another seed would give new profiles other
// holders.
constexpr u32 kRandomSeed = 54;

// Caps the count at the size of the races array, so loops over an event cannot index past it.
u32 RaceCount(const qsChampionshipEvent& e)
{
    return std::min(e.race_count, qsChampionshipEvent::kMaxRaces);
}

// For these types RecordEventResult stores a medal only from gold up; a lower result leaves the
// stored one as it was.
bool IsWinOnly(u32 type)
{
    return type == qsChampionshipEvent::kChallenge || type == qsChampionshipEvent::kEliminator;
}

// The race of an event that a result is for: the cup's current race for
// the cup under way, else the event's only (first) race.
}  // namespace

void qcProgress::ResetProgressDatabase(qsProgressDatabase& record)
{
    record.current_cup = kNoRace;
    record.cup_track = kNoRace;
    record.cup_in_progress = false;
    for (u32 e = 0; e < qsProgressDatabase::kEvents; ++e) {
        record.event_attempted[e] = false;
        for (u32& medal : record.cup_medals[e]) {
            medal = 0;
        }
    }
    ResetPlayerSettings(record);
    // A generator of its own, reset whole: the default holders are the same
    // on every run and the races' shared draws stay untouched.
    FcRandomGenerator random;
    random.Reset(kRandomSeed);
    for (u32 t = 0; t < qsProgressDatabase::kTracks; ++t) {
        for (u32 r = 0; r < qsProgressDatabase::kRows; ++r) {
            if (t < kDefaultTracks) {
                const float a = kLapPairs[t][0];
                const float b = kLapPairs[t][1];
                // Track 0 has the pair 22 and 20: row 0 gets 22 + 2/10 = 22.2 and row 1 gets 22 +
                // 2/9, about 22.22. The divisor shrinks with the row, so times rise and the table
                // starts sorted, best first. A row 10 would divide by zero, so kRows cannot exceed
                // 10.
                record.Record(t, kLapTime, r).value = a + (a - b) / static_cast<float>(10 - r);
                // One draw per row, in track and row order; an extra draw in this loop would
                // change the holders that follow. The modulo gives 0 to 11, so a default holder is
                // never the player's 12.
                record.Record(t, kLapTime, r).character = random.NextU32() % qsProgressDatabase::kCharacters;
            } else {
                // The other tracks start empty (no earlier profile's rows).
                record.Record(t, kLapTime, r) = qsRecordEntry{};
            }
        }
        for (u32 r = 0; r < qsProgressDatabase::kRows; ++r) {
            // Row r goes to character r, so no character holds two default speeds on one track.
            record.Record(t, kTopSpeed, r) =
                t < kDefaultTracks ? qsRecordEntry{r, kTopSpeeds[r]} : qsRecordEntry{};
        }
    }
    for (auto& row : record.competitors) {
        for (u8& c : row) {
            c = 0;
        }
    }
    const FcString player = GetLocalisedStringRegistry().Lookup(FcString("gui_player"));
    record.SetProfileName(FcUnicodeString::FromString(player));
    record.no_profile = true;
    record.current_player = 0;
}

// Takes the minimum over the event's races, so one race without a medal holds the whole event at
// none; gold, silver, gold counts as silver. The unlock tests and the event list's medals rest on
// this value.
u32 qcProgress::LowestMedalInCategory(const qsProgressDatabase& record, u32 event)
{
    const qsChampionshipTable& table = GetChampionshipTable();
    if (event >= table.event_count) {
        return 0;
    }
    const u32 races = RaceCount(table.events[event]);
    if (races == 0) {
        return 5;
    }
    u32 lowest = record.cup_medals[event][0];
    for (u32 r = 1; r < races; ++r) {
        lowest = std::min(lowest, record.cup_medals[event][r]);
    }
    return lowest;
}

// The requirement names one event by id and the medal needed in all of its races. No medal asked
// means open from the start; an id that matches no event stays locked.
bool qcProgress::IsUnlockSatisfied(const qsProgressDatabase& record, const qsUnlockRequirement& requirement)
{
    if (requirement.medal == kMedalNone) {
        return true;
    }
    const qsChampionshipTable& table = GetChampionshipTable();
    for (u32 e = 0; e < table.event_count; ++e) {
        if (table.events[e].id == requirement.prerequisite_id) {
            return LowestMedalInCategory(record, e) >= requirement.medal;
        }
    }
    return false;
}

bool qcProgress::IsCategoryUnlocked(u32 event, const qsProgressDatabase& record)
{
    const qsChampionshipTable& table = GetChampionshipTable();
    return event < table.event_count && IsUnlockSatisfied(record, table.events[event].unlock);
}

bool qcProgress::IsTrackAvailable(const qsProgressDatabase& record, u32 track)
{
    // These tracks are open whatever the medals say.
    if (track == 0 || track == 3 || (track >= 19 && track <= 22)) {
        return true;
    }
    const qsChampionshipTable& table = GetChampionshipTable();
    for (u32 e = 0; e < table.event_count; ++e) {
        const qsChampionshipEvent& event = table.events[e];
        bool races = false;
        for (u32 r = 0; r < RaceCount(event); ++r) {
            races = races || event.races[r].track_id == track;
        }
        // The event must itself be unlocked and hold at least bronze in each of its races. In a
        // longer event a medal on this track alone does not open it.
        if (races && IsCategoryUnlocked(e, record) && LowestMedalInCategory(record, e) >= kMedalBronze) {
            return true;
        }
    }
    // With no events loaded nothing could ever open a track, so all count as open.
    return table.event_count == 0;
}

bool qcProgress::IsGalleryItemUnlocked(u32 item, const qsProgressDatabase& record)
{
    const qsGalleryTable& gallery = GetGalleryTable();
    if (item >= gallery.item_count) {
        return false;
    }
    const qsGalleryItem& entry = gallery.items[item];
    // An item in a category follows the category's requirement, and its own is not looked at. A
    // category name that is not in the table keeps the item locked.
    if (entry.category_id.IsEmpty()) {
        return IsUnlockSatisfied(record, entry.unlock);
    }
    for (u32 c = 0; c < gallery.category_count; ++c) {
        if (gallery.categories[c].name == entry.category_id) {
            return IsUnlockSatisfied(record, gallery.categories[c].unlock);
        }
    }
    return false;
}

// One medal of any kind per race is enough. With an empty table no race is found wanting, so the
// answer is true.
bool qcProgress::IsChampionshipComplete(const qsProgressDatabase& record)
{
    const qsChampionshipTable& table = GetChampionshipTable();
    for (u32 e = 0; e < table.event_count; ++e) {
        for (u32 r = 0; r < RaceCount(table.events[e]); ++r) {
            if (record.cup_medals[e][r] == kMedalNone) {
                return false;
            }
        }
    }
    return true;
}

u32 qcProgress::MedalForHotLapTime(u32 event, float time)
{
    // A time of 0 means no lap; without this test it would pass as gold. The limits below are
    // inclusive and tested from gold down, so a lap equal to the silver time earns silver.
    if (event >= qsChampionshipTable::kEvents || time == 0.0f) {
        return kMedalNone;
    }
    const qsChampionshipEvent& e = GetChampionshipTable().events[event];
    if (time <= e.gold_time) {
        return kMedalGold;
    }
    if (time <= e.silver_time) {
        return kMedalSilver;
    }
    if (time <= e.bronze_time) {
        return kMedalBronze;
    }
    return kMedalNone;
}

// The counterpart of MedalForHotLapTime. Perfect gives 0, and a medal or event without a limit
// gives FLT_MAX, which every real lap beats.
float qcProgress::HotLapTargetTime(u32 event, u32 medal)
{
    if (medal == kMedalPerfect) {
        return 0.0f;
    }
    if (event >= qsChampionshipTable::kEvents) {
        return FLT_MAX;
    }
    const qsChampionshipEvent& e = GetChampionshipTable().events[event];
    switch (medal) {
    case kMedalBronze:
        return e.bronze_time;
    case kMedalSilver:
        return e.silver_time;
    case kMedalGold:
        return e.gold_time;
    default:
        return FLT_MAX;
    }
}

// Tells whether the result raises the event's lowest medal, and puts the new lowest into the last
// argument. With gold, none, silver stored and race 1 now won, the lowest goes from none to
// silver: true. With none, none, silver it stays none: false.
bool qcProgress::ImprovesEventMedal(u32 event, const qsProgressDatabase& record, u32 value, u32& lowest)
{
    const qsChampionshipTable& table = GetChampionshipTable();
    if (event >= table.event_count) {
        return false;
    }
    const u32 before = LowestMedalInCategory(record, event);
    // An event already at gold leaves the caller's value of lowest untouched; CollectUnlocks has
    // set it to the capped result beforehand.
    if (before == kMedalGold) {
        return true;
    }
    // The race just run is the record's cup_track, whichever event is
    // asked about: its new value stands in for its stored medal.
    u32 least = value;
    for (u32 r = 0; r < RaceCount(table.events[event]); ++r) {
        least = std::min(least, r == record.cup_track ? value : record.cup_medals[event][r]);
    }
    lowest = least;
    return least > before;
}

// Decides by event type whether a result can unlock anything. Only the circuit, cup and hardcore
// types may write the lowest medal; for the others it keeps the value the caller passed, which is
// the result's own.
bool qcProgress::EvaluateEventResult(u32 event, const qsEventResult& result, const qsProgressDatabase& record,
                                     u32& lowest, qsUnlockList& list)
{
    const qsChampionshipTable& table = GetChampionshipTable();
    if (event >= table.event_count) {
        return false;
    }
    switch (table.events[event].type) {
    case qsChampionshipEvent::kChallenge:
    case qsChampionshipEvent::kEliminator:
        list.event_won = result.value == kMedalGold;
        return list.event_won;
    case qsChampionshipEvent::kHotLap:
        list.event_won = result.value > kMedalNone;
        return list.event_won;
    case qsChampionshipEvent::kCircuit:
    case qsChampionshipEvent::kCup:
    case qsChampionshipEvent::kHardcore:
        list.medal_improved = ImprovesEventMedal(event, record, result.value, lowest);
        return list.medal_improved;
    default:
        return false;
    }
}

// Lists what this result opens by comparing the medals stored before it with the level it reaches.
// It must run before the result is stored: afterwards both sides would be equal and nothing would
// count as new.
void qcProgress::CollectUnlocks(const qsProgressDatabase& record, u32 event, const qsEventResult& result,
                                qsUnlockList& list)
{
    // Goes in as the capped result and may come back as the event's new lowest medal. The lambda
    // below captures it by reference and sees the final value.
    u32 reached = std::min(result.value, static_cast<u32>(kMedalPerfect));
    const qsEventResult value{reached, result.lap_time, result.top_speed};
    if (!EvaluateEventResult(event, value, record, reached, list)) {
        return;
    }
    const u32 before = LowestMedalInCategory(record, event);
    const qsChampionshipTable& table = GetChampionshipTable();
    const FcString& id = table.events[event].id;
    auto newlyMet = [&](const qsUnlockRequirement& q) {
        // The requirement must lie above the old level and not above the new one. Going from none
        // to silver reports what asks for bronze or silver, but not gold, and a repeat of the same
        // result reports nothing.
        return q.prerequisite_id == id && before < q.medal && q.medal <= reached;
    };
    for (u32 e = 0; e < table.event_count; ++e) {
        if (newlyMet(table.events[e].unlock)) {
            list.events.Add(e);
        }
    }
    const qsChampionshipEvent& own = table.events[event];
    for (u32 r = 0; r < RaceCount(own); ++r) {
        // Tracks have no requirement of their own. The record still holds the old medals here, so
        // a track that was already open is not announced again.
        if (!IsTrackAvailable(record, own.races[r].track_id)) {
            list.tracks.Add(own.races[r].track_id);
        }
    }
    for (u32 c = 0; c < qsChampionshipTable::kCharacters; ++c) {
        if (newlyMet(table.characters[c])) {
            list.characters.Add(c);
        }
    }
    const qsGalleryTable& gallery = GetGalleryTable();
    for (u32 i = 0; i < gallery.item_count; ++i) {
        if (newlyMet(gallery.items[i].unlock)) {
            list.bonus_items.Add(i);
        }
    }
    for (u32 c = 0; c < gallery.category_count; ++c) {
        if (newlyMet(gallery.categories[c].unlock)) {
            list.categories.Add(c);
        }
    }
}

// Enters the result of an event that is not a cup: its one medal is kept in slot 0 and its records
// go to the track of race 0. Unlocks are collected first, while the old medal is still stored.
void qcProgress::RecordEventResult(qsProgressDatabase& record, u32 event, const qsEventResult& result,
                                   qsUnlockList& list)
{
    list.Clear();
    const qsChampionshipTable& table = GetChampionshipTable();
    if (event >= table.event_count) {
        // Lap times are dropped on this path too, or they would be entered with the next race's
        // result.
        record.lap_times.count = 0;
        return;
    }
    CollectUnlocks(record, event, result, list);
    const qsChampionshipEvent& e = table.events[event];
    const u32 value = std::min(result.value, static_cast<u32>(kMedalPerfect));
    // Medals only rise. A second place in an eliminator or challenge is not stored at all, while
    // in other types silver replaces bronze.
    if (value > record.cup_medals[event][0] && (!IsWinOnly(e.type) || value >= kMedalGold)) {
        record.cup_medals[event][0] = value;
    }
    record.event_attempted[event] = true;
    InsertTrackRecords(record, e.races[0].track_id, result, list);
}

// Enters the result into the slot of the race that was run; event and race come from current_cup
// and cup_track, so both must still be as they were at the start.
void qcProgress::RecordCupRaceResult(qsProgressDatabase& record, const qsEventResult& result, qsUnlockList& list)
{
    list.Clear();
    const u32 event = record.current_cup;
    const u32 race = record.cup_track;
    const qsChampionshipTable& table = GetChampionshipTable();
    if (event >= table.event_count || race >= qsChampionshipEvent::kMaxRaces) {
        record.lap_times.count = 0;
        return;
    }
    record.event_attempted[event] = true;
    CollectUnlocks(record, event, result, list);
    const u32 value = std::min(result.value, static_cast<u32>(kMedalPerfect));
    if (value > record.cup_medals[event][race]) {
        record.cup_medals[event][race] = value;
    }
    InsertTrackRecords(record, table.events[event].races[race].track_id, result, list);
}

// Inserts each value into the track's table, which is sorted best first: rising lap times, falling
// speeds. Laps may fill several rows with the player's entries, whereas a top speed replaces the
// player's earlier one. A value that beats no row is skipped.
void qcProgress::EnterRecords(qsProgressDatabase& record, u32 track, u32 kind, const float* values, u32 count,
                              qsUnlockList& list)
{
    constexpr u32 kRows = qsProgressDatabase::kRows;
    for (u32 i = 0; i < count; ++i) {
        const float v = values[i];
        // Zero stands for no value; as a lap time it would otherwise beat every row.
        if (v == 0.0f) {
            continue;
        }
        u32 own = kRows;
        if (kind == kTopSpeed) {
            // Finds the player's present speed row, if there is one.
            for (u32 r = 0; r < kRows && own == kRows; ++r) {
                own = record.Record(track, kind, r).character == kNoCharacter ? r : own;
            }
        }
        // The search ends at the player's own row, so a speed below the old one finds no place and
        // the better one stays.
        const u32 last = own < kRows ? own : kRows - 1;
        u32 row = kRows;
        for (u32 r = 0; r <= last && row == kRows; ++r) {
            const float held = record.Record(track, kind, r).value;
            // The comparison is strict, so a tie leaves the older entry ahead. A held value of 0
            // is an empty row and is taken at once.
            const bool better = kind == kLapTime ? held > v : held < v;
            if (held == 0.0f || better) {
                row = r;
            }
        }
        if (row == kRows) {
            continue;
        }
        // Rows below move down one; the player's old top-speed row is the
        // one given up, else the last row drops out.
        const u32 end = own < kRows ? own : kRows - 1;
        // Copies from the bottom up so that no row is overwritten before it has moved. With the
        // player at 1110 in row 4 under the four fastest defaults, a new 1290 lands in row 2, rows
        // 2 and 3 move to 3 and 4, and the 1110 is gone.
        for (u32 r = end; r > row; --r) {
            record.Record(track, kind, r) = record.Record(track, kind, r - 1);
        }
        record.Record(track, kind, row) = qsRecordEntry{kNoCharacter, v};
        (kind == kLapTime ? list.new_lap_record : list.new_speed_record) = true;
    }
}

// Uses up the lap times collected in the record. They are cleared even for a track without tables,
// so each race enters only its own laps.
void qcProgress::InsertTrackRecords(qsProgressDatabase& record, u32 track, const qsEventResult& result,
                                    qsUnlockList& list)
{
    if (track < qsProgressDatabase::kTracks) {
        EnterRecords(record, track, kLapTime, record.lap_times.items, record.lap_times.count, list);
        EnterRecords(record, track, kTopSpeed, &result.top_speed, 1, list);
    }
    record.lap_times.count = 0;
}
