// The air streaks: the quads drawn for a view's streak set, their corners,
// colours and texture coordinates, and the sets that draw nothing.
#include "cameras/qcCameraDirector.h"
#include "core/object/FcModuleRegistry.h"
#include "tests/support/tsRecordingRenderList.h"
#include "tests/track/EffectTestSupport.h"
#include "track/effects/qcAirItem.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a new item and a set of points in a row, with the render device and the render
// list both recording. The tests change the set or leave it off, submit the item, and then read
// the vertices that ended up in kept.
class AirStreaks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creating the item makes exactly one renderable on the recording device; kept is that
        // one, so the tests can look at what Submit writes to it.
        item = qcAirItem::Create();
        ASSERT_EQ(scope.device.made.size(), 1u);
        kept = scope.device.made[0];
        set.camera_position = FcVector{0, 0, 0};
        set.camera_velocity = FcVector{0, 0, 40};
        set.streak_length = 3.0f;
        // Each point has its own place and alpha, so a mix-up between points shows: point 0 is at
        // x = 2 with alpha 0, point 24 at x = 26 with alpha 0.24.
        for (u32 i = 0; i < qsAirStreakSet::kPointCount; ++i) {
            set.points[i].position = FcVector{2.0f + i, 1.0f, 10.0f};
            set.points[i].alpha = 0.01f * i;
        }
    }
    // This runs before the fixture's members are destroyed, so the device still exists when the
    // item goes.
    void TearDown() override { item->Destroy(); }

    tsKeepingScope scope;
    tsRecordingRenderList list;
    qsAirStreakSet set;
    qcAirItem* item = nullptr;
    tsKeptRenderable* kept = nullptr;
};

TEST_F(AirStreaks, TwentyFivePointsGiveFiftyTrianglesWithTheirCorners)
{
    item->set = &set;
    item->Submit(&list);
    ASSERT_EQ(list.submissions.size(), 1u);
    EXPECT_EQ(list.submissions[0].renderable, kept);
    EXPECT_EQ(kept->primitives, 50u);
    EXPECT_EQ(kept->vertex_count, 100u);
    EXPECT_EQ(kept->indices.size(), 150u);
    // Each quad has four vertices and two triangles sharing the diagonal from its first to its
    // fourth vertex. The second quad repeats the pattern with 4 added; 25 quads make 100 vertices
    // and 25 x 6 = 150 indices.
    const u16 firstQuads[12] = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6};
    for (u32 i = 0; i < 12; ++i) {
        EXPECT_EQ(kept->indices[i], firstQuads[i]);
    }
    // Point 0 at (2, 1, 10) seen from the origin with the identity
    // rotation: c = (1, -2, 0), approximate length 2 + 0.25 x 1, width
    // 1.5; the streak is 3 along +z.
    const float a = 1.5f / 2.25f;
    struct Corner {
        FcVector at;
        float u, v;
    };
    // Vertex order is start, end, start, end: u runs along the streak and v across its width.
    const Corner corners[4] = {
        {{2, 1, 10}, 0, 0},
        {{2, 1, 13}, 1, 0},
        {{2 + a, 1 - 2 * a, 10}, 0, 1},
        {{2 + a, 1 - 2 * a, 13}, 1, 1},
    };
    for (u32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(kept->At(k, 0), corners[k].at.x, 1e-5f);
        EXPECT_NEAR(kept->At(k, 1), corners[k].at.y, 1e-5f);
        EXPECT_NEAR(kept->At(k, 2), corners[k].at.z, 1e-5f);
        // Floats 0 to 2 of a vertex are its position, 3 to 5 its colour, 6 its alpha, and 7 and 8
        // its texture coordinates.
        EXPECT_EQ(kept->At(k, 3), 0.5f);
        EXPECT_EQ(kept->At(k, 4), 0.5f);
        EXPECT_EQ(kept->At(k, 5), 0.5f);
        EXPECT_EQ(kept->At(k, 6), 0.0f);
        EXPECT_EQ(kept->At(k, 7), corners[k].u);
        EXPECT_EQ(kept->At(k, 8), corners[k].v);
    }
    // Vertex 28 is the first corner of point 7, whose alpha is 7 x 0.01.
    EXPECT_FLOAT_EQ(kept->At(4 * 7, 6), 0.07f);
    // The box spans the quads and the camera.
    EXPECT_EQ(kept->box.xmin, 0.0f);
    // The points start at z = 10, so a minimum of 0 can only come from the camera at the origin.
    EXPECT_EQ(kept->box.zmin, 0.0f);
    EXPECT_NEAR(kept->box.zmax, 13.0f, 1e-5f);
    // Point 24 starts at x = 26, and its width adds about 1.5 / 26.25 = 0.057 to that.
    EXPECT_GT(kept->box.xmax, 26.0f);
}

TEST_F(AirStreaks, AStillCameraGivesQuadsWithNoLength)
{
    // Without a velocity the streak has no direction, although streak_length is still 3. The quads
    // are still submitted, with each end corner exactly on its start corner.
    set.camera_velocity = FcVector{};
    item->set = &set;
    item->Submit(&list);
    ASSERT_EQ(list.submissions.size(), 1u);
    for (u32 q = 0; q < 25; ++q) {
        for (u32 j = 0; j < 3; ++j) {
            EXPECT_EQ(kept->At(4 * q + 1, j), kept->At(4 * q, j));
            EXPECT_EQ(kept->At(4 * q + 3, j), kept->At(4 * q + 2, j));
        }
    }
    EXPECT_EQ(kept->box.zmin, 0.0f);
    EXPECT_EQ(kept->box.zmax, 10.0f);
}

TEST_F(AirStreaks, APointOnTheCameraAxisHasNoWidth)
{
    // Here c is (0, 0, 0), so its length is 0 as well. The exact comparison also fails on NaN,
    // which dividing zero by zero would give.
    set.points[0].position = FcVector{0, 0, 10};
    item->set = &set;
    item->Submit(&list);
    for (u32 j = 0; j < 3; ++j) {
        EXPECT_EQ(kept->At(2, j), kept->At(0, j));
    }
}

TEST_F(AirStreaks, NoSetSubmitsNothing)
{
    item->Submit(&list);
    EXPECT_TRUE(list.submissions.empty());
    // The renderable was not filled either, so nothing was built and then held back.
    EXPECT_EQ(kept->vertex_count, 0u);
}

TEST_F(AirStreaks, ACopyHasItsOwnRenderableAndNoSet)
{
    item->width_multiplier = 4.0f;
    item->set = &set;
    // The copy keeps the width setting but not the set, so it draws nothing until it is given one
    // of its own.
    auto* copy = static_cast<qcAirItem*>(item->Clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(scope.device.made.size(), 2u);
    EXPECT_EQ(copy->GetRenderable(), scope.device.made[1]);
    EXPECT_EQ(copy->set, nullptr);
    EXPECT_EQ(copy->width_multiplier, 4.0f);
    // The test destroys the copy itself; TearDown only knows the first item.
    copy->Destroy();
}

} // namespace
