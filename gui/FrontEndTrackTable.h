#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

// The front end's track table: every track the track-select code offers, by
// name, each with its track index (which also picks the track's record
// tables). One per process.
class FrontEndTrackTable {
public:
    static FrontEndTrackTable& Get();

    // Adds the track or gives it a new index.
    void Set(const FcString& name, u32 index);
    // The name of the track with that index; false when no track has it.
    bool FindByIndex(u32 index, FcString& name) const;
    // The index of the track of that name; false when the table lacks it.
    bool FindByName(const FcString& name, u32& index) const;
    // A track that is another's road under another name: it races for that
    // track's record tables and its online leaderboard (not its lobby).
    void SetSameRoad(const FcString& name, u32 index);
    // The index of the record tables a track races for: its own, else those
    // of the track whose road it is; false when it has none.
    bool FindRecordTables(const FcString& name, u32& index) const;
    // The track's index in the session's lobby, the same on every console:
    // its own index, else a generated road's place after the game's
    // tracks (kLobbyRoads onwards, in the order the roads were set); false
    // when the table lacks it.
    bool FindLobbyIndex(const FcString& name, u32& index) const;
    // The track of that lobby index; false when no track has it.
    bool FindByLobbyIndex(u32 index, FcString& name) const;
    void Clear();

    static constexpr u32 kLobbyRoads = 32;

private:
    struct sEntry {
        FcString name;
        u32 index = 0;
    };
    static constexpr u32 kCapacity = 64;
    static constexpr u32 kSameRoads = 8;
    sEntry m_entries[kCapacity];
    u32 m_count = 0;
    sEntry m_sameRoads[kSameRoads];
    u32 m_sameRoadCount = 0;
};
