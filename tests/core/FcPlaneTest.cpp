/*
 * Checks that setting a plane scales its normal and distance by the same factor, and that a plane
 * survives being written to an archive and read back. The expected call strings fix the field
 * order, normal before distance.
 */
#include "core/maths/FcPlane.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

TEST(FcPlane, SetNormalisesNormalAndDistanceTogether)
{
    struct Case {
        FcVector n;
        float d;
        FcVector expectedN;
        float expectedD;
    };
    // The divisor is the normal's length: (3, 0, 4) has length 5, so -10 becomes -2.
    const Case cases[] = {
        {{0, 0, 2}, 4, {0, 0, 1}, 2},
        {{0, 0, 1.0000005f}, 1, {0, 0, 1.0000005f}, 1},  // within the tolerance: kept as given
        {{3, 0, 4}, -10, {0.6f, 0, 0.8f}, -2},
        {{0, 0.5f, 0}, 1, {0, 1, 0}, 2},
    };
    for (const Case& c : cases) {
        FcPlane p;
        p.Set(c.n, c.d);
        EXPECT_FLOAT_EQ(p.n.x, c.expectedN.x);
        EXPECT_FLOAT_EQ(p.n.y, c.expectedN.y);
        EXPECT_FLOAT_EQ(p.n.z, c.expectedN.z);
        EXPECT_FLOAT_EQ(p.d, c.expectedD);
    }

    // The plane holds the points with n·p + d = 0 before and after.
    FcPlane p;
    // At z = -2 the sum is 2·-2 + 4 = 0 as given and 1·-2 + 2 = 0 once normalised.
    p.Set({0, 0, 2}, 4);
    EXPECT_FLOAT_EQ(p.Distance({5, 5, -2}), 0.0f);
}

TEST(FcPlane, ArchiveForms)
{
    FcPlane plane;
    plane.Set({0, 1, 0}, -2.5f);
    const auto trip = RoundTripThroughMemory(plane);
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock FcPlane; BeginBlock FcVector; Float32 0; Float32 1; Float32 0; EndBlock; "
              "Float32 -2.5; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcPlane; FieldName n; BeginBlock FcVector; FieldName x; Float32 0; "
              "FieldName y; Float32 1; FieldName z; Float32 0; EndBlock; FieldName d; Float32 -2.5; EndBlock");
    EXPECT_EQ(trip.result, plane);

    FcPlane kept = plane;
    // An absent block must leave the plane's earlier values untouched.
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcPlane"), "BeginBlock FcPlane (absent)");
    EXPECT_EQ(kept, plane);
}
