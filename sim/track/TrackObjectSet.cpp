/*
 * Keeps object addresses in an array that Sort puts in order, so that Find can search by halves
 * and equal addresses lie side by side for HasDuplicates. Both need a new Sort after further
 * entries are added.
 */
#include "sim/track/TrackObjectSet.h"

#include <algorithm>
#include <functional>

namespace {

bool Before(const void* a, const void* b)
{
    // std::less orders unrelated pointers consistently, which a plain < does not promise.
    return std::less<const void*>()(a, b);
}

}  // namespace

void TrackObjectSet::Sort()
{
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return Before(a.object, b.object); });
}

bool TrackObjectSet::HasDuplicates() const
{
    for (u32 i = 1; i < m_entries.count; ++i) {
        if (m_entries[i].object == m_entries[i - 1].object) {
            return true;
        }
    }
    return false;
}

const TrackObjectSet::Entry* TrackObjectSet::Find(const void* object) const
{
    const Entry* found = std::lower_bound(m_entries.begin(), m_entries.end(), object,
                                          [](const Entry& e, const void* key) { return Before(e.object, key); });
    return found != m_entries.end() && found->object == object ? found : nullptr;
}
