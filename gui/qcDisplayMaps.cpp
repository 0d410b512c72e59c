/*
 * Fills the front end's two lookup maps, track folder and blade folder to display record, from
 * constant tables. The first call that reads either map registers both tables, and the Find
 * methods then look a folder up in the filled map. Readers come in through BladeMap and TrackMap,
 * while registration writes straight to the storage functions; keeping the two paths apart lets a
 * first read trigger the registration. A character number reaches its record in two steps, from
 * number to blade folder and from folder to record.
 */
#include "gui/qcDisplayMaps.h"

#include "services/locale/FcLocalisedStringRegistry.h"

namespace {

// The text keys are built from key and pilot at registration. In the rows below pilot_preview is
// 12 + character and split_portrait is 5 + character (character 9 has 21 and 14), while
// blade_preview follows an order of its own.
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

// Indexed by character number, so it has to agree with the character column of kBladeRows: "tiger"
// has character 3 there and stands at index 3 here. If the two drifted apart, FindCharacter would
// return another character's record.
constexpr const char* CharacterBladeTable[qcDisplayMaps::kBlades] = {
    "radazer", "rodevirez", "vuvoza", "tiger", "blue", "vezavera",
    "vedozovoru", "vidiro", "vivez", "verad", "zovozaru", "zavivo",
};

// Icons of the tracks in track-number order.
constexpr u32 kTrackIcons[qcDisplayMaps::kTracks] = {
    81, 82, 83, 84, 85, 86, 94, 95, 96, 97, 98, 99, 88, 87, 89, 90, 91, 92, 93, 100, 101, 102, 103, 104, 105, 106, 107,
};

// The maps are made empty for about four entries (five buckets) and grow
// chains rather than buckets.
constexpr u32 kMapSize = 4;

qcDisplayMaps::tBladeMap& BladeStorage()
{
    // Allocated on first use and not deleted, so the map can still be read while other static
    // objects are being destroyed.
    static qcDisplayMaps::tBladeMap* map = new qcDisplayMaps::tBladeMap(kMapSize);
    return *map;
}

qcDisplayMaps::tTrackMap& TrackStorage()
{
    static qcDisplayMaps::tTrackMap* map = new qcDisplayMaps::tTrackMap(kMapSize);
    return *map;
}

// The first reader registers the game's tables, so that a map is never
// found empty; made after both storages, so registering finds them.
void RegisterOnFirstUse()
{
    // The initialiser of a static local runs once. It must not reach BladeMap or TrackMap, which
    // would enter this same initialisation while it is still running; that is why the Add methods
    // write to the storage functions.
    static const bool registered = [] {
        qcDisplayMaps::RegisterGameTables();
        return true;
    }();
    (void)registered;
}

}  // namespace

// The position is the track number and also the index into kTrackIcons: "zudo-dezi" at 13 takes
// icon 87. Moving an entry renumbers its track and pairs it with another icon.
const char* const qcDisplayMaps::kTrackIds[kTracks] = {
    "dud-azu",         "dud-azub",        "dud-azuc",        "raridaza",        "raridazb",
    "raridazc",        "didazev",         "didazevb",        "didazevc",        "dezuze",
    "dezuzeb",         "dezuzec",         "zudo-dezia",      "zudo-dezi",       "zudo-dezic",
    "zadudovaz",       "zadudovazb",      "zadudovazc",      "zadudovazd",      "reridaruvavizi",
    "reridaruvavizi2", "reridaruvavizi3", "reridaruvavizi4", "reridaruvavizi5", "reridaruvavizi6",
    "reridaruvavizi7", "reridaruvavizi8",
};

qcDisplayMaps::tBladeMap& qcDisplayMaps::BladeMap()
{
    tBladeMap& map = BladeStorage();
    RegisterOnFirstUse();
    return map;
}

qcDisplayMaps::tTrackMap& qcDisplayMaps::TrackMap()
{
    tTrackMap& map = TrackStorage();
    RegisterOnFirstUse();
    return map;
}

// Can run twice, from the qcGUI constructor and from the first read. The second run sets the same
// keys again, so a table folder's record that was replaced in between goes back to the table's
// values.
void qcDisplayMaps::RegisterGameTables()
{
    for (u32 t = 0; t < kTracks; ++t) {
        // Track 0 gives the keys "track_dud-azu" and "track_dud-azu_slogan", with icon 81.
        const FcString name = FcString("track_") + kTrackIds[t];
        const FcString slogan = name + "_slogan";
        AddTrackDisplayInfo(kTrackIds[t], name.GetChars(), slogan.GetChars(), kTrackIcons[t], t);
    }
    for (const sBladeRow& row : kBladeRows) {
        const FcString pilot = FcString("player_") + row.pilot;
        const FcString blade = FcString("blade_") + row.key;
        // The slogan strings are temporaries that live until this call returns, so their character
        // pointers must not be kept beyond it.
        AddBladeDisplayInfo(row.key, pilot.GetChars(), (pilot + "_slogan").GetChars(), blade.GetChars(),
                            (blade + "_slogan").GetChars(), row.character, row.icon, row.pilot_preview,
                            row.split_portrait, row.blade_preview);
    }
}

const qsBladeDisplayInfo* qcDisplayMaps::FindBladeDisplayInfo(const tBladeMap& map, const FcString& key)
{
    return map.Find(key);
}

void qcDisplayMaps::SetBladeDisplayInfo(tBladeMap& map, const FcString& key, const qsBladeDisplayInfo& info)
{
    map.Set(key, info);
}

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
    SetBladeDisplayInfo(BladeStorage(), FcString(key), info);
}

const qsTrackDisplayInfo* qcDisplayMaps::FindTrack(const FcString& key)
{
    return TrackMap().Find(key);
}

bool qcDisplayMaps::FindNamedTrack(const FcString& id, FcString& nameKey, FcString& sloganKey)
{
    FcString lower = id;
    // Text keys are looked up in lower case here, unlike the maps, where case counts.
    lower.ToLower();
    const FcString name = FcString("track_") + lower;
    const FcLocalisedStringRegistry& texts = GetLocalisedStringRegistry();
    // The table answers a key it lacks with the key itself.
    if (id.IsEmpty() || texts.Lookup(name) == name) {
        return false;
    }
    // The outputs are written only on success. The slogan key is derived from the name and not
    // looked up itself.
    nameKey = name;
    sloganKey = name + "_slogan";
    return true;
}

void qcDisplayMaps::SetTrackDisplayInfo(tTrackMap& map, const FcString& key, const qsTrackDisplayInfo& info)
{
    map.Set(key, info);
}

void qcDisplayMaps::AddTrackDisplayInfo(const char* key, const char* name, const char* slogan, u32 icon,
                                        u32 trackNumber)
{
    qsTrackDisplayInfo info;
    info.name_key = name;
    info.slogan_key = slogan;
    info.icon = icon;
    info.track_number = trackNumber;
    SetTrackDisplayInfo(TrackStorage(), FcString(key), info);
}

const char* qcDisplayMaps::CharacterBlade(u32 character)
{
    return character < kBlades ? CharacterBladeTable[character] : nullptr;
}

const qsBladeDisplayInfo* qcDisplayMaps::FindCharacter(u32 character)
{
    const char* blade = CharacterBlade(character);
    // Going through FindBlade makes this a reader too, so it works before any GUI exists.
    return blade != nullptr ? FindBlade(FcString(blade)) : nullptr;
}
