#pragma once

#include "core/CoreTypes.h"
#include "core/string/FcString.h"

// One player met: the 8-byte online id and the name.
struct qsRecentPlayer {
    u64 user_id = 0;
    FcString name;
};

// The players met in recent sessions, newest first: a ring of a fixed
// capacity whose oldest entry gives way to a new one (as a console's
// online service keeps it).
struct qsRecentPlayerRing {
    static constexpr u32 kCapacity = 18;

    // The player at position n counted from the newest (entry next - 1 - n,
    // wrapping); null at or beyond count.
    const qsRecentPlayer* At(u32 n) const;
    // Position of the entry with that id counted from the newest, the last
    // match when several have it; -1 when none has.
    s32 PositionOf(u64 user_id) const;
    // Nothing when one of the count newest has the id; else stored at next.
    void Add(u64 user_id, const FcString& name);
    // Takes out every entry with the id; the others keep their order.
    void Remove(u64 user_id);
    // Forgets every entry and releases its name.
    void Clear();

    u32 count = 0;
    u32 next = 0;
    qsRecentPlayer entries[kCapacity];

private:
    void Append(const qsRecentPlayer& player);
};

// The 8 bytes of an online id as one number, the first byte lowest.
u64 OnlineIdValue(const u8* bytes);
