/*
 * Answers the rest of the game's questions about progress by reading the one live record, which it
 * fetches anew on each call. Install makes this object known as the progress database and the
 * championship records, and the record's own book as the track records; Uninstall withdraws all
 * three. Medal, target time and record rules are passed on to qcProgress. The object itself keeps
 * just the narrowed profile name, which backs a returned pointer, and a flag saying that track
 * records have changed.
 */
#include "screens/progress/qcProgressDatabase.h"

#include "gui/qcDisplayMaps.h"
#include "screens/progress/qcProgress.h"
#include "widgets/qsTrackRecordBook.h"

namespace {

qsProgressDatabase& Record()
{
    return qcProgress::GetProgressDatabase();
}

// Null for a port of 4 or more. Unlike GetPlayerSettings there is no fallback to the record's
// player_index, so callers supply their own default.
const qsPlayerSettings* SettingsOfPort(u32 port)
{
    return port < qsProgressDatabase::kPlayers ? &Record().player_settings[port] : nullptr;
}

}  // namespace

qcProgressDatabase& qcProgressDatabase::Instance()
{
    static qcProgressDatabase* database = new qcProgressDatabase;
    return *database;
}

void qcProgressDatabase::Install()
{
    SetProgressDatabase(&Instance());
    InstallTables();
}

// Can be called by itself to set the two tables without touching the progress database pointer.
void qcProgressDatabase::InstallTables()
{
    SetChampionshipRecords(&Instance());
    // This points into the live record, which stays in place until the program ends.
    SetTrackRecordBook(&Record().records);
}

// Only the pointers are cleared; the object and the record live on, so Install can be called
// again.
void qcProgressDatabase::Uninstall()
{
    SetProgressDatabase(nullptr);
    SetChampionshipRecords(nullptr);
    SetTrackRecordBook(nullptr);
}

bool qcProgressDatabase::IsChampionshipEventInProgress() const
{
    return Record().event_in_progress;
}

// After loading a profile without a valid cup this is 0xFFFFFFFF, so it must be checked before it
// is used as an index. GetEvent returns null for it.
u32 qcProgressDatabase::GetCurrentEventIndex() const
{
    return Record().current_cup;
}

// Lap times pile up through AddLapTime until this is called, so a new race needs it first.
void qcProgressDatabase::ClearLapTimes()
{
    Record().lap_times.count = 0;
}

void qcProgressDatabase::AddLapTime(float time)
{
    Record().lap_times.Add(time);
}

u32 qcProgressDatabase::LowestMedalInCategory(u32 category) const
{
    return qcProgress::LowestMedalInCategory(Record(), category);
}

u32 qcProgressDatabase::MedalForHotLapTime(u32 event, float time) const
{
    return qcProgress::MedalForHotLapTime(event, time);
}

float qcProgressDatabase::HotLapTargetTime(u32 event, u32 medal) const
{
    return qcProgress::HotLapTargetTime(event, medal);
}

// 0 is also the answer for an event that was not read from the definitions.
u32 qcProgressDatabase::GetEventKind(u32 event) const
{
    const qsChampionshipEvent* e = GetEvent(event);
    return e != nullptr ? e->type : 0;
}

u32 qcProgressDatabase::GetControllerConfiguration(u32 port) const
{
    const qsPlayerSettings* settings = SettingsOfPort(port);
    return settings != nullptr ? settings->controller_config : 0;
}

bool qcProgressDatabase::AreEventResultsPending() const
{
    return Record().announcing_results;
}

// A port of 4 or more means the record's current player. If that is out of range too, the answer
// is the default in qsPlayerSettings.
bool qcProgressDatabase::IsVibrationOn(u32 port) const
{
    qsPlayerSettings settings;
    qcProgress::GetPlayerSettings(port, Record(), settings);
    return settings.vibration;
}

bool qcProgressDatabase::IsCameraShakeOn(u32 port) const
{
    qsPlayerSettings settings;
    qcProgress::GetPlayerSettings(port, Record(), settings);
    return settings.camera_shake;
}

// False leaves settings untouched, which happens only when both the port and player_index are out
// of range.
bool qcProgressDatabase::ReadInRaceSettings(u32 port, qsInRaceSettings& settings) const
{
    const u32 index = port < qsProgressDatabase::kPlayers ? port : Record().player_index;
    if (index >= qsProgressDatabase::kPlayers) {
        return false;
    }
    const qsPlayerSettings& saved = Record().player_settings[index];
    settings.vibration = saved.vibration;
    settings.camera_shake = saved.camera_shake;
    settings.audio_levels_effects = saved.audio_levels_effects;
    settings.audio_levels_music = saved.audio_levels_music;
    settings.audio_levels_speech = saved.audio_levels_speech;
    return true;
}

void qcProgressDatabase::WriteInRaceSettings(u32 port, const qsInRaceSettings& settings)
{
    // The same choice of player as in ReadInRaceSettings, so reading and then writing with one
    // port reaches the same slot.
    const u32 index = port < qsProgressDatabase::kPlayers ? port : Record().player_index;
    if (index >= qsProgressDatabase::kPlayers) {
        return;
    }
    // The rest of the player's settings (layout, camera, HUD) stay.
    qsPlayerSettings& saved = Record().player_settings[index];
    saved.vibration = settings.vibration;
    saved.camera_shake = settings.camera_shake;
    saved.audio_levels_effects = settings.audio_levels_effects;
    saved.audio_levels_music = settings.audio_levels_music;
    saved.audio_levels_speech = settings.audio_levels_speech;
}

u32 qcProgressDatabase::GetHudDetail(u32 port) const
{
    const qsPlayerSettings* settings = SettingsOfPort(port);
    // Without a player slot the highest detail level, 3, is used.
    return settings != nullptr ? settings->hud_detail : 3;
}

// Row 0 of the track's lap time list, or 0.0 for a track number outside the table.
float qcProgressDatabase::GetTrackRecordLap(u32 track) const
{
    return track < qsProgressDatabase::kTracks ? Record().Record(track, qcProgress::kLapTime, 0).value : 0.0f;
}

const char* qcProgressDatabase::GetProfileName() const
{
    const qsProgressDatabase& record = Record();
    if (record.no_profile) {
        return nullptr;
    }
    // Narrowed to the low byte of each character, as save names are.
    const u16* wide = record.profile_name.GetChars();
    // Room for 100 characters and the closing zero; a longer name is cut.
    char buffer[101];
    u32 n = 0;
    for (; n < 100 && n < record.profile_name.GetLength(); ++n) {
        // Only the low byte survives, so 0x0141 comes out as 0x41, the letter A.
        buffer[n] = static_cast<char>(wide[n] & 0xFF);
    }
    buffer[n] = 0;
    // The buffer ends with this call, so the text is kept in a member. The returned pointer holds
    // until a later call stores the name again.
    m_profileName = buffer;
    return m_profileName.GetChars();
}

void qcProgressDatabase::InsertTrackRecords(u32 track, float bestLap, float topSpeed)
{
    qsProgressDatabase& record = Record();
    // A console that did not run the race gathered no lap times: its best
    // lap stands for them.
    if (record.lap_times.count == 0 && bestLap > 0.0f) {
        // The lap stays in the list, so a second call before ClearLapTimes does not add another.
        record.lap_times.Add(bestLap);
    }
    qsUnlockList list;
    // The medal value is 0 because only the lap time and top speed matter to track records.
    qcProgress::InsertTrackRecords(record, track, qsEventResult{0, bestLap, topSpeed}, list);
    // Earlier changes are kept: a call that sets no record does not clear the flag, only
    // TakeRecordsChanged does.
    m_recordsChanged = m_recordsChanged || list.new_lap_record || list.new_speed_record;
}

// Reading the flag also resets it, so one change is reported to one caller.
bool qcProgressDatabase::TakeRecordsChanged()
{
    const bool changed = m_recordsChanged;
    m_recordsChanged = false;
    return changed;
}

// Bounded by the number of events read, not by the table's size, so unfilled rows give null.
const qsChampionshipEvent* qcProgressDatabase::GetEvent(u32 row) const
{
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    return row < table.event_count ? &table.events[row] : nullptr;
}

// Both indices are checked before the table is read; outside it the answer is 0, no medal.
u32 qcProgressDatabase::GetMedal(u32 event, u32 race) const
{
    return event < qsProgressDatabase::kEvents && race < qsProgressDatabase::kRaces ? Record().cup_medals[event][race]
                                                                                     : 0;
}

u32 qcProgressDatabase::GetLowestMedal(u32 event) const
{
    return qcProgress::LowestMedalInCategory(Record(), event);
}

// The number becomes a track key through TrackIdTable, and the key is then looked up in the
// display map. A number past the last track gives null.
const qsTrackDisplayInfo* qcProgressDatabase::FindTrack(u32 trackId) const
{
    return trackId < qcProgress::kTrackCount ? qcDisplayMaps::FindTrack(FcString(qcProgress::TrackIdTable[trackId]))
                                             : nullptr;
}
