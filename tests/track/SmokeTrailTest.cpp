// The smoke ribbon: when it emits and what a point holds, the rings and
// triangles it hands over for each length of trail, its colour and fades,
// pauses, hiding, its index list and its copies.
#include "core/random/FcRandomGenerator.h"
#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "tests/support/tsRecordingRenderList.h"
#include "tests/track/EffectTestSupport.h"
#include "track/effects/qcTrailItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A trail on a moving node under a root with a channels item that holds
// the blade's damage; the camera looks down the z axis at the trail.
class SmokeTrail : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emission jitters the points at random; a fixed seed makes every run see the same ones.
        FcRandomGenerator::Shared().Reset(11);
        root = FcSceneNode::Create();
        channels = FcChannelsItem::Create();
        channels->p_driver_table = &table;
        FiSceneNode::AddItem(root, channels);
        node = FcVelocityNode::Create();
        FiSceneNode::AddChild(root, node);
        trail = qcTrailItem::Create();
        FiSceneNode::AddItem(node, trail);
        // Creating the trail makes one renderable through the scope's device. The tests read the
        // vertices handed over from it, so it must be the sole one.
        ASSERT_EQ(scope.device.made.size(), 1u);
        kept = scope.device.made[0];
        Damage(0.0f);
        ASSERT_TRUE(FsCameraFrame::LookAt(list.camera, {0, 1, 0}, {0, 5, -60}, {0, 0, 0}, 1.2f));
    }
    // Runs before the fixture's members are destroyed, so the tree goes while the driver table and
    // the device it refers to still exist.
    void TearDown() override { root->Destroy(); }

    // Writes the table alone; the trail takes the value up at the next update.
    void Damage(float value) { table.Set(CrcOfName("damage"), value); }
    // Moves the node to p with the given forward speed and updates.
    void MoveTo(const FcVector& p, float forward = 200.0f, float dt = 0.01f)
    {
        // Place and speed are set before the update because the trail reads both during it. A dt
        // of 0 stands for a paused game.
        node->transform.translation = p;
        node->SetVelocity(FcVector{0, 0, forward});
        root->Update(FsSceneUpdateContext{nullptr, dt});
    }
    // Lays count points by hand along z, oldest first, each at intensity 1
    // and size 1, facing +z.
    void Lay(u32 n)
    {
        // Slot 0 is the oldest point whether the trail is partly or completely full: with n equal
        // to kPoints the write position wraps to 0. n must not exceed kPoints. The last emission
        // place is left as it was.
        trail->count = n;
        trail->write_position = n % qcTrailItem::kPoints;
        for (u32 i = 0; i < n; ++i) {
            qcTrailItem::sPoint& p = trail->points[i];
            p = qcTrailItem::sPoint{};
            p.position = FcVector{0, 0, static_cast<float>(i)};
            // The identity, so a ring's first axis is x and its second is y; the expected
            // positions in the ring test rest on this.
            const float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            std::copy(rows, rows + 9, p.orientation);
            p.intensity = 1.0f;
            p.size = 1.0f;
            p.v = 0.5f;
        }
    }
    // Clears the list first, so its size tells what this one call submitted.
    void SubmitNow()
    {
        list.submissions.clear();
        trail->Submit(&list);
    }

    tsKeepingScope scope;
    tsRecordingRenderList list;
    tDriverTable table{17};
    FcSceneNode* root = nullptr;
    FcChannelsItem* channels = nullptr;
    FcVelocityNode* node = nullptr;
    qcTrailItem* trail = nullptr;
    tsKeptRenderable* kept = nullptr;
};

// The distance is measured in three dimensions and must exceed 10: (6, 8, 0) is exactly 10 away
// and emits nothing, while 12 units straight down emits a point with v = 0.05 x 12 = 0.6.
TEST_F(SmokeTrail, EmitsAfterMoreThanTenUnitsWithTheDistanceAsV)
{
    struct Case {
        FcVector to;
        u32 count;
        float v;
    };
    const Case cases[] = {
        {{10.0f, 0, 0}, 0, 0.0f},
        {{0, 0, 10.0f}, 0, 0.0f},
        {{6.0f, 8.0f, 0}, 0, 0.0f},
        {{10.001f, 0, 0}, 1, 0.05f * 10.001f},
        {{0, -12.0f, 0}, 1, 0.6f},
    };
    for (const Case& c : cases) {
        // Hiding empties the trail and puts the last emission back at the origin, so each case
        // measures its distance from there and not from the case before.
        trail->SetHidden(true);
        trail->SetHidden(false);
        MoveTo(c.to);
        ASSERT_EQ(trail->count, c.count) << c.to.x << " " << c.to.y << " " << c.to.z;
        if (c.count == 1) {
            const qcTrailItem::sPoint& p = trail->points[0];
            EXPECT_NEAR(p.v, c.v, 1e-5f);
            // The emission place is the node's exact position, while the stored point may be off
            // by up to 0.25 on an axis. Measuring from the jittered point would make the spacing
            // drift.
            EXPECT_EQ(trail->last_emission, c.to);
            EXPECT_LE(std::fabs(p.position.x - c.to.x), 0.25f);
            EXPECT_LE(std::fabs(p.position.y - c.to.y), 0.25f);
            EXPECT_GE(p.size, 0.2f);
            EXPECT_LE(p.size, 1.0f);
        }
    }
}

// The intensity is (speed - 100) / 200 held to 0..1: 150 gives 0.25, 300 gives 1 and 900 stays at
// 1.
TEST_F(SmokeTrail, IntensityFollowsTheForwardSpeedAboveOneHundred)
{
    struct Case {
        float forward, intensity;
    };
    const Case cases[] = {{0.0f, 0.0f}, {100.0f, 0.0f}, {150.0f, 0.25f}, {200.0f, 0.5f}, {300.0f, 1.0f}, {900.0f, 1.0f}};
    float x = 0.0f;
    for (const Case& c : cases) {
        // Steps of 20 exceed the emission distance, so each case adds one point, even at intensity
        // 0.
        x += 20.0f;
        // Read before the move, since emitting advances the write position past the slot just
        // filled.
        const u32 slot = trail->write_position;
        MoveTo({x, 0, 0}, c.forward);
        EXPECT_NEAR(trail->points[slot].intensity, c.intensity, 1e-6f) << c.forward;
    }
    EXPECT_EQ(trail->count, 6u);
}

// For n points from 2 up, n - 1 rings of 9 vertices and n - 2 segments of 18 triangles are handed
// over: 7 points give 54 vertices and 90 triangles. Two points are still submitted, with a single
// ring and no triangles.
TEST_F(SmokeTrail, RingsAndTrianglesForEachLengthOfTrail)
{
    struct Case {
        u32 count;
        bool submitted;
        u32 vertices, primitives;
    };
    const Case cases[] = {
        {0, false, 0, 0}, {1, false, 0, 0}, {2, true, 9, 0}, {3, true, 18, 18}, {7, true, 54, 90}, {64, true, 567, 1116},
    };
    MoveTo({0, 0, 0.0f}); // running, at the origin
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Lay(c.count);
        kept->vertex_count = 0;
        // A value no case expects, so a submission that left the count unset would show, above all
        // for two points, where 0 is right.
        kept->primitives = 12345;
        SubmitNow();
        ASSERT_EQ(list.submissions.size(), c.submitted ? 1u : 0u);
        if (!c.submitted) {
            continue;
        }
        EXPECT_EQ(list.submissions[0].renderable, kept);
        EXPECT_EQ(list.submissions[0].context, static_cast<FiRenderContext*>(trail));
        EXPECT_EQ(kept->vertex_count, c.vertices);
        EXPECT_EQ(kept->primitives, c.primitives);
        EXPECT_TRUE(kept->box.valid);
        // The oldest ring is transparent (i x step = 0).
        for (u32 k = 0; k < 9; ++k) {
            EXPECT_EQ(kept->At(k, 6), 0.0f);
        }
    }
    // With 64 points the newest drawn ring has taper 0; the one before
    // 0.2; a middle ring is seen.
    const u32 newest = 62 * 9;
    // The renderable still holds the last case, 64 points: 63 rings, numbered 0 to 62. The list
    // must therefore keep that case at its end.
    for (u32 k = 0; k < 9; ++k) {
        EXPECT_EQ(kept->At(newest + k, 6), 0.0f);
    }
    float middle = 0.0f;
    for (u32 k = 0; k < 9; ++k) {
        middle = std::max(middle, kept->At(30 * 9 + k, 6));
    }
    EXPECT_GT(middle, 0.1f);
    EXPECT_EQ(trail->GetTransform()->translation, (FcVector{}));
}

// A vertex is read as nine floats: position at 0 to 2, colour at 3 to 5, alpha at 6, u at 7 and v
// at 8. The colour is a base tint times 1 - damage, times 0.75 plus a share of up to 0.25 for
// facing up. At damage 0.5, red is 0.75 x 0.5 x 0.48 = 0.18 at the side and 0.24 on top.
TEST_F(SmokeTrail, RingShapeColourAndDamage)
{
    MoveTo({0, 0, 0});
    struct Case {
        float damage;
        float shade;
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}};
    std::vector<float> alphas;
    for (const Case& c : cases) {
        Damage(c.damage);
        MoveTo({0, 0, 0}); // resolves the channel; no emission
        Lay(10);
        SubmitNow();
        ASSERT_EQ(kept->vertex_count, 81u);
        // Ring 4, column 0: dir = 2 R0 (x = 2), column 2: dir = R1 (y = 1).
        const u32 ring = 4 * 9;
        EXPECT_NEAR(kept->At(ring + 0, 0), 2.0f, 1e-5f);
        // Lay puts point i at z = i, so ring 4 lies at z = 4.
        EXPECT_NEAR(kept->At(ring + 0, 2), 4.0f, 1e-5f);
        EXPECT_NEAR(kept->At(ring + 2, 1), 1.0f, 1e-5f);
        EXPECT_NEAR(kept->At(ring + 2, 3), (0.75f + 0.25f) * c.shade * 0.48f, 1e-5f);
        EXPECT_NEAR(kept->At(ring + 2, 4), (0.75f + 0.25f) * c.shade * 0.51f, 1e-5f);
        EXPECT_NEAR(kept->At(ring + 2, 5), (0.75f + 0.25f) * c.shade * 0.6f, 1e-5f);
        EXPECT_NEAR(kept->At(ring + 0, 3), 0.75f * c.shade * 0.48f, 1e-5f);
        // u runs in ninths; v is the point's.
        EXPECT_NEAR(kept->At(ring + 3, 7), 3.0f / 9.0f, 1e-6f);
        EXPECT_EQ(kept->At(ring + 3, 8), 0.5f);
        // Column 8 closes the ring over column 0.
        EXPECT_NEAR(kept->At(ring + 8, 0), kept->At(ring + 0, 0), 1e-4f);
        // The closing column repeats the position but is a vertex of its own, so that u can run on
        // around the ring instead of jumping back to 0.
        EXPECT_NEAR(kept->At(ring + 8, 1), kept->At(ring + 0, 1), 1e-4f);
        alphas.push_back(kept->At(ring + 2, 6));
    }
    // Damage darkens, never fades.
    EXPECT_GT(alphas[0], 0.0f);
    EXPECT_EQ(alphas[0], alphas[1]);
    EXPECT_EQ(alphas[0], alphas[2]);
}

TEST_F(SmokeTrail, APauseHidesTheRibbonAndTheNextFrameStartsItAfresh)
{
    MoveTo({0, 0, 0});
    for (int i = 1; i <= 5; ++i) {
        // Steps of 11 are just over the emission distance: five moves make five points, and the
        // first call at the origin makes none.
        MoveTo({0, 0, 11.0f * i});
    }
    ASSERT_EQ(trail->count, 5u);
    SubmitNow();
    EXPECT_EQ(list.submissions.size(), 1u);
    MoveTo({0, 0, 55.0f}, 200.0f, 0.0f);
    EXPECT_FALSE(trail->IsRunning());
    SubmitNow();
    EXPECT_TRUE(list.submissions.empty());
    // The points outlive the pause itself; it is the first running frame afterwards that drops
    // them. That frame emits nothing either, although the node stands 55 units from the origin.
    EXPECT_EQ(trail->count, 5u);
    MoveTo({0, 0, 55.0f}, 200.0f, 0.01f);
    EXPECT_EQ(trail->count, 0u);
    EXPECT_TRUE(trail->IsRunning());
}

TEST_F(SmokeTrail, HidingEmptiesAndTheFirstPointAfterShowingMeasuresFromTheOrigin)
{
    MoveTo({0, 0, 0});
    MoveTo({0, 0, 30});
    // 11 units past the point emitted at 30, so this is the second point.
    MoveTo({0, 0, 41});
    ASSERT_EQ(trail->count, 2u);
    trail->SetHidden(true);
    EXPECT_EQ(trail->count, 0u);
    EXPECT_EQ(trail->write_position, 0u);
    MoveTo({0, 0, 60});
    EXPECT_EQ(trail->count, 0u);
    SubmitNow();
    EXPECT_TRUE(list.submissions.empty());
    trail->SetHidden(false);
    MoveTo({0, 0, 60});
    ASSERT_EQ(trail->count, 1u);
    // A v of 3 means 60 units from the origin. Had the last emission at 41 survived the hiding,
    // the distance would be 19 and v 0.95.
    EXPECT_NEAR(trail->points[0].v, 0.05f * 60.0f, 1e-5f);
}

TEST_F(SmokeTrail, OutOfViewNothingIsSubmitted)
{
    MoveTo({0, 0, 0});
    Lay(10);
    // The eye stays where it was but now looks towards -z, away from the trail at z 0 to 9. The
    // trail is running and has its ten points, so the view alone decides.
    ASSERT_TRUE(FsCameraFrame::LookAt(list.camera, {0, 1, 0}, {0, 5, -60}, {0, 5, -120}, 1.2f));
    SubmitNow();
    EXPECT_TRUE(list.submissions.empty());
}

TEST(SmokeTrailIndices, NoDrawnTriangleNamesAVertexPastThoseHandedOver)
{
    const u16* indices = qcTrailItem::GetIndexList();
    for (u32 count = 2; count <= qcTrailItem::kPoints; ++count) {
        // With 3 points, 54 indices are drawn and 18 vertices handed over, so the highest index
        // allowed is 17.
        const u32 used = (count - 2) * 18 * 3;
        const u32 handed = (count - 1) * 9;
        const u16* end = indices + used;
        // Two points draw nothing, and max_element over an empty range would return its end, an
        // index that is not drawn.
        const u16 highest = used > 0 ? *std::max_element(indices, end) : 0;
        EXPECT_LT(highest, handed) << "count " << count;
    }
    // Every segment joins its own two rings.
    for (u32 s = 0; s < qcTrailItem::kPoints; ++s) {
        // Segment s may name vertices 9s to 9s + 17, which are rings s and s + 1. The last segment
        // thus reaches one ring past kPoints, and the vertex capacity has to include that ring.
        for (u32 j = 0; j < 54; ++j) {
            const u16 i = indices[s * 54 + j];
            EXPECT_GE(i, 9 * s);
            EXPECT_LT(i, 9 * s + 18);
        }
    }
}

TEST(SmokeTrailCopy, ACopyHasItsOwnRenderableAndAnEmptyTrail)
{
    tsKeepingScope scope;
    qcTrailItem* a = qcTrailItem::Create();
    a->lifetime = 7.0f;
    a->radius_channel = FcChannel{0.5f, 99u};
    // Setting the count is enough to show that the copy does not take over the points'
    // bookkeeping, while the settings above are copied.
    a->count = 3;
    auto* b = static_cast<qcTrailItem*>(a->Clone());
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(scope.device.made.size(), 2u);
    EXPECT_EQ(b->GetRenderable(), scope.device.made[1]);
    // 3456 indices are 64 segments of 54, and 585 vertices are 65 rings of 9.
    EXPECT_EQ(scope.device.made[1]->indices.size(), 3456u);
    EXPECT_EQ(scope.device.made[1]->vertex_capacity, 585u);
    EXPECT_EQ(b->lifetime, 7.0f);
    EXPECT_EQ(b->radius_channel, (FcChannel{0.5f, 99u}));
    EXPECT_EQ(b->damage_channel.crc, CrcOfName("damage"));
    EXPECT_EQ(b->count, 0u);
    a->Destroy();
    b->Destroy();
}

} // namespace
