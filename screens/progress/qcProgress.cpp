/*
 * Holds the one live progress record and the two definition tables, and answers simple questions
 * about them. Each is made on first use and stays at the same address, so callers may keep
 * references. Player settings are copied in and out by player number, with the record's own player
 * as the fallback. The remaining functions turn names into table indices, gather track folders
 * from the file volumes and find the online id that belongs to a controller port.
 */
#include "screens/progress/qcProgress.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "gui/GameRegion.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/race/qsOnlinePlayerInfo.h"

#include <cstring>

// The position is the character number used throughout, and it must match the blade tables: 3 is
// "vidod" here and the pilot of "tiger" there.
const char* const qcProgress::CharacterNames[qsProgressDatabase::kCharacters] = {
    "zizor", "sun", "dodov", "vidod", "zoz", "deror", "ravovir", "dorova", "verire", "vuvuzev", "rivu", "vavezo",
};

// Positions equal the kMedal values, so "silver" at 2 is kMedalSilver.
const char* const qcProgress::MedalNames[5] = {"none", "bronze", "silver", "gold", "perfect"};

// Arrays are emptied by their count alone, so a list can be used again for the next result.
void qsUnlockList::Clear()
{
    medal_improved = false;
    event_won = false;
    events.count = 0;
    bonus_items.count = 0;
    categories.count = 0;
    tracks.count = 0;
    characters.count = 0;
    new_lap_record = false;
    new_speed_record = false;
}

qsProgressDatabase& qcProgress::GetProgressDatabase()
{
    static qsProgressDatabase* record = [] {
        // Lives until the program ends: the widgets and the server may read
        // it from other static destructors.
        auto* made = new qsProgressDatabase;
        made->lap_times.SetCapacity(qsProgressDatabase::kLapTimeRoom);
        ResetPlayerSettings(*made);
        // Gives the record book its pilot names under the same character numbers.
        for (u32 c = 0; c < qsProgressDatabase::kCharacters; ++c) {
            made->records.pilot_keys[c] = CharacterNames[c];
        }
        return made;
    }();
    return *record;
}

qsChampionshipTable& qcProgress::GetChampionshipTable()
{
    static qsChampionshipTable* table = new qsChampionshipTable;
    return *table;
}

qsGalleryTable& qcProgress::GetGalleryTable()
{
    static qsGalleryTable* table = new qsGalleryTable;
    return *table;
}

// The tables are overwritten in place, so references to them stay valid, but item and event counts
// fall back to 0.
void qcProgress::ClearDefinitions()
{
    GetChampionshipTable() = qsChampionshipTable();
    GetGalleryTable() = qsGalleryTable();
}

// When neither player nor player_index is below 4, out is left alone, so the caller must pass in
// settings that already hold usable values.
void qcProgress::GetPlayerSettings(u32 player, const qsProgressDatabase& record, qsPlayerSettings& out)
{
    const u32 index = player < qsProgressDatabase::kPlayers ? player : record.player_index;
    if (index < qsProgressDatabase::kPlayers) {
        out = record.player_settings[index];
    }
}

void qcProgress::SetPlayerSettings(u32 player, qsProgressDatabase& record, const qsPlayerSettings& settings)
{
    const u32 index = player < qsProgressDatabase::kPlayers ? player : record.player_index;
    if (index < qsProgressDatabase::kPlayers) {
        record.player_settings[index] = settings;
    }
}

void qcProgress::ResetPlayerSettings(qsProgressDatabase& record)
{
    for (qsPlayerSettings& s : record.player_settings) {
        s.vibration = true;
        s.camera_shake = true;
        // Widescreen starts off, as a new saved profile does.
        s.widescreen = false;
        s.controller_config = 0;
        s.audio_levels_effects = 0.9f;
        s.audio_levels_music = 0.7f;
        s.audio_levels_speech = 1.0f;
        s.default_camera = 0;
        s.hud_detail = 2;
    }
}

namespace {

// The array's length is taken from its type. A null or unmatched name leaves index as the caller
// had it.
template <u32 N>
bool IndexOf(const char* const (&names)[N], const char* name, u32& index)
{
    if (name != nullptr) {
        for (u32 i = 0; i < N; ++i) {
            if (std::strcmp(names[i], name) == 0) {
                index = i;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool qcProgress::CharacterIndexByName(const char* name, u32& index)
{
    // Set before the search so that a miss gives 12. The medal and track lookups below leave the
    // caller's value on a miss.
    index = kNoCharacter;
    return IndexOf(CharacterNames, name, index);
}

bool qcProgress::MedalIndexByName(const char* name, u32& medal)
{
    return IndexOf(MedalNames, name, medal);
}

bool qcProgress::TrackIndexByName(const char* name, u32& track)
{
    return IndexOf(TrackIdTable, name, track);
}

void qcProgress::ListTrackFolders(FcArray<FcString>& names)
{
    static constexpr u32 kPrefix = 7;  // "tracks/"
    for (FcFileVolumeList::Node* node = FcFileVolumeList::Instance().GetHead(); node != nullptr;
         node = node->Next()) {
        FcArray<FcString> found;
        node->value->ListDirectories(FcString("tracks/"), found);
        for (FcString& entry : found) {
            // An entry of the form "tracks/oval/" loses its last character and then the 7 of the
            // prefix, which leaves "oval".
            FcString name = entry.GetLength() > 1 ? entry.Left(entry.GetLength() - 1) : FcString();
            name.RemoveLeft(kPrefix);
            bool known = false;
            // Compared with the caller's whole list, so names that were in it before the call are
            // not added again either.
            for (const FcString& have : names) {
                known = known || have == name;
            }
            if (!known) {
                names.Add(name);
            }
        }
    }
}

// An id of 0 means no manager, nobody logged on, or no player at that port.
u64 qcProgress::GetOnlineUserIdForPort(u32 port)
{
    const qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr) {
        return 0;
    }
    const FcArray<qsOnlinePlayerInfo>* list = online->GetLoggedOnPlayers();
    if (list == nullptr || list->count == 0) {
        return 0;
    }
    const FcArray<qsOnlinePlayerInfo>& players = *list;
    // In this state the port is not looked at: the first player in the list answers for every
    // port.
    if (online->IsSilentlySignedIn()) {
        return players[0].user_id;
    }
    u64 id = 0;
    for (const qsOnlinePlayerInfo& player : players) {
        if (player.port == port) {
            id = player.user_id;
        }
    }
    return id;
}

const char* qcProgress::GetLanguageName()
{
    // The leading :: picks the global function; without it this method would call itself without
    // end.
    return ::GetLanguageName();
}
