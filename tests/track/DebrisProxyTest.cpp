/*
 * Follows pooled debris pieces through launch, flight, contact and reuse, against positions and
 * velocities worked out by hand. A pool is created first, then a piece is acquired by kind,
 * launched under a parent scene and stepped with UpdateAll until it rests or its lifetime ends.
 * Acquire hands out a piece only if it has an avatar, so the fixture supplies empty ones, while
 * the last test does without and expects null.
 */
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "tests/track/TrackTestSupport.h"
#include "track/effects/qcDebrisProxy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Piece = qcDebrisProxy;

// A pool without a client track whose pieces get an empty scene each (no
// content is mounted), and a parent standing for the track's scene.
class DebrisProxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        Piece::CreatePool(nullptr);
        for (u32 i = 0; i < Piece::kPoolSize; ++i) {
            // Acquire passes over a piece whose avatar is null, so without this line Throw would
            // get nothing to launch.
            Piece::GetPoolEntry(i)->p_avatar = FcSceneNode::Create();
        }
        scene = FcSceneNode::Create();
    }
    void TearDown() override
    {
        // Tests may end with pieces still linked under the scene, so the pool goes first, while
        // that parent still exists.
        Piece::DestroyPool();
        scene->Destroy();
    }

    // Launches one piece of a kind straight from a still blade at p.
    Piece* Throw(u32 kind, const FcVector& p = {})
    {
        Piece* piece = Piece::Acquire(kind);
        const float r[4] = {0.5f, 0.0f, 0.0f, 0.0f};  // launch speed x 1.0
        piece->Launch(p, FcQuaternion{}, FcVector{}, r, scene);
        return piece;
    }

    FcSceneNode* scene = nullptr;
};

void ExpectVector(const FcVector& v, const FcVector& want)
{
    EXPECT_NEAR(v.x, want.x, 1e-4f);
    EXPECT_NEAR(v.y, want.y, 1e-4f);
    EXPECT_NEAR(v.z, want.z, 1e-4f);
}

} // namespace

TEST_F(DebrisProxy, EachKindLeavesFromItsSideOfTheBlade)
{
    // A quarter turn takes the cosine and sine of half its angle, 45 degrees; both are the square
    // root of 0.5, about 0.7071.
    const float h = std::sqrt(0.5f);
    struct Case {
        u32 kind;
        FcQuaternion q;
        FcVector offset, velocity;
    } cases[] = {
        {0, {}, {0, 0, 1.5f}, {0, 20, 0}},
        {1, {}, {-2, 0, 0.5f}, {-20, 20, 0.5f}},
        {2, {}, {2, 0, 0.5f}, {20, 20, 0.5f}},
        {3, {}, {0, 0, -1.5f}, {0, 15, -1}},
        // A blade turned a quarter about y: +z of the blade is +x of the track.
        {0, {h, 0, h, 0}, {1.5f, 0, 0}, {0, 20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Piece* piece = Piece::Acquire(c.kind);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->kind, c.kind);
        const float r[4] = {0.5f, 0.0f, 0.0f, 0.0f};
        const FcVector at{10, 0, 0};
        // The blade moves at 1 along x and the piece must inherit that: kind 1 leaves with -20 + 1
        // = -19 along x.
        piece->Launch(at, c.q, FcVector{1, 0, 0}, r, scene);
        ExpectVector(piece->position, at + c.offset);
        ExpectVector(piece->velocity, FcVector{1, 0, 0} + (c.kind == 0 && c.q.w != 1.0f ? FcVector{0, 20, 0} : c.velocity));
        EXPECT_FALSE(piece->resting);
        EXPECT_EQ(piece->lifetime, 2.0f);
        EXPECT_TRUE(piece->IsLinked());
        // Spin 0.4 pi to 0.8 pi about the blade's own x.
        EXPECT_NEAR(piece->angular_velocity.Length(), 0.4f * 3.14159265f, 1e-4f);
        piece->Detach();
    }
}

TEST_F(DebrisProxy, StraightUpPeaksThenDetachesAtTwoSeconds)
{
    Piece* piece = Throw(0, FcVector{0, 100, 0});
    const float dt = 1.0f / 60.0f;
    float highest = -1e9f, peakTime = 0.0f, time = 0.0f;
    // The 5 second limit ends the loop if the piece never detaches, so the time checks below fail
    // instead of the test hanging.
    while (piece->IsLinked() && time < 5.0f) {
        Piece::UpdateAll(dt);
        time += dt;
        if (piece->position.y > highest) {
            highest = piece->position.y;
            peakTime = time;
        }
    }
    EXPECT_NEAR(peakTime, 20.0f / 30.8f, 2.0f * dt);  // about 0.65 s
    EXPECT_GE(time, 2.0f);
    EXPECT_LE(time, 2.0f + 2.0f * dt);
}

TEST(DebrisContacts, BouncesKeepPartOfTheTangentialSpeed)
{
    Piece* piece = Piece::Create();
    struct Case {
        const char* name;
        FcVector velocity, normal;
        float keptFraction;  // of the tangential speed
        bool rests;
    } cases[] = {
        {"landing at 10 on a floor", {6, -8, 0}, {0, 1, 0}, 0.425f, true},
        {"landing at 30 on a floor", {24, -18, 0}, {0, 1, 0}, 0.85f, false},
        {"sliding into a wall", {-3, 0, 4}, {1, 0, 0}, 5.0f * 0.05f * 0.85f, false},
        {"moving away from the floor", {3, 4, 0}, {0, 1, 0}, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        piece->resting = false;
        piece->velocity = c.velocity;
        piece->SetPosition(FcVector{0, 0.5f, 0});
        const FcVector tangential = c.velocity - c.normal * c.velocity.Dot(c.normal);
        const float vn = c.velocity.Dot(c.normal);
        Piece::sContact contact{piece, nullptr, FcVector{0, 0, 0}, c.normal};
        Piece::RespondToContacts(&contact, 1);
        const FcVector want = vn < 0 ? tangential * c.keptFraction : c.velocity;
        ExpectVector(piece->velocity, want);
        EXPECT_EQ(piece->resting, c.rests);
    }
    piece->Destroy();
}

TEST_F(DebrisProxy, FallsOntoTheFloorAndRestsThere)
{
    FlatTrack track;
    Piece* piece = Throw(0, FcVector{0, 5, 0});
    piece->segment = track.segment;
    // Launched upwards at 20 from height 5 against a gravity of 30.8, the piece is back at height
    // 0 after about 1.51 s, or 91 steps. A hundred steps take 1.67 s, which leaves room to settle
    // and stays below the 2 second lifetime that would detach it.
    for (int i = 0; i < 100 && !piece->resting; ++i) {
        Piece::UpdateAll(1.0f / 60.0f);
    }
    EXPECT_TRUE(piece->resting);
    EXPECT_GT(piece->position.y, 0.0f);
    EXPECT_LT(piece->position.y, 1.0f);
    const FcVector rest = piece->position;
    Piece::UpdateAll(1.0f / 60.0f);
    EXPECT_EQ(piece->position, rest);
}

TEST_F(DebrisProxy, WithNoneFreeTheLastLaunchedIsTaken)
{
    Piece* first = Throw(2);
    Piece::UpdateAll(0.1f);
    Piece* second = Throw(2);
    Piece::UpdateAll(0.1f);
    Piece* third = Throw(2);
    Piece::UpdateAll(0.1f);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_EQ(Piece::Acquire(2), third);
    EXPECT_FALSE(third->IsLinked());
    EXPECT_TRUE(first->IsLinked());

    // Pieces without a scene are never handed out nor moved.
    for (u32 i = 0; i < Piece::kPoolSize; ++i) {
        Piece* p = Piece::GetPoolEntry(i);
        if (p->kind == 1) {
            p->Detach();
            // Detached first, so the scene keeps no link to a destroyed avatar; the pointer is
            // then cleared so that the pool can't reach it either.
            p->p_avatar->Destroy();
            p->p_avatar = nullptr;
        }
    }
    EXPECT_EQ(Piece::Acquire(1), nullptr);
    Piece::DetachAll();
    EXPECT_EQ(scene->p_first_child, nullptr);
}

// IsActive does more than answer: for the flakes it also writes the emission rate into the item's
// emitter settings, and so needs an item. The rates fit 20 + 130 x (a / 150) squared, with a
// capped at 150; 30.8 gives 20 + 130 x 0.0422 = 25.48.
TEST_F(DebrisProxy, FlakesThickenWithAcceleration)
{
    Piece* piece = Throw(0);
    FcControlledParticleEmitterItem* item = FcControlledParticleEmitterItem::Create();
    item->p_emitter = FcEmitter::Create();
    item->p_emitter->p_settings = FsEmitterSettings::Create();
    FiSceneNode::AddItem(piece->p_avatar, item);
    struct Case {
        float acceleration, rate;
    } cases[] = {{0.0f, 20.0f}, {30.8f, 25.48f}, {150.0f, 150.0f}, {1000.0f, 150.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acceleration);
        piece->acceleration = c.acceleration;
        EXPECT_TRUE(piece->IsActive(Piece::kFlakesCrc, item));
        EXPECT_NEAR(item->p_emitter->p_settings->emission_rate, c.rate, 0.01f);
    }
    EXPECT_FALSE(piece->IsActive(Piece::kFlakesCrc, nullptr));
    EXPECT_TRUE(piece->IsActive(Piece::kSmokeCrc, nullptr));
    EXPECT_TRUE(piece->IsActive(Piece::kFireCrc, nullptr));
    EXPECT_FALSE(piece->IsActive(0x1234u, nullptr));

    // A paused frame, then the whole velocity counts as this step's change.
    Piece::UpdateAll(0.0f);
    EXPECT_EQ(piece->acceleration, 0.0f);
    const FcVector before = piece->position;
    Piece::UpdateAll(0.0f);
    EXPECT_EQ(piece->position, before);
    // The velocity is then about 20 - 3.08 = 16.9, so the result is near 169 rather than the 30.8
    // of gravity alone.
    Piece::UpdateAll(0.1f);
    EXPECT_NEAR(piece->acceleration, piece->velocity.ApproxLength() / 0.1f, 1.0f);
}

TEST(DebrisPool, WithoutContentNoPieceIsHandedOut)
{
    Piece::CreatePool(nullptr);
    for (u32 kind = 0; kind < Piece::kKinds; ++kind) {
        EXPECT_EQ(Piece::Acquire(kind), nullptr);
    }
    Piece::UpdateAll(0.1f);
    EXPECT_EQ(Piece::GetPoolEntry(5)->kind, 1u);
    EXPECT_EQ(Piece::GetPoolEntry(0)->Clone(), nullptr);
    Piece::DestroyPool();
}
