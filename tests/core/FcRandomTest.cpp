/*
 * Checks the numbers FcRandom draws against the one shared generator it works on. Making an
 * FcRandom reseeds that generator, so the tests that expect exact values reset it afterwards. They
 * take a raw draw, reset to the same seed and compare the ranged draw with it.
 */
#include "core/random/FcRandom.h"

#include "core/random/FcRandomGenerator.h"

#include <gtest/gtest.h>

TEST(FcRandom, MakingOneReseedsTheSharedGeneratorWithZero)
{
    FcRandomGenerator& shared = FcRandomGenerator::Shared();
    shared.Seed(12345);
    FcRandom random;
    // The first 397 words are those of seed 0 (= seed 1).
    EXPECT_EQ(shared.GetState()[0], 1u);
    EXPECT_EQ(shared.GetState()[1], 69069u);
    // The global (made, and so reseeding, on its first use) draws from that
    // same shared generator.
    FcRandom* global = FcRandom::Global();
    ASSERT_NE(global, nullptr);
    shared.Reset(5);
    const u32 draw = shared.NextU32();
    shared.Reset(5);
    EXPECT_EQ(global->Int(0, 0xFFFFFFFFu), draw);
}

TEST(FcRandom, IntStaysInItsRangeWhicheverWayRound)
{
    FcRandom random;
    bool seen[4] = {};
    for (int i = 0; i < 400; ++i) {
        const u32 value = random.Int(5, 2);
        ASSERT_GE(value, 2u);
        ASSERT_LE(value, 5u);
        seen[value - 2] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    EXPECT_EQ(random.Int(7, 7), 7u);
    EXPECT_EQ(random.Int(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(FcRandom, IntOverTheFullRangeDoesNotDivideByZero)
{
    FcRandom random;
    FcRandomGenerator& shared = FcRandomGenerator::Shared();
    shared.Reset(77);
    const u32 draw = shared.NextU32();
    shared.Reset(77);
    // The span 0xFFFFFFFF - 0 + 1 wraps to 0 in 32 bits, so the raw draw is expected with no
    // modulo.
    EXPECT_EQ(random.Int(0, 0xFFFFFFFFu), draw);
    shared.Reset(77);
    // Bounds 1 and 0xFFFFFFFF hold 0xFFFFFFFF values, so the remainder by that count is added to
    // the lower bound, 1.
    EXPECT_EQ(random.Int(0xFFFFFFFFu, 1), 1u + draw % 0xFFFFFFFFu);
}

TEST(FcRandom, FloatBetweenItsBounds)
{
    FcRandom random;
    EXPECT_EQ(random.Float(1.0f, 1.0f), 1.0f);
    for (int i = 0; i < 1000; ++i) {
        const float value = random.Float(-2.5f, 4.0f);
        ASSERT_GE(value, -2.5f);
        ASSERT_LE(value, 4.0f);
    }
}
