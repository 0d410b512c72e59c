// The spray over water as tables: its model's fade and slide with speed,
// which emitters spray and when, its heading, and the linger after the
// blade leaves the water.
#include "core/text/CrcOfName.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "tests/track/TrackTestSupport.h"
#include "track/effects/qcWaterTrail.h"

#include <gtest/gtest.h>

namespace {

// Tells whether the spray's scene hangs under some parent node. This is the sign of a visible or
// lingering spray, as stopping unlinks the scene but keeps it.
bool Linked(const qcWaterTrail* spray)
{
    return spray->scene != nullptr && spray->scene->p_parent != nullptr;
}

// A spray bound to a blade on a track with a scene; its own scene holds a
// spray model one node down at (0, 0, 2) and one emitter with a spray tag.
class WaterSpray : public ::testing::Test {
protected:
    // The blade gets its track and avatar before the spray is used: updates hang the scene under
    // the track's root and turn it by the avatar's rotation.
    void SetUp() override
    {
        track = qcClientTrack::Create();
        track->p_scene = FcSceneNode::Create();
        blade = BladeAt({0, 5, 0});
        blade->p_avatar = FcVelocityNode::Create();
        blade->p_track = track;
        spray = qcWaterTrail::Create();
        ASSERT_NE(spray, nullptr);
        // The spray reads speed, heading and track through this pointer.
        spray->proxy = blade;
        FcSceneNode* root = FcSceneNode::Create();
        FcSceneNode* modelNode = FcSceneNode::Create();
        // The slide is measured from this base, so z starts at 2 in the tables below.
        modelNode->transform.translation = FcVector{0, 0, 2};
        model = FcModelItem::Create();
        FiSceneNode::AddItem(modelNode, model);
        FiSceneNode::AddChild(root, modelNode);
        emitter = FcControlledParticleEmitterItem::Create();
        // The tag's CRC is not among the four that spray, which the emitter test uses as a
        // negative case.
        emitter->control_tag = "spray";
        FiSceneNode::AddItem(root, emitter);
        // Taking the scene finds the model to drive and makes the spray the controller of the
        // emitter.
        spray->TakeScene(root);
    }
    void TearDown() override
    {
        // The spray goes first, while the blade and track it refers to still exist.
        spray->Destroy();
        blade->Destroy();
        track->Destroy();
    }
    // Sets the velocity unscaled, so the thresholds here are plain velocities, without the 2.25
    // used for the visor.
    void Speed(float s) { blade->display_state.velocity = FcVector{0, 0, s}; }

    qcClientTrack* track = nullptr;
    qcBladeProxy* blade = nullptr;
    qcWaterTrail* spray = nullptr;
    FcModelItem* model = nullptr;
    FcControlledParticleEmitterItem* emitter = nullptr;
};

TEST_F(WaterSpray, TheModelFadesAndSlidesBackWithSpeed)
{
    struct Case {
        float speed, opacity, z;
    };
    // Opacity is 1 - 0.01125 x speed, not below 0: 40 gives 0.55 and about 88.9 reaches 0. The
    // slide is 0.02 x speed, at most 3: 40 gives 2 - 0.8 = 1.2, 100 gives 0, and from 150 on it
    // stays at -1.
    const Case cases[] = {
        {0.0f, 1.0f, 2.0f},
        {40.0f, 1.0f - 40.0f * 0.01125f, 2.0f - 0.8f},
        {1.0f / 0.01125f, 0.0f, 2.0f - 0.02f / 0.01125f},
        {100.0f, 0.0f, 0.0f},
        {150.0f, 0.0f, -1.0f},
        {400.0f, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Speed(c.speed);
        spray->UpdateSpray({3, 4, 5}, 0.1f, true);
        EXPECT_NEAR(model->opacity, c.opacity, 1e-5f);
        // Each case expects a slide from the base and not from the last position, so repeated
        // updates must not add up.
        EXPECT_NEAR(spray->model_node->transform.translation.z, c.z, 1e-5f);
        EXPECT_EQ(spray->model_node->transform.scaling, (FcVector{1, 1, 1}));
        // The scene follows the point passed in, raised by 1: y goes from 4 to 5, while x and z
        // are kept.
        EXPECT_EQ(spray->scene->transform.translation, (FcVector{3, 5, 5}));
        EXPECT_EQ(spray->scene->p_parent, track->p_scene);
    }
}

TEST_F(WaterSpray, OnlyTheFourSprayTagsEmitAndOnlyAboveOneHundredFifty)
{
    struct Case {
        float speed;
        bool spraying;
        u32 crc;
        bool active;
    };
    // The threshold is strict, so 151 emits and 150 does not. The last case is fast and has a
    // valid tag but is out of the water.
    const Case cases[] = {
        {151.0f, true, 0x1D936782u, true},  {151.0f, true, 0x9F771898u, true},
        {151.0f, true, 0xA419CD15u, true},  {151.0f, true, 0xE992A1D0u, true},
        {150.0f, true, 0x1D936782u, false}, {151.0f, true, CrcOfName("spray"), false},
        {500.0f, false, 0xE992A1D0u, false},
    };
    for (const Case& c : cases) {
        Speed(c.speed);
        // Every case first sprays, so the dry one tests a spray that has just stopped and not one
        // that never started.
        spray->UpdateSpray({}, 0.1f, true);
        if (!c.spraying) {
            spray->UpdateSpray({}, 0.1f, false);
        }
        // The answer depends on the CRC passed in and the spray's state, so one emitter serves for
        // every tag.
        EXPECT_EQ(spray->IsActive(c.crc, emitter), c.active) << c.speed << " " << std::hex << c.crc;
    }
    // Spray starts with no velocity of its own from the direction cone.
    const FcMatrix3x3& frame = *spray->GetEmissionFrame(0);
    const float all[9] = {frame.m00, frame.m01, frame.m02, frame.m10, frame.m11,
                          frame.m12, frame.m20, frame.m21, frame.m22};
    for (float e : all) {
        EXPECT_EQ(e, 0.0f);
    }
    // Set by TakeScene in SetUp and still in place after the updates.
    EXPECT_EQ(emitter->GetController(), spray);
}

TEST_F(WaterSpray, TurnsWithTheHeadingAboutTheVerticalOnly)
{
    blade->p_avatar->transform.rotation.SetRotationY(0.5f);
    // Row 2 is the forward axis, and the expected matrix is built from its x and z alone.
    const FcVector f = blade->p_avatar->transform.rotation.Row(2);
    spray->UpdateSpray({}, 0.1f, true);
    const FcMatrix3x3& r = spray->scene->transform.rotation;
    // The right row is (f.z, 0, -f.x), at right angles to forward, and up stays exactly (0, 1, 0),
    // so the spray cannot tilt.
    const float expected[9] = {f.z, 0, -f.x, 0, 1, 0, f.x, 0, f.z};
    const float got[9] = {r.m00, r.m01, r.m02, r.m10, r.m11, r.m12, r.m20, r.m21, r.m22};
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(got[i], expected[i]) << i;
    }
}

TEST_F(WaterSpray, OutOfTheWaterTheModelHidesAndTheSceneUnlinksAfterFiveSeconds)
{
    // First update after construction out of the water: stops at once,
    // which does nothing on an unlinked scene.
    spray->UpdateSpray({}, 0.1f, false);
    EXPECT_FALSE(Linked(spray));

    Speed(200.0f);
    // Links the scene and ends the stopped state, so the linger below counts from zero.
    spray->UpdateSpray({}, 0.1f, true);
    ASSERT_TRUE(Linked(spray));
    struct Step {
        float dt;
        bool linked;
    };
    // The dry time adds up to 2, 4, 5 and 5.01 seconds. At exactly 5 the scene is still linked, as
    // only more than 5 unlinks it.
    const Step steps[] = {{2.0f, true}, {2.0f, true}, {1.0f, true}, {0.01f, false}};
    for (const Step& s : steps) {
        spray->UpdateSpray({}, s.dt, false);
        // A scale of zero hides the model from the first dry update on, while the linked scene
        // lets drops already emitted live out.
        EXPECT_EQ(spray->model_node->transform.scaling, (FcVector{0, 0, 0}));
        EXPECT_EQ(Linked(spray), s.linked) << spray->time_since_stopped;
    }
    // Back in the water while lingering: spraying again without relinking.
    spray->UpdateSpray({}, 0.1f, true);
    // Three seconds is under the limit, so the scene is still linked when the spraying resumes.
    spray->UpdateSpray({}, 3.0f, false);
    spray->UpdateSpray({}, 0.1f, true);
    EXPECT_EQ(track->p_scene->p_first_child, spray->scene);
    // With no sibling the scene hangs there once. Adding it a second time would damage the child
    // list.
    EXPECT_EQ(spray->scene->p_next_sibling, nullptr);
}

TEST_F(WaterSpray, TheLastModelItemOfTheWalkIsDriven)
{
    FcSceneNode* root = FcSceneNode::Create();
    FcSceneNode* first = FcSceneNode::Create();
    FcSceneNode* second = FcSceneNode::Create();
    FcModelItem* a = FcModelItem::Create();
    FcModelItem* b = FcModelItem::Create();
    FiSceneNode::AddItem(first, a);
    FiSceneNode::AddItem(second, b);
    // Children are put first: the walk meets second, then first.
    FiSceneNode::AddChild(root, first);
    FiSceneNode::AddChild(root, second);
    spray->TakeScene(root);
    // Each model found replaces the one before, so a, which is met last, wins.
    EXPECT_EQ(spray->model_item, a);

    // A null scene is replaced by an empty node, and the model of the old scene is let go so that
    // no update touches it.
    spray->TakeScene(nullptr);
    ASSERT_NE(spray->scene, nullptr);
    EXPECT_EQ(spray->model_item, nullptr);
    // Linking and lingering must work without a model, so the update has to check for one before
    // driving it.
    spray->UpdateSpray({}, 0.1f, true);
    EXPECT_TRUE(Linked(spray));
    // A single step of 6 seconds passes the limit of 5 at once.
    spray->UpdateSpray({}, 6.0f, false);
    EXPECT_FALSE(Linked(spray));
    EXPECT_EQ(spray->Clone(), nullptr);
}

} // namespace
