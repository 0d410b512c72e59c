#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcMap.h"
#include "core/string/FcString.h"

// How a blade folder shows in the menus: the text keys of its pilot and its
// blade, the character index (statistics, unlock, announcement) and the GUI
// pictures and preview scenes of the pilot and the blade.
struct qsBladeDisplayInfo {
    FcString player_name_key;
    FcString player_slogan_key;
    FcString blade_name_key;
    FcString blade_slogan_key;
    u32 character_index = 4;
    u32 character_icon = 0;
    u32 pilot_preview = 12;
    u32 split_portrait = 0;
    u32 blade_preview = 1;
};

// The display record of a track.
struct qsTrackDisplayInfo {
    FcString name_key;
    FcString slogan_key;
    u32 icon = 0;
    u32 track_number = 0;
};

// The two display maps of the front end, keyed by folder name (exact, case
// counts): blade folders to their display records, track folders to theirs.
// They hold GUI texture numbers and preview slots, so they live with the
// GUI, which registers the game's 27 tracks and twelve blades when it is
// made; the screens only read them. A reader that comes before any GUI (the
// progress database, a tool) finds the same records: the first use
// registers them too. A second registration of a folder replaces its record.
class qcDisplayMaps {
public:
    static constexpr u32 kBlades = 12;
    static constexpr u32 kTracks = 27;
    // The generic track icon, and the track index of no known track.
    static constexpr u32 kGenericTrackIcon = 80;
    static constexpr u32 kNoTrack = 27;
    // The track ids in track-number order; a track number names the same
    // track everywhere (record tables, championship definitions, saves).
    static const char* const kTrackIds[kTracks];

    using tBladeMap = FcMap<FcString, qsBladeDisplayInfo>;
    using tTrackMap = FcMap<FcString, qsTrackDisplayInfo>;

    static tBladeMap& BladeMap();
    static tTrackMap& TrackMap();

    // The game's 27 tracks, then its twelve blades, in the order of their
    // tables.
    static void RegisterGameTables();

    // Null when the folder has no record.
    static const qsBladeDisplayInfo* FindBladeDisplayInfo(const tBladeMap& map, const FcString& key);
    static const qsBladeDisplayInfo* FindBlade(const FcString& key) { return FindBladeDisplayInfo(BladeMap(), key); }
    // Creates the key's node when absent, then copies the record into it.
    static void SetBladeDisplayInfo(tBladeMap& map, const FcString& key, const qsBladeDisplayInfo& info);
    static void AddBladeDisplayInfo(const char* key, const char* playerName, const char* playerSlogan,
                                    const char* bladeName, const char* bladeSlogan, u32 character, u32 icon,
                                    u32 pilotPreview, u32 splitPortrait, u32 bladePreview);
    static const qsTrackDisplayInfo* FindTrack(const FcString& key);
    // A track outside the map that the text files still name (the
    // demonstration tracks shipped beside the championship's): true, with
    // its name key "track_" + id and its slogan key; false for a folder
    // nothing names.
    static bool FindNamedTrack(const FcString& id, FcString& nameKey, FcString& sloganKey);
    static void SetTrackDisplayInfo(tTrackMap& map, const FcString& key, const qsTrackDisplayInfo& info);
    static void AddTrackDisplayInfo(const char* key, const char* name, const char* slogan, u32 icon,
                                    u32 trackNumber);

    // The blade folder of each character index 0-11; null past them.
    static const char* CharacterBlade(u32 character);
    // The display record of a character's blade; null past 11 or without one.
    static const qsBladeDisplayInfo* FindCharacter(u32 character);
};
