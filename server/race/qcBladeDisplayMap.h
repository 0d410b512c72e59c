#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

// Which character flies the blade of a blade folder: the race server picks
// AI characters from the blade folders it finds. Built on first use from the
// character table (each character's blade); the GUI may set its own entries.
class qcBladeDisplayMap {
public:
    static constexpr u32 kMaxEntries = 32;

    qcBladeDisplayMap();

    // The character that flies the folder's blade; false when none does.
    bool FindCharacter(const FcString& folder, u32& character) const;
    // Maps a folder (lower case) to a character, replacing an entry of that
    // folder; false when the map is full.
    bool Set(const FcString& folder, u32 character);
    void Clear() { m_count = 0; }
    u32 GetCount() const { return m_count; }

private:
    struct sEntry {
        FcString folder;
        u32 character = 0;
    };
    sEntry m_entries[kMaxEntries];
    u32 m_count = 0;
};

// The program's map.
qcBladeDisplayMap& GetBladeDisplayMap();
