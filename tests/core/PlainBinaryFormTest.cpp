// The plain binary form: each type that declares one stores exactly its
// leading bytes through its own serialisers, so readers and writers may copy
// it, and arrays of it, as bytes.
#include "core/maths/FcBoundingSphere.h"
#include "core/maths/FcColour.h"
#include "core/maths/FcPlane.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"
#include "tests/support/PlainFormCheck.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// Values whose every byte is distinct from its neighbours', so that a byte
// out of place shows.
float F(u32 i)
{
    return 1.0f + static_cast<float>(i) * 0.3712f;
}

TEST(PlainBinaryForm, DeclaredRecordsStoreTheirMembersAsTheyLieInMemory)
{
    if constexpr (std::endian::native != std::endian::little) {
        GTEST_SKIP() << "the plain form is off on this host";
    }
    EXPECT_EQ(DescribePlainFormMismatch(FcVector{F(1), F(2), F(3)}), "");
    EXPECT_EQ(DescribePlainFormMismatch(FcColour{F(4), F(5), F(6)}), "");
    EXPECT_EQ(DescribePlainFormMismatch(FcQuaternion{F(7), F(8), F(9), F(10)}), "");
    FcPlane plane;
    plane.n = {F(11), F(12), F(13)};
    plane.d = F(14);
    EXPECT_EQ(DescribePlainFormMismatch(plane), "");
    EXPECT_EQ(DescribePlainFormMismatch(FcBoundingSphere{{F(15), F(16), F(17)}, F(18), F(19)}), "");
}

TEST(PlainBinaryForm, NumbersButNotFlagsArePlain)
{
    if constexpr (std::endian::native != std::endian::little) {
        GTEST_SKIP() << "the plain form is off on this host";
    }
    EXPECT_EQ(DescribePlainFormMismatch(static_cast<s8>(-5)), "");
    EXPECT_EQ(DescribePlainFormMismatch(static_cast<u16>(0xA1B2)), "");
    EXPECT_EQ(DescribePlainFormMismatch(static_cast<s16>(-12345)), "");
    EXPECT_EQ(DescribePlainFormMismatch(0xA1B2C3D4u), "");
    EXPECT_EQ(DescribePlainFormMismatch(static_cast<s32>(-123456789)), "");
    EXPECT_EQ(DescribePlainFormMismatch(F(20)), "");
    EXPECT_EQ(DescribePlainFormMismatch(-1.0 / 3.0), "");
    // Any byte but 0 reads as true: a bool's byte is not its value. Numbers
    // that archives do not store themselves keep the form their own
    // serialisers give them.
    EXPECT_EQ(FcPlainBinarySize<bool>, 0u);
    EXPECT_EQ(FcPlainBinarySize<u64>, 0u);
    EXPECT_EQ(FcPlainBinarySize<char>, 0u);
}

// Runs: empty, short, and longer than the pieces a padded type goes in.
TEST(PlainBinaryForm, ArraysStoreTheSameBytesAsARunAsValueByValue)
{
    for (u32 n : {0u, 1u, 7u, 5000u}) {
        FcArray<float> floats;
        FcArray<s16> shorts;
        FcArray<double> doubles;
        FcArray<FcVector> vectors;
        FcArray<FcPlane> planes;
        for (u32 i = 0; i < n; ++i) {
            floats.Add(F(i));
            shorts.Add(static_cast<s16>(i * 7 - 1000));
            doubles.Add(F(i) / 3.0);
            vectors.Add(FcVector{F(i), -F(i), F(i + 1)});
            FcPlane plane;
            plane.n = {F(i), F(i + 2), F(i + 3)};
            plane.d = -F(i);
            planes.Add(plane);
        }
        EXPECT_EQ(DescribeArrayRunMismatch(floats), "") << n;
        EXPECT_EQ(DescribeArrayRunMismatch(shorts), "") << n;
        EXPECT_EQ(DescribeArrayRunMismatch(doubles), "") << n;
        EXPECT_EQ(DescribeArrayRunMismatch(vectors), "") << n;
        EXPECT_EQ(DescribeArrayRunMismatch(planes), "") << n;
    }
}

} // namespace
