/*
 * Maps blade folders to characters by a linear scan over a fixed array. The constructor fills it
 * through Set, which keeps one entry per lower-cased folder, so a later Set for the same folder
 * overrides the default in place.
 */
#include "server/race/qcBladeDisplayMap.h"

#include "server/race/qsPlayerInfo.h"
#include "sim/catalogue/qcBladeCatalogue.h"

qcBladeDisplayMap::qcBladeDisplayMap()
{
    // The character index is the blade number of the character's blade.
    for (u32 character = 0; character < kCharacterCount; ++character) {
        Set(qcBladeCatalogue::GetBladeName(character), character);
    }
}

bool qcBladeDisplayMap::FindCharacter(const FcString& folder, u32& character) const
{
    for (u32 i = 0; i < m_count; ++i) {
        if (m_entries[i].folder == folder) {
            character = m_entries[i].character;
            return true;
        }
    }
    return false;
}

bool qcBladeDisplayMap::Set(const FcString& folder, u32 character)
{
    FcString key = folder;
    key.ToLower();
    for (u32 i = 0; i < m_count; ++i) {
        if (m_entries[i].folder == key) {
            m_entries[i].character = character;
            return true;
        }
    }
    // Tested after the scan, so a folder already listed can still be remapped when the 32 entries
    // are used up.
    if (m_count == kMaxEntries) {
        return false;
    }
    m_entries[m_count].folder = key;
    m_entries[m_count].character = character;
    m_count += 1;
    return true;
}

qcBladeDisplayMap& GetBladeDisplayMap()
{
    static qcBladeDisplayMap map;
    return map;
}
