/*
 * Moves a player's progress between the live record and the object that a save holds. Saving
 * copies the record into a wrapper, writes a marker into a second stream and hands both to the
 * storage device. Loading runs the other way: the device returns an object, its class is checked,
 * and its values are copied into the record. Capturing copies most values as they are, while
 * applying bounds indices, medals and audio levels, because a loaded save may hold numbers or
 * array lengths that do not fit the tables.
 */
#include "screens/progress/qcProfileWrapper.h"

#include "core/archive/FcMemoryOutputArchive.h"
#include "screens/progress/qcProgress.h"
#include "services/storage/FiStorageDevice.h"

#include <algorithm>

// The header gives the declaration order as the order of the save, so this list has to stay in
// step with the members there.
FC_DEFINE_CLASS(qcProfileWrapper, FiObject, GetGameModule)
{
    FC_FIELD(vibration);
    FC_FIELD(camera_shake);
    FC_FIELD(widescreen);
    FC_FIELD(controller_config);
    FC_FIELD(audio_levels_effects);
    FC_FIELD(audio_levels_music);
    FC_FIELD(audio_levels_speech);
    FC_FIELD(default_camera);
    FC_FIELD(hud_detail);
    FC_FIELD(event_attempted);
    FC_FIELD(cup_in_progress);
    FC_FIELD(current_cup);
    FC_FIELD(cup_track);
    FC_FIELD(cup_medals);
    FC_FIELD(records);
    FC_FIELD(achievers);
    FC_FIELD(competitors);
    FC_FIELD(current_player);
}

namespace {

// Settings that choose among a few: the controller layouts, the cameras and
// the HUD detail levels.
constexpr u32 kLayouts = 3;
constexpr u32 kCameras = 4;
constexpr u32 kHudDetails = 4;

// Sizes a table of tracks by record kinds by rows. Each level is walked by the elements it really
// holds, so a level that could not be sized is passed over.
template <typename Rows>
void SizeTables(qcProfileWrapper::TrackTables<Rows>& tables)
{
    tables.Resize(qcProfileWrapper::kTracks);
    for (auto& kinds : tables) {
        kinds.Resize(qcProfileWrapper::kKinds);
        for (Rows& rows : kinds) {
            rows.Resize(qcProfileWrapper::kRows);
        }
    }
}

// A value outside the range is replaced, not moved to the nearest limit: with limit 3 and
// otherwise 0, 2 stays 2 but 3 becomes 0.
u32 Below(u32 value, u32 limit, u32 otherwise)
{
    return value < limit ? value : otherwise;
}

}  // namespace

// The arrays get their full size here because CaptureFromDatabase fills only elements that exist
// and does not grow them.
qcProfileWrapper::qcProfileWrapper()
{
    event_attempted.Resize(kEvents);
    cup_medals.Resize(kEvents);
    for (MedalRow& row : cup_medals) {
        row.Resize(kMedalEntries);
    }
    SizeTables(records);
    SizeTables(achievers);
    competitors.Resize(kEvents);
    for (auto& row : competitors) {
        row.Resize(kCharacters);
    }
}

void qcProfileWrapper::CaptureFromDatabase(const qsProgressDatabase& record)
{
    qsPlayerSettings s;
    // The settings saved are those of the record's current player. If player_index is out of
    // range, s keeps its own defaults.
    qcProgress::GetPlayerSettings(record.player_index, record, s);
    vibration = s.vibration;
    camera_shake = s.camera_shake;
    widescreen = s.widescreen;
    controller_config = s.controller_config;
    audio_levels_effects = s.audio_levels_effects;
    audio_levels_music = s.audio_levels_music;
    audio_levels_speech = s.audio_levels_speech;
    default_camera = s.default_camera;
    hud_detail = s.hud_detail;
    for (u32 e = 0; e < kEvents && e < event_attempted.count; ++e) {
        event_attempted[e] = record.event_attempted[e];
    }
    cup_in_progress = record.cup_in_progress;
    current_cup = record.current_cup;
    cup_track = record.cup_track;
    for (u32 e = 0; e < cup_medals.count; ++e) {
        for (u32 r = 0; r < cup_medals[e].count; ++r) {
            // The save has 12 medal entries for each event and the record has 8 races, so entries
            // 8 to 11 are written as 0 without reading past the record's row.
            cup_medals[e][r] = r < qsProgressDatabase::kRaces ? record.cup_medals[e][r] : 0;
        }
    }
    // The record keeps a value and its holder in one cell, the save in two parallel tables. The
    // loops stop at the shorter of the two, so both can be filled in one pass.
    for (u32 t = 0; t < records.count && t < achievers.count; ++t) {
        for (u32 k = 0; k < records[t].count && k < achievers[t].count; ++k) {
            for (u32 r = 0; r < records[t][k].count && r < achievers[t][k].count; ++r) {
                records[t][k][r] = record.Record(t, k, r).value;
                achievers[t][k][r] = record.Record(t, k, r).character;
            }
        }
    }
    for (u32 e = 0; e < competitors.count; ++e) {
        for (u32 c = 0; c < competitors[e].count; ++c) {
            competitors[e][c] = record.competitors[e][c] != 0;
        }
    }
    current_player = record.current_player;
}

// The arrays may be shorter than the record's tables after a load. Each loop then stops early, and
// the record keeps what it had in the remaining cells.
void qcProfileWrapper::ApplyToDatabase(qsProgressDatabase& record) const
{
    qsPlayerSettings s;
    s.vibration = vibration;
    s.camera_shake = camera_shake;
    s.widescreen = widescreen;
    s.controller_config = Below(controller_config, kLayouts, 0);
    // Levels are held between 0 and 1, so a stored 1.5 becomes 1.0.
    s.audio_levels_effects = std::clamp(audio_levels_effects, 0.0f, 1.0f);
    s.audio_levels_music = std::clamp(audio_levels_music, 0.0f, 1.0f);
    s.audio_levels_speech = std::clamp(audio_levels_speech, 0.0f, 1.0f);
    s.default_camera = Below(default_camera, kCameras, 0);
    // An unknown detail level falls back to the highest, 3, where the layout and the camera fall
    // back to 0.
    s.hud_detail = Below(hud_detail, kHudDetails, kHudDetails - 1);
    // The save holds one set of settings, and every player slot of the record receives it.
    for (qsPlayerSettings& player : record.player_settings) {
        player = s;
    }
    for (u32 e = 0; e < std::min(event_attempted.count, kEvents); ++e) {
        record.event_attempted[e] = event_attempted[e];
    }
    // A cup outside the table is no cup under way.
    const bool cupValid = current_cup < kEvents && cup_track < qsProgressDatabase::kRaces;
    record.cup_in_progress = cup_in_progress && cupValid;
    // Both indices are given up together if either is out of range, with 0xFFFFFFFF for none.
    // Saved again, that value fails the same check on the next load and so stays none. Valid
    // indices are kept even when no cup is in progress.
    record.current_cup = cupValid ? current_cup : 0xFFFFFFFFu;
    record.cup_track = cupValid ? cup_track : 0xFFFFFFFFu;
    for (u32 e = 0; e < std::min(cup_medals.count, kEvents); ++e) {
        for (u32 r = 0; r < std::min(cup_medals[e].count, qsProgressDatabase::kRaces); ++r) {
            // A medal above perfect becomes perfect: a stored 7 is entered as 4.
            record.cup_medals[e][r] = std::min(cup_medals[e][r], static_cast<u32>(kMedalPerfect));
        }
    }
    for (u32 t = 0; t < std::min(records.count, kTracks); ++t) {
        for (u32 k = 0; k < std::min(records[t].count, kKinds); ++k) {
            for (u32 r = 0; r < std::min(records[t][k].count, kRows); ++r) {
                record.Record(t, k, r).value = records[t][k][r];
            }
        }
    }
    // Holders have their own loops because a loaded save can hold this table and the values table
    // at different lengths. The highest holder allowed is kPlayer, 12, one past the last pilot, so
    // it must not be used as an index into the pilots' names.
    for (u32 t = 0; t < std::min(achievers.count, kTracks); ++t) {
        for (u32 k = 0; k < std::min(achievers[t].count, kKinds); ++k) {
            for (u32 r = 0; r < std::min(achievers[t][k].count, kRows); ++r) {
                record.Record(t, k, r).character = std::min(achievers[t][k][r], qsProgressDatabase::kPlayer);
            }
        }
    }
    for (u32 e = 0; e < std::min(competitors.count, kEvents); ++e) {
        for (u32 c = 0; c < std::min(competitors[e].count, kCharacters); ++c) {
            record.competitors[e][c] = competitors[e][c] ? 1 : 0;
        }
    }
    record.current_player = Below(current_player, kCharacters, 0);
}

// The order matters: the wrapper is filled and the marker written before the device is given
// either of them. True means only that the save has started.
bool qcProfileWrapper::BeginProfileSave(FiStorageDevice* storage, const qsProgressDatabase& record,
                                        qcProfileWrapper& wrapper, FcMemoryOutputArchive& extra)
{
    if (storage == nullptr || record.no_profile) {
        return false;
    }
    wrapper.CaptureFromDatabase(record);
    // A stream left from an earlier save would otherwise carry its old contents in front of the
    // marker.
    extra.Clear();
    extra.Nat32(kProfileMarker);
    if (extra.Failed()) {
        return false;
    }
    return storage->BeginSave(kVolume, record.profile_name, FcString("icon/championship.ico"),
                              FiStorageDevice::kKindGame, &wrapper, extra.Data(), extra.Size());
}

// The record is changed only after the loaded object has proved to be a profile wrapper. The extra
// information is not asked for, only its size is returned.
bool qcProfileWrapper::LoadProfile(FiStorageDevice* storage, const FcUnicodeString& name,
                                   qsProgressDatabase& record)
{
    if (storage == nullptr) {
        return false;
    }
    FiObject* object = nullptr;
    u32 extraSize = 0;
    if (!storage->Load(kVolume, name, FiStorageDevice::kKindGame, object, nullptr, 0, extraSize)) {
        return false;
    }
    const qcProfileWrapper* wrapper = CastObject<qcProfileWrapper>(object);
    if (wrapper != nullptr) {
        wrapper->ApplyToDatabase(record);
        // The name comes from the caller, since the wrapper has no field for it. Clearing
        // no_profile is what lets BeginProfileSave accept this record later.
        record.SetProfileName(name);
        record.no_profile = false;
    }
    // The object is destroyed here whatever its class, once its values have been copied out.
    if (object != nullptr) {
        object->Destroy();
    }
    return wrapper != nullptr;
}
