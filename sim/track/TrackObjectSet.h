#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"

// A set of track objects (segments, AI sections), each optionally paired with
// a replacement: the checks of a loaded track ask whether an object is listed
// and whether any is listed twice, and a deep copy leads links from the
// originals to their copies. Add everything, Sort once, then query.
class TrackObjectSet {
public:
    // False when memory ran out.
    bool Add(const void* object, void* replacement = nullptr)
    {
        return m_entries.Add({object, replacement}) != nullptr;
    }
    void Sort();

    u32 Count() const { return m_entries.count; }
    bool Contains(const void* object) const { return Find(object) != nullptr; }
    bool HasDuplicates() const;

    // Replaces a link to a listed object by the object's replacement.
    template <typename T>
    void Remap(T*& link) const
    {
        const Entry* entry = Find(link);
        if (entry != nullptr) {
            link = static_cast<T*>(entry->replacement);
        }
    }

private:
    struct Entry {
        const void* object;
        void* replacement;
    };
    const Entry* Find(const void* object) const;

    FcArray<Entry> m_entries;
};
