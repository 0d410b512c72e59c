/*
 * Two lookup maps, one for blades and one for tracks, turn a string key into what a screen shows:
 * text keys, icon numbers and preview numbers. Each map is made on first use and filled from the
 * constant tables below, so no start-up call is needed. A character number takes one step more: it
 * first picks a blade key, and that key is then looked up in the blade map. The fill functions
 * derive the text keys from short stems, so the constant tables hold only stems and numbers.
 */
#include "screens/progress/qcDisplayMaps.h"

#include "screens/progress/qcProgress.h"

#include <cstdio>

namespace {

// The two strings are stems, not finished text keys: "radazer" and "zizor" become "blade_radazer"
// and "player_zizor", each with a "_slogan" partner, in FillBlades.
struct sBladeRow {
    const char* key;
    const char* pilot;
    u32 character;
    u32 icon;
    u32 pilot_preview;
    u32 split_portrait;
    u32 blade_preview;
};

// In the order the game registers them.
constexpr sBladeRow kBladeRows[qcDisplayMaps::kBlades] = {
    {"radazer", "zizor", 0, 68, 12, 5, 2},        {"tiger", "vidod", 3, 76, 15, 8, 9},
    {"vezavera", "deror", 5, 74, 17, 10, 6},      {"blue", "zoz", 4, 79, 16, 9, 1},
    {"vedozovoru", "ravovir", 6, 73, 18, 11, 7},  {"verad", "vuvuzev", 9, 72, 21, 14, 3},
    {"zovozaru", "rivu", 10, 75, 22, 15, 8},      {"vidiro", "dorova", 7, 77, 19, 12, 10},
    {"zavivo", "vavezo", 11, 78, 23, 16, 5},      {"rodevirez", "sun", 1, 71, 13, 6, 0},
    {"vuvoza", "dodov", 2, 69, 14, 7, 11},        {"vivez", "verire", 8, 70, 20, 13, 4},
};

// Indexed by character number, so it must agree with the character column of kBladeRows: entry 3
// is "tiger", whose row carries 3.
constexpr const char* kCharacterBlades[qcDisplayMaps::kBlades] = {
    "radazer", "rodevirez", "vuvoza", "tiger", "blue", "vezavera",
    "vedozovoru", "vidiro", "vivez", "verad", "zovozaru", "zavivo",
};

// Icons of the tracks in track-id order.
constexpr u32 kTrackIcons[qcDisplayMaps::kTracks] = {
    81, 82, 83, 84, 85, 86, 94, 95, 96, 97, 98, 99, 88, 87, 89, 90, 91, 92, 93, 100, 101, 102, 103, 104, 105, 106, 107,
};

// The maps are made empty for about four entries (five buckets) and grow
// chains rather than buckets.
constexpr u32 kMapSize = 4;

}  // namespace

qcDisplayMaps::tBladeMap& qcDisplayMaps::BladeMap()
{
    // Made once and not freed at exit, so references and pointers into it outlast other static
    // objects. FillBlades gets the new map as an argument because a call of BladeMap() from inside
    // this initialiser would enter it again.
    static tBladeMap* map = [] {
        auto* made = new tBladeMap(kMapSize);
        FillBlades(*made);
        return made;
    }();
    return *map;
}

qcDisplayMaps::tTrackMap& qcDisplayMaps::TrackMap()
{
    static tTrackMap* map = [] {
        auto* made = new tTrackMap(kMapSize);
        FillTracks(*made);
        return made;
    }();
    return *map;
}

const qsBladeDisplayInfo* qcDisplayMaps::FindBladeDisplayInfo(const tBladeMap& map, const FcString& key)
{
    return map.Find(key);
}

void qcDisplayMaps::SetBladeDisplayInfo(tBladeMap& map, const FcString& key, const qsBladeDisplayInfo& info)
{
    map.Set(key, info);
}

// Takes finished text keys and adds no prefix or "_slogan", unlike FillBlades. The entry goes into
// the shared map, which is first filled from the table if this is its first use.
void qcDisplayMaps::AddBladeDisplayInfo(const char* key, const char* playerName, const char* playerSlogan,
                                        const char* bladeName, const char* bladeSlogan, u32 character, u32 icon,
                                        u32 pilotPreview, u32 splitPortrait, u32 bladePreview)
{
    qsBladeDisplayInfo info;
    info.player_name_key = playerName;
    info.player_slogan_key = playerSlogan;
    info.blade_name_key = bladeName;
    info.blade_slogan_key = bladeSlogan;
    info.character_index = character;
    info.character_icon = icon;
    info.pilot_preview = pilotPreview;
    info.split_portrait = splitPortrait;
    info.blade_preview = bladePreview;
    SetBladeDisplayInfo(BladeMap(), FcString(key), info);
}

const qsTrackDisplayInfo* qcDisplayMaps::FindTrack(const FcString& key)
{
    return TrackMap().Find(key);
}

void qcDisplayMaps::SetTrackDisplayInfo(tTrackMap& map, const FcString& key, const qsTrackDisplayInfo& info)
{
    map.Set(key, info);
}

const char* qcDisplayMaps::CharacterBlade(u32 character)
{
    return character < kBlades ? kCharacterBlades[character] : nullptr;
}

// Null for a character of 12 or more, otherwise what the blade map holds for that character's key.
const qsBladeDisplayInfo* qcDisplayMaps::FindCharacter(u32 character)
{
    const char* blade = CharacterBlade(character);
    return blade != nullptr ? FindBlade(FcString(blade)) : nullptr;
}

void qcDisplayMaps::FillBlades(tBladeMap& map)
{
    for (const sBladeRow& row : kBladeRows) {
        qsBladeDisplayInfo info;
        // The slogan keys are built from the name keys, so the name keys must be set first.
        info.player_name_key = FcString("player_") + row.pilot;
        info.player_slogan_key = info.player_name_key + "_slogan";
        info.blade_name_key = FcString("blade_") + row.key;
        info.blade_slogan_key = info.blade_name_key + "_slogan";
        info.character_index = row.character;
        info.character_icon = row.icon;
        info.pilot_preview = row.pilot_preview;
        info.split_portrait = row.split_portrait;
        info.blade_preview = row.blade_preview;
        SetBladeDisplayInfo(map, FcString(row.key), info);
    }
}

void qcDisplayMaps::FillTracks(tTrackMap& map)
{
    // One index reads both tables and becomes the track number, so kTrackIcons must keep the order
    // of TrackIdTable: track 5 gets icon 86 and track 6 gets 94.
    for (u32 t = 0; t < kTracks; ++t) {
        qsTrackDisplayInfo info;
        info.name_key = FcString("track_") + qcProgress::TrackIdTable[t];
        info.slogan_key = info.name_key + "_slogan";
        info.icon = kTrackIcons[t];
        info.track_number = t;
        SetTrackDisplayInfo(map, FcString(qcProgress::TrackIdTable[t]), info);
    }
}
