/*
 * Edits the switch words by splitting a constant into word index and mask, and supplies the shared
 * default set.
 */
#include "core/switches/FcSwitchSet.h"

void FcSwitchSet::Intersect(u32 constant)
{
    const u32 word = constant >> 30;
    const u32 mask = constant & kMaskBits;
    // 0x40000020 keeps only bit 5 of word 1 and zeroes words 0, 2 and 3.
    for (u32 i = 0; i < 4; ++i)
        words[i] = (i == word) ? (words[i] & mask) : 0u;
}

void FcSwitchSet::TurnOn(u32 constant)
{
    words[constant >> 30] |= constant & kMaskBits;
}

void FcSwitchSet::TurnOff(u32 constant)
{
    words[constant >> 30] &= ~(constant & kMaskBits);
}

FcSwitchSet& GetDefaultSwitchSet()
{
    static FcSwitchSet set = [] {
        FcSwitchSet defaults;
        defaults.words[0] = 0x100000u;
        return defaults;
    }();
    return set;
}
