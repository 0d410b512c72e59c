/*
 * Sends a sphere through the memory archive, compares the calls made while writing and reading,
 * and then reads with the sphere's own block absent.
 */
#include "core/maths/FcBoundingSphere.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

TEST(FcBoundingSphere, ArchiveFormsKeepBothRadii)
{
    // The stored square need not match the radius: neither is recomputed.
    const FcBoundingSphere sphere{{1, 2, 3}, 2.0f, 5.0f};
    // A square rebuilt from the radius 2 would be 4; the 5 in both call lists shows that the
    // stored value travels by itself.
    const auto trip = RoundTripThroughMemory(sphere);
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock FcBoundingSphere; BeginBlock FcVector; Float32 1; Float32 2; Float32 3; EndBlock; "
              "Float32 2; Float32 5; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcBoundingSphere; FieldName position; BeginBlock FcVector; FieldName x; Float32 1; "
              "FieldName y; Float32 2; FieldName z; Float32 3; EndBlock; FieldName radius; Float32 2; "
              "FieldName radius_squared; Float32 5; EndBlock");
    EXPECT_EQ(trip.result, sphere);

    FcBoundingSphere kept = sphere;
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcBoundingSphere"), "BeginBlock FcBoundingSphere (absent)");
    EXPECT_EQ(kept, sphere);
}
