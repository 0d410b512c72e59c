#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "gui/qcDisplayMaps.h"
#include "screens/progress/qsProgressDatabase.h"
#include "widgets/qiChampionshipRecords.h"

#include <cfloat>

class FiInputFile;

// Medals: 0 none, 1 bronze, 2 silver, 3 gold, 4 perfect.
enum : u32 { kMedalNone = 0, kMedalBronze = 1, kMedalSilver = 2, kMedalGold = 3, kMedalPerfect = 4 };

// The championship's events and what opens each pilot, read once at start-up.
struct qsChampionshipTable {
    static constexpr u32 kEvents = qsProgressDatabase::kEvents;
    static constexpr u32 kCharacters = qsProgressDatabase::kCharacters;
    qsChampionshipEvent events[kEvents];
    u32 event_count = 0;
    qsUnlockRequirement characters[kCharacters];
    // "character" elements read (for the start-up report).
    u32 character_count = 0;
};

// A bonus picture or film of the gallery.
struct qsGalleryItem {
    static constexpr u32 kImage = 0;
    static constexpr u32 kMovie = 1;
    u32 type = kImage;
    FcString name;
    FcString flavour_text;
    FcString filename;
    FcString thumb;
    FcString category_id;
    qsUnlockRequirement unlock;
};

struct qsGalleryCategory {
    FcString name;
    FcString flavour_text;
    FcString thumb;
    FcString parent_id;
    qsUnlockRequirement unlock;
};

struct qsGalleryTable {
    static constexpr u32 kItems = 512;
    static constexpr u32 kCategories = 128;
    qsGalleryItem items[kItems];
    qsGalleryCategory categories[kCategories];
    u32 item_count = 0;
    u32 category_count = 0;
};

// A race's result as the progress takes it: a medal (challenges and
// eliminators count as won with 3), the lap time and the top speed.
struct qsEventResult {
    u32 value = 0;
    float lap_time = 0.0f;
    float top_speed = 0.0f;
};

// What one result newly opened or improved.
struct qsUnlockList {
    bool medal_improved = false;
    bool event_won = false;
    FcArray<u32> events;
    FcArray<u32> bonus_items;
    FcArray<u32> categories;
    FcArray<u32> tracks;
    FcArray<u32> characters;
    bool new_lap_record = false;
    bool new_speed_record = false;

    void Clear();
};

// The progress module: the one live record, the two definition tables and
// the operations that read and change them. Everything runs on the game's
// one thread.
class qcProgress {
public:
    static constexpr u32 kTrackCount = qsProgressDatabase::kTracks;
    static constexpr u32 kNoCharacter = qsProgressDatabase::kPlayer;
    // Record kinds.
    static constexpr u32 kLapTime = 0;
    static constexpr u32 kTopSpeed = 1;
    // The fixed list of track ids; an index names the same track everywhere.
    static constexpr const char* const (&TrackIdTable)[kTrackCount] = qcDisplayMaps::kTrackIds;
    static const char* const CharacterNames[qsProgressDatabase::kCharacters];
    static const char* const MedalNames[5];

    // The record, made on first use with the players' default settings.
    static qsProgressDatabase& GetProgressDatabase();
    static qsChampionshipTable& GetChampionshipTable();
    static qsGalleryTable& GetGalleryTable();
    // Empties both definition tables (a new start, tests).
    static void ClearDefinitions();

    // Read a definition file through the file volumes into its table; false
    // when the file is missing, has another root or held an error. What was
    // read before an error stays; each error is named on standard error.
    static bool LoadChampionshipDefinitions(const FcString& fileName);
    static bool LoadGalleryDefinitions(const FcString& fileName);
    // The same from an open file; name is the one the errors quote.
    static bool ReadChampionshipDefinitions(FiInputFile& file, const char* name);
    static bool ReadGalleryDefinitions(FiInputFile& file, const char* name);
    // '\\' becomes '/' and 'A'-'Z' lower case.
    static FcString NormalisedPath(FcString path);

    // Settings of player 0-3; 4 or more means the record's player_index.
    static void GetPlayerSettings(u32 player, const qsProgressDatabase& record, qsPlayerSettings& out);
    static void SetPlayerSettings(u32 player, qsProgressDatabase& record, const qsPlayerSettings& settings);
    static void ResetPlayerSettings(qsProgressDatabase& record);

    // Exact comparisons; false (and index 12 for a character) for no match.
    static bool CharacterIndexByName(const char* name, u32& index);
    static bool MedalIndexByName(const char* name, u32& medal);
    static bool TrackIndexByName(const char* name, u32& track);

    // Results, medals, records and unlocks.
    static void ResetProgressDatabase(qsProgressDatabase& record);
    static void RecordEventResult(qsProgressDatabase& record, u32 event, const qsEventResult& result,
                                  qsUnlockList& list);
    static void RecordCupRaceResult(qsProgressDatabase& record, const qsEventResult& result, qsUnlockList& list);
    static bool EvaluateEventResult(u32 event, const qsEventResult& result, const qsProgressDatabase& record,
                                    u32& lowest, qsUnlockList& list);
    static bool ImprovesEventMedal(u32 event, const qsProgressDatabase& record, u32 value, u32& lowest);
    static void CollectUnlocks(const qsProgressDatabase& record, u32 event, const qsEventResult& result,
                               qsUnlockList& list);
    static void InsertTrackRecords(qsProgressDatabase& record, u32 track, const qsEventResult& result,
                                   qsUnlockList& list);
    static u32 LowestMedalInCategory(const qsProgressDatabase& record, u32 event);
    static bool IsUnlockSatisfied(const qsProgressDatabase& record, const qsUnlockRequirement& requirement);
    static bool IsCategoryUnlocked(u32 event, const qsProgressDatabase& record);
    static bool IsTrackAvailable(const qsProgressDatabase& record, u32 track);
    static bool IsGalleryItemUnlocked(u32 item, const qsProgressDatabase& record);
    static bool IsChampionshipComplete(const qsProgressDatabase& record);
    static u32 MedalForHotLapTime(u32 event, float time);
    static float HotLapTargetTime(u32 event, u32 medal);
    // The track folders of every file volume, each name once, in the order
    // found.
    static void ListTrackFolders(FcArray<FcString>& names);
    static u64 GetOnlineUserIdForPort(u32 port);
    static const char* GetLanguageName();

private:
    static void EnterRecords(qsProgressDatabase& record, u32 track, u32 kind, const float* values, u32 count,
                             qsUnlockList& list);
};
