#include "server/race/qsRecentPlayerRing.h"

const qsRecentPlayer* qsRecentPlayerRing::At(u32 n) const
{
    if (n >= count) {
        return nullptr;
    }
    // next - 1 - n, wrapping, without going below zero.
    const u32 at = (next + kCapacity - 1 - n) % kCapacity;
    return &entries[at];
}

s32 qsRecentPlayerRing::PositionOf(u64 user_id) const
{
    s32 found = -1;
    for (u32 n = 0; n < count; ++n) {
        const qsRecentPlayer* p = At(n);
        if (p != nullptr && p->user_id == user_id) {
            found = static_cast<s32>(n);
        }
    }
    return found;
}

void qsRecentPlayerRing::Add(u64 user_id, const FcString& name)
{
    if (PositionOf(user_id) >= 0) {
        return;
    }
    Append(qsRecentPlayer{user_id, name});
}

void qsRecentPlayerRing::Append(const qsRecentPlayer& player)
{
    entries[next] = player;
    next = next + 1 >= kCapacity ? 0 : next + 1;
    if (count < kCapacity) {
        ++count;
    }
}

void qsRecentPlayerRing::Remove(u64 user_id)
{
    // Oldest first, so that the kept entries stay in the order they were met.
    qsRecentPlayerRing kept;
    for (u32 n = count; n-- > 0;) {
        const qsRecentPlayer* p = At(n);
        if (p != nullptr && p->user_id != user_id) {
            kept.Append(*p);  // without the duplicate check
        }
    }
    *this = kept;
}

void qsRecentPlayerRing::Clear()
{
    // The names dropped are released, not kept alive by the storage.
    while (count != 0) {
        --count;
        next = next == 0 ? kCapacity - 1 : next - 1;
        entries[next] = qsRecentPlayer();
    }
}

u64 OnlineIdValue(const u8* bytes)
{
    u64 value = 0;
    for (u32 i = 8; i-- > 0;) {
        value = value << 8 | bytes[i];
    }
    return value;
}
