/*
 * Pins down how a 32-bit switch constant addresses a set of four words: its top two bits pick the
 * word and the low 30 bits are a mask within it. The cases pass such constants to TurnOn, TurnOff,
 * Contains and Intersect and then read the words and the flag directly.
 */
#include "core/switches/FcSwitchSet.h"

#include <gtest/gtest.h>

TEST(FcSwitchSet, DefaultSetHasOnlySwitch0x100000)
{
    FcSwitchSet& set = GetDefaultSwitchSet();
    EXPECT_EQ(&set, &GetDefaultSwitchSet());
    EXPECT_EQ(set.words[0], 0x100000u);
    EXPECT_EQ(set.words[1], 0u);
    EXPECT_EQ(set.words[2], 0u);
    EXPECT_EQ(set.words[3], 0u);
    EXPECT_FALSE(set.flag);

    EXPECT_TRUE(set.Contains(0x100000u));
    // Every switch the simulation and the AI test is off by default.
    for (u32 constant : {0x40100000u, 0x8000000u, 0x1000000u, 0x10000u, 0x8000u, 0x20000u, 0x40000u, 0x80000u,
                         0x800000u, 0x20000000u, 0x40000020u, 0x40000100u, 0x200000u})
        EXPECT_FALSE(set.Contains(constant)) << std::hex << constant;
}

TEST(FcSwitchSet, ContainsTestsOnlyTheConstantsWord)
{
    FcSwitchSet set;
    set.TurnOn(0x40000020u); // word 1, bit 5
    set.TurnOn(0x8000000u);  // word 0, bit 27
    struct Case {
        u32 constant;
        bool on;
    };
    // One shared bit is enough for Contains: 0x40000021 matches through bit 5 alone. 0x48000000
    // asks for bit 27 of word 1, where only bit 5 is on, so the bit 27 set in word 0 does not
    // count.
    const Case cases[] = {
        {0x40000020u, true},  {0x00000020u, false}, {0x80000020u, false}, {0x40000021u, true},
        {0x48000000u, false}, {0x0C000000u, true},  {0x40000000u, false}, {0x00000000u, false},
        {0xC0000000u, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.Contains(c.constant), c.on) << std::hex << c.constant;
    // Contains leaves the set as it was.
    EXPECT_EQ(set.words[0], 0x8000000u);
    EXPECT_EQ(set.words[1], 0x20u);

    set.TurnOff(0x40000020u);
    EXPECT_FALSE(set.Contains(0x40000020u));
    EXPECT_TRUE(set.Contains(0x8000000u));
}

TEST(FcSwitchSet, IntersectKeepsOneWordAndNeverTheFlag)
{
    FcSwitchSet set;
    set.words[0] = 0x3FFFFFFFu;
    set.words[1] = 0x12345u;
    set.words[2] = 0x1u;
    set.words[3] = 0x3u;
    set.flag = true;
    // 0xC0000001 picks word 3 with mask 1, so 0x3 becomes 1, the other three words are cleared and
    // the flag stays as it was.
    set.Intersect(0xC0000001u);
    EXPECT_EQ(set.words[0], 0u);
    EXPECT_EQ(set.words[1], 0u);
    EXPECT_EQ(set.words[2], 0u);
    EXPECT_EQ(set.words[3], 1u);
    EXPECT_TRUE(set.flag);
}

TEST(FcSwitchSet, TurningOnNeverSetsTheWordBits)
{
    FcSwitchSet set;
    set.TurnOn(0xFFFFFFFFu);
    // Bits 30 and 31 only choose word 3; they are not stored in it.
    EXPECT_EQ(set.words[3], 0x3FFFFFFFu);
    set.TurnOff(0xFFFFFFFFu);
    EXPECT_EQ(set.words[3], 0u);
}
