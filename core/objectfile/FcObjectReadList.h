#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"

class FiClass;
class FiObject;

// What both object readers (binary and text) keep of the objects they meet:
// one entry per new object record or element, in the order they begin, null
// entries included. An entry's 1-based position is the number that back
// references use. Entries whose fields the reader filled get PostLoad once
// the outermost object is complete; objects taken from elsewhere (a live
// instance, an included file whose own reader ran PostLoad) do not.
class FcObjectReadList {
public:
    struct Entry {
        FiObject* object;
        bool filled;  // the fields were read here: PostLoad is due
        bool created; // made by this reader (not shared, not included)
    };

    // False when memory ran out (the entry is then not added).
    bool Add(FiObject* object, bool filled, bool created);
    bool Reserve(u32 n) { return n <= m_entries.capacity || m_entries.SetCapacity(n); }
    u32 GetCount() const { return m_entries.count; }
    // The object of a back reference (1-based); null for 0 or a number
    // beyond the entries.
    FiObject* Get(u32 number) const;
    const Entry& GetEntry(u32 index) const { return m_entries[index]; }
    // PostLoad on every filled entry, in list order. Each entry is called at
    // most once, even when the round is asked for again.
    void PostLoadFilled();
    void Clear() { m_entries.FreeItems(); }

private:
    FcArray<Entry> m_entries;
};

// True when c is the expected class or derives from it; any class fits when
// nothing is expected. A null class fits nothing.
bool ClassFitsExpected(const FiClass* c, const FiClass* expected);
