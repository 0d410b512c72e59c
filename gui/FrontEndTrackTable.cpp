/*
 * Keeps two small fixed-size lists of names and indices and answers lookups by scanning the used
 * part of each. Set fills the main list and SetSameRoad the second; the record and lobby lookups
 * try the main list first, so a name present in both resolves to its main index. Entries stay in
 * the order they were first added, and the lobby numbers of the second list rest on that order.
 */
#include "gui/FrontEndTrackTable.h"

FrontEndTrackTable& FrontEndTrackTable::Get()
{
    static FrontEndTrackTable table;
    return table;
}

void FrontEndTrackTable::Set(const FcString& name, u32 index)
{
    for (u32 i = 0; i < m_count; ++i) {
        if (m_entries[i].name == name) {
            m_entries[i].index = index;
            return;
        }
    }
    // Reached only for a name not yet listed, so names stay unique. With all 64 places taken the
    // call changes nothing.
    if (m_count < kCapacity) {
        m_entries[m_count].name = name;
        m_entries[m_count].index = index;
        ++m_count;
    }
}

bool FrontEndTrackTable::FindByIndex(u32 index, FcString& name) const
{
    for (u32 i = 0; i < m_count; ++i) {
        // Names are unique but indices need not be: when two tracks share an index, the one added
        // first is returned.
        if (m_entries[i].index == index) {
            name = m_entries[i].name;
            return true;
        }
    }
    return false;
}

bool FrontEndTrackTable::FindByName(const FcString& name, u32& index) const
{
    for (u32 i = 0; i < m_count; ++i) {
        if (m_entries[i].name == name) {
            index = m_entries[i].index;
            return true;
        }
    }
    return false;
}

void FrontEndTrackTable::SetSameRoad(const FcString& name, u32 index)
{
    for (u32 i = 0; i < m_sameRoadCount; ++i) {
        if (m_sameRoads[i].name == name) {
            m_sameRoads[i].index = index;
            return;
        }
    }
    if (m_sameRoadCount < kSameRoads) {
        m_sameRoads[m_sameRoadCount].name = name;
        m_sameRoads[m_sameRoadCount].index = index;
        ++m_sameRoadCount;
    }
}

bool FrontEndTrackTable::FindRecordTables(const FcString& name, u32& index) const
{
    if (FindByName(name, index)) {
        return true;
    }
    for (u32 i = 0; i < m_sameRoadCount; ++i) {
        if (m_sameRoads[i].name == name) {
            index = m_sameRoads[i].index;
            return true;
        }
    }
    return false;
}

bool FrontEndTrackTable::FindLobbyIndex(const FcString& name, u32& index) const
{
    if (FindByName(name, index)) {
        return true;
    }
    for (u32 i = 0; i < m_sameRoadCount; ++i) {
        if (m_sameRoads[i].name == name) {
            // The place in the list is used, not the stored index, which names another track's
            // tables: the third road set gets 32 + 2 = 34.
            index = kLobbyRoads + i;
            return true;
        }
    }
    return false;
}

bool FrontEndTrackTable::FindByLobbyIndex(u32 index, FcString& name) const
{
    // With two roads set, 33 gives the second road and 34 gives nothing, since the main list
    // answers only below 32.
    if (index >= kLobbyRoads && index - kLobbyRoads < m_sameRoadCount) {
        name = m_sameRoads[index - kLobbyRoads].name;
        return true;
    }
    return index < kLobbyRoads && FindByIndex(index, name);
}

void FrontEndTrackTable::Clear()
{
    // The counts bound these loops, so each is zeroed only after its used entries have been
    // blanked.
    for (u32 i = 0; i < m_count; ++i) {
        m_entries[i] = sEntry{};
    }
    m_count = 0;
    for (u32 i = 0; i < m_sameRoadCount; ++i) {
        m_sameRoads[i] = sEntry{};
    }
    m_sameRoadCount = 0;
}
