// A collision triangle's stored form is its first 23 bytes (the padding left
// out), so the track's triangle arrays load as runs of bytes.
#include "sim/track/qsCollisionTriangle.h"
#include "tests/support/PlainFormCheck.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

qsCollisionTriangle Triangle(u32 i)
{
    qsCollisionTriangle t;
    t.plane.n = {0.25f * static_cast<float>(i), -1.5f, 3.0f + static_cast<float>(i)};
    t.plane.d = -7.0f * static_cast<float>(i);
    t.indices[0] = static_cast<u16>(i);
    t.indices[1] = static_cast<u16>(i * 3 + 1);
    t.indices[2] = static_cast<u16>(0xFFFF - i);
    t.surface_type = static_cast<s8>(i % 5 - 2);
    return t;
}

TEST(CollisionTrianglePlainForm, TheLeadingBytesAreTheStoredForm)
{
    if constexpr (std::endian::native != std::endian::little) {
        GTEST_SKIP() << "the plain form is off on this host";
    }
    EXPECT_EQ(FcPlainBinarySize<qsCollisionTriangle>, 23u);
    // The padding byte holds something else than the stored bytes would.
    qsCollisionTriangle t = Triangle(9);
    std::memset(reinterpret_cast<u8*>(&t) + 23, 0xCD, sizeof(t) - 23);
    EXPECT_EQ(DescribePlainFormMismatch(t), "");
    // Arrays of many pieces' worth and a few.
    for (u32 n : {1u, 3u, 600u}) {
        FcArray<qsCollisionTriangle> triangles;
        for (u32 i = 0; i < n; ++i) {
            triangles.Add(Triangle(i));
        }
        EXPECT_EQ(DescribeArrayRunMismatch(triangles), "") << n;
    }
}

} // namespace
