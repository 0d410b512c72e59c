/*
 * Checks FcVector: its exact and approximate lengths, its tests for smallness and distance, its
 * arithmetic, and its archive and text forms. The tables put the cases at the limits, where a
 * strict comparison differs from one that includes the bound and where the choice of the largest
 * component changes the sum. Text is parsed more loosely than it is printed.
 */
#include "core/maths/FcVector.h"

#include "ArchiveTestSupport.h"
#include "TextFormSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FcVector, ApproxLengthWeighsTheSmallerOfYAndZMost)
{
    struct Case {
        FcVector v;
        float expected;
    };
    // Let hi and lo be the larger and smaller of |y| and |z|. The sum is the larger of |x| and hi,
    // plus a quarter of the smaller of these two, plus 0.34375 of lo. No square root is taken, so
    // (3, 4, 0) gives 4.75 where the exact length is 5.
    const Case cases[] = {
        {{3, 4, 0}, 4.75f},       // 4 + 0.25·3 + 0.34375·0
        {{4, 3, 0}, 4.75f},       // x largest: 4 + 0.25·3 + 0
        {{1, 2, 3}, 3.9375f},     // 3 + 0.25·1 + 0.34375·2
        {{-1, -3, 2}, 3.9375f},   // magnitudes; hi = |y|
        {{0, 2, 2}, 2.6875f},     // tie: hi = z, lo = y
        {{5, 0, 0}, 5.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.v.ApproxLength(), c.expected) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

TEST(FcVector, IsSmallIsStrictlyBelowOneMillionth)
{
    // A component exactly at the bound is not small, whatever its sign, and one such component is
    // enough to fail the vector.
    EXPECT_FALSE((FcVector{0.000001f, 0, 0}).IsSmall());
    EXPECT_TRUE((FcVector{0.0000009f, -0.0000009f, 0}).IsSmall());
    EXPECT_FALSE((FcVector{0, 0, -0.000001f}).IsSmall());
    EXPECT_TRUE(FcVector{}.IsSmall());
}

TEST(FcVector, IsWithinDistanceIncludesTheExactDistance)
{
    const FcVector a{1, 2, 3};
    struct Case {
        FcVector b;
        float d;
        bool expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For the fifth case the offsets are 3.5, 3.5 and 0, so the squared distance is 24.5 against
    // 16. The negative distance needs care: squared it would be 1, and equal points would wrongly
    // pass.
    const Case cases[] = {
        {{4, 6, 3}, 5.0f, true},       // exactly 5 apart
        {{4, 6, 3}, 4.99f, false},
        {{1, 2, 3}, 0.0f, true},
        {{1, 2, 10}, 5.0f, false},     // rejected on z alone
        {{4.5f, 5.5f, 3}, 4.0f, false}, // each axis within 4, the distance is not
        {{1, 2, 3}, nan, false},
        {{1, 2, 3}, -1.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.IsWithinDistance(c.b, c.d), c.expected) << c.b.x << " " << c.b.y << " " << c.d;
    }
}

TEST(FcVector, LengthNormaliseAndAdd)
{
    FcVector v{3, 0, -4};
    EXPECT_FLOAT_EQ(v.Length(), 5.0f);
    v.Normalise();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, -0.8f);

    FcVector out;
    FcVector& r = FcVector::Add(out, {1, 2, 3}, {10, 20, 30});
    // Add returns the output it was given, so calls can be chained.
    EXPECT_EQ(&r, &out);
    EXPECT_EQ(out, (FcVector{11, 22, 33}));
    EXPECT_EQ((FcVector{1, 0, 0}).Cross({0, 1, 0}), (FcVector{0, 0, 1}));
}

TEST(FcVector, ArchiveFormsFollowTheBlockOrder)
{
    const auto trip = RoundTripThroughMemory(FcVector{1, -2.5f, 3});
    EXPECT_EQ(trip.writeCalls, "BeginBlock FcVector; Float32 1; Float32 -2.5; Float32 3; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcVector; FieldName x; Float32 1; FieldName y; Float32 -2.5; "
              "FieldName z; Float32 3; EndBlock");
    EXPECT_EQ(trip.result, (FcVector{1, -2.5f, 3}));

    FcVector kept{7, 8, 9};
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcVector"), "BeginBlock FcVector (absent)");
    EXPECT_EQ(kept, (FcVector{7, 8, 9}));
}

TEST(FcVector, TextFormIsABracketedListWithSpacedCommas)
{
    EXPECT_EQ(PrintedText(FcVector{1, 2.5f, -3}), "(1 , 2.5 , -3)");
    // Truncation goes towards zero, so -3.9 prints as -3 and not -4.
    EXPECT_EQ(PrintedText(FcVector{1.7f, 2, -3.9f}, true), "(1 , 2 , -3)");  // integral: truncated

    struct Case {
        const char* text;
        FcVector expected;
    };
    // Spaces around numbers and commas are optional, and exponents are accepted. After a malformed
    // number the parser still finds the next comma, so the other components keep their values.
    const Case cases[] = {
        {"(1 , 2.5 , -3)", {1, 2.5f, -3}},
        {"(1,2.5,-3)", {1, 2.5f, -3}},
        {"  ( 0.5 ,  1e2 , -0.25 )", {0.5f, 100, -0.25f}},
        {"(x , 2 , 3)", {0, 2, 3}},  // a malformed number reads as 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParsedFrom<FcVector>(c.text), c.expected) << c.text;
    }
}
