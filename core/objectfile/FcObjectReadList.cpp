#include "core/objectfile/FcObjectReadList.h"

#include "core/object/FiClass.h"

bool FcObjectReadList::Add(FiObject* object, bool filled, bool created)
{
    return m_entries.Add(Entry{object, filled && object != nullptr, created && object != nullptr}) != nullptr;
}

FiObject* FcObjectReadList::Get(u32 number) const
{
    return number != 0 && number <= m_entries.count ? m_entries[number - 1].object : nullptr;
}

void FcObjectReadList::PostLoadFilled()
{
    // A PostLoad may itself load files (with readers of their own) but never
    // touches this list; the count is read once all the same.
    const u32 n = m_entries.count;
    for (u32 i = 0; i < n; ++i) {
        Entry& entry = m_entries[i];
        if (entry.filled) {
            entry.filled = false;
            entry.object->PostLoad();
        }
    }
}

bool ClassFitsExpected(const FiClass* c, const FiClass* expected)
{
    if (c == nullptr) {
        return false;
    }
    return expected == nullptr || c == expected || c->IsDerivedFrom(expected);
}
