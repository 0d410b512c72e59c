#include "core/maths/LookupTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST(LookupTables, FastSqrtIsWithinOneHundredThousandth)
{
    EXPECT_EQ(FastSqrt(4.0f), 2.0f);
    EXPECT_NEAR(FastSqrt(2.0f), 1.4142135f, 2e-7f);
    EXPECT_EQ(FastSqrt(0.0f), 0.0f);
    EXPECT_EQ(FastSqrt(-0.0f), 0.0f);
    EXPECT_EQ(FastSqrt(-4.0f), 4.0f);  // negative input: about twice the root

    // Both exponent parities and the whole mantissa range, tiny to huge.
    float worst = 0;
    for (float x = 1e-30f; x < 1e30f; x *= 1.0137f) {
        const float error = std::fabs(FastSqrt(x) - std::sqrt(x)) / std::sqrt(x);
        worst = error > worst ? error : worst;
    }
    EXPECT_LT(worst, 0.00001f);
    BuildSqrtTable();  // a second build changes nothing
    EXPECT_EQ(FastSqrt(4.0f), 2.0f);
}

TEST(LookupTables, FastSineTableSpansAPeriodIn2047Steps)
{
    EXPECT_EQ(FastSineIndexScale, 325.94931f);
    EXPECT_EQ(FastSineTable[0], 0.0f);
    // θ_2047 comes to 6.2830830 through single-precision sums.
    EXPECT_NEAR(FastSineTable[2047], std::sin(6.2830830), 1e-7);
    float worst = 0;
    for (int i = 0; i < 2048; ++i) {
        const float error = std::fabs(FastSineTable[i] - float(std::sin(2 * std::numbers::pi * i / 2047)));
        worst = error > worst ? error : worst;
    }
    EXPECT_LT(worst, 2e-4f);
}

TEST(LookupTables, SineTableOf256EntriesIsBuiltOnce)
{
    const float* table = GetSineTable();
    EXPECT_EQ(GetSineTable(), table);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[64], 1.0f);
    EXPECT_EQ(table[192], -1.0f);
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(table[i], std::sin(2 * std::numbers::pi * i / 256), 1e-6) << i;
    }
}

TEST(LookupTables, NoiseIsAWavePlusABoundedJitter)
{
    // Pinned values: the wave at table index 204 (0.1 of a turn) and the
    // jitter hash of the time's bits.
    EXPECT_FLOAT_EQ(NoiseValue(0.1f, 1, 0), 0.79305935f);
    EXPECT_FLOAT_EQ(NoiseValue(1.0f, 0.1f, 0.2f), 0.89451367f);
    EXPECT_FLOAT_EQ(NoiseValue(2.5f, 3, 0.1f), 0.42784101f);

    bool varied = false;
    float previousJitter = 0;
    for (float t = 0; t < 5; t += 0.013f) {
        const float wave = NoiseValue(t, 2, 0);
        EXPECT_GE(wave, 0.0f);
        EXPECT_LE(wave, 1.0f);
        EXPECT_NEAR(wave, (1 + std::sin(2 * std::numbers::pi * t * 2)) / 2, 0.01) << t;
        const float jitter = NoiseValue(t, 2, 0.2f) - wave;
        EXPECT_GT(jitter, -0.2f - 1e-6f) << t;
        EXPECT_LE(jitter, 0.2f + 1e-6f) << t;
        varied = varied || jitter != previousJitter;
        previousJitter = jitter;
        EXPECT_EQ(NoiseValue(t, 2, 0.2f), NoiseValue(t, 2, 0.2f));
    }
    EXPECT_TRUE(varied);
    // Times whose product leaves the 64-bit range are held, not undefined.
    EXPECT_FALSE(std::isnan(NoiseValue(3e38f, 3e38f, 0)));
}
