#include "blades/qcBladeProxy.h"
#include "core/text/CrcOfName.h"
#include "graphics/particles/FcEmitter.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/effects/qcWaterTrail.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

namespace {

// A spray over a blade on a client track (no content: its scene starts
// empty), and a scene of a spray model on a child node and one emitter
// tagged with each spray CRC given.
class WaterTrail : public ::testing::Test {
protected:
    void SetUp() override
    {
        track = qcClientTrack::Create();
        track->p_scene = FcSceneNode::Create();
        blade = qcBladeProxy::Create();
        blade->p_track = track;
        blade->p_avatar = FcSceneNode::Create();
        trail = qcWaterTrail::Create();
        trail->proxy = blade;
    }
    void TearDown() override
    {
        trail->Destroy();
        blade->Destroy();  // and its avatar
        track->Destroy();
    }

    // A root with a model node at base and an emitter item whose control
    // tag is given; the emitter item is returned through out.
    FiSceneNode* ModelScene(const FcVector& base, FcModelItem** model = nullptr)
    {
        FcSceneNode* root = FcSceneNode::Create();
        FcSceneNode* node = FcSceneNode::Create();
        FcModelItem* item = FcModelItem::Create();
        node->transform.translation = base;
        FiSceneNode::AddItem(node, item);
        FiSceneNode::AddChild(root, node);
        if (model != nullptr) {
            *model = item;
        }
        return root;
    }

    void Spray(float speed, bool water, float dt = 0.02f)
    {
        blade->display_state.velocity = {0.0f, 0.0f, speed};
        trail->UpdateSpray({10.0f, 2.0f, -4.0f}, dt, water);
    }

    qcClientTrack* track = nullptr;
    qcBladeProxy* blade = nullptr;
    qcWaterTrail* trail = nullptr;
};

} // namespace

// The model is opaque and at its base at rest, clear from about 88.9 and
// 3 behind from 150; the scene sits 1 above the water, turned to the
// blade's heading about the vertical only.
TEST_F(WaterTrail, ModelThinsAndSlidesBackWithSpeed)
{
    FcModelItem* model = nullptr;
    trail->TakeScene(ModelScene({0.5f, 0.0f, 2.0f}, &model));
    ASSERT_EQ(trail->model_item, model);
    struct Case {
        float speed;
        float opacity;
        float z;
    } cases[] = {
        {0.0f, 1.0f, 2.0f},    {40.0f, 0.55f, 1.2f},  {1.0f / 0.01125f, 0.0f, 2.0f - 0.02f / 0.01125f},
        {150.0f, 0.0f, -1.0f}, {400.0f, 0.0f, -1.0f},
    };
    FcMatrix3x3& heading = blade->p_avatar->transform.rotation;
    heading.m20 = 0.6f, heading.m21 = 0.0f, heading.m22 = 0.8f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Spray(c.speed, true);
        EXPECT_NEAR(model->opacity, c.opacity, 1e-4f);
        EXPECT_NEAR(trail->model_node->transform.translation.z, c.z, 1e-3f);
        EXPECT_FLOAT_EQ(trail->model_node->transform.translation.x, 0.5f);
        EXPECT_FLOAT_EQ(trail->model_node->transform.scaling.x, 1.0f);
    }
    const FcTransform& placed = trail->scene->transform;
    EXPECT_FLOAT_EQ(placed.translation.x, 10.0f);
    EXPECT_FLOAT_EQ(placed.translation.y, 3.0f);
    EXPECT_FLOAT_EQ(placed.translation.z, -4.0f);
    const float rows[9] = {0.8f, 0.0f, -0.6f, 0.0f, 1.0f, 0.0f, 0.6f, 0.0f, 0.8f};
    const float got[9] = {placed.rotation.m00, placed.rotation.m01, placed.rotation.m02,
                          placed.rotation.m10, placed.rotation.m11, placed.rotation.m12,
                          placed.rotation.m20, placed.rotation.m21, placed.rotation.m22};
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(got[i], rows[i]) << i;
    }
    EXPECT_EQ(trail->scene->p_parent, track->p_scene);
}

// Only the four spray tags emit, only while spraying and only strictly
// above 150; the emission frame is all zeros.
TEST_F(WaterTrail, EmittersSprayOnlyAboveTheThreshold)
{
    struct Case {
        u32 crc;
        float speed;
        bool water;
        bool active;
    } cases[] = {
        {0x1D936782u, 151.0f, true, true},   {0x9F771898u, 151.0f, true, true},
        {0xA419CD15u, 300.0f, true, true},   {0xE992A1D0u, 300.0f, true, true},
        {0x1D936782u, 150.0f, true, false},  {0x1D936782u, 300.0f, false, false},
        {0x12345678u, 300.0f, true, false},  {qcBladeProxy::kDustCrc, 300.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crc);
        Spray(c.speed, c.water);
        EXPECT_EQ(trail->IsActive(c.crc, nullptr), c.active);
    }
    const FcMatrix3x3* frame = trail->GetEmissionFrame(0x1D936782u);
    for (float v : {frame->m00, frame->m01, frame->m02, frame->m10, frame->m11, frame->m12, frame->m20, frame->m21,
                    frame->m22}) {
        EXPECT_EQ(v, 0.0f);
    }
    EXPECT_EQ(trail->GetLocalOffset(0)->x, 0.0f);
    EXPECT_EQ(trail->GetWorldOffset(0)->y, 0.0f);
}

// Leaving the water hides the model at once and keeps the scene linked for
// 5 s; a spraying update while lingering keeps it linked; the first dry
// update after construction does nothing on the unlinked scene.
TEST_F(WaterTrail, LingersFiveSecondsAfterTheWater)
{
    trail->TakeScene(ModelScene({}));
    Spray(0.0f, false);
    EXPECT_EQ(trail->scene->p_parent, nullptr);

    Spray(200.0f, true);
    ASSERT_EQ(trail->scene->p_parent, track->p_scene);
    struct Step {
        float dt;
        bool water;
        bool linked;
        float scale;
    } steps[] = {
        {1.0f, false, true, 0.0f}, {3.0f, false, true, 0.0f}, {0.02f, true, true, 1.0f},
        {4.9f, false, true, 0.0f}, {0.2f, false, false, 0.0f},
    };
    for (const Step& s : steps) {
        Spray(200.0f, s.water, s.dt);
        EXPECT_EQ(trail->scene->p_parent != nullptr, s.linked);
        EXPECT_EQ(trail->model_node->transform.scaling.y, s.scale);
    }
}

// The last model item found depth first is the one driven; emitters of the
// scene get the spray as their controller.
TEST_F(WaterTrail, TheLastModelFoundIsDrivenAndEmittersAreBound)
{
    FcModelItem* first = nullptr;
    FiSceneNode* root = ModelScene({0.0f, 0.0f, 1.0f}, &first);
    FcSceneNode* second = FcSceneNode::Create();
    FcModelItem* last = FcModelItem::Create();
    second->transform.translation = {0.0f, 0.0f, 7.0f};
    FiSceneNode::AddItem(second, last);
    FiSceneNode::AddChild(root->p_first_child, second);
    FcControlledParticleEmitterItem* emitter = FcControlledParticleEmitterItem::Create();
    emitter->control_tag = "spray_test";
    FiSceneNode::AddItem(root, emitter);
    trail->TakeScene(root);
    EXPECT_EQ(trail->model_item, last);
    EXPECT_EQ(trail->model_node, second);
    EXPECT_FLOAT_EQ(trail->model_base_position.z, 7.0f);
    EXPECT_EQ(emitter->GetController(), static_cast<FiEmitterController*>(trail));
    EXPECT_EQ(emitter->GetControlCrc(), CrcOfName("spray_test"));
    EXPECT_FLOAT_EQ(first->opacity, 1.0f);
}

// Without a scene file the spray links and unlinks an empty node.
TEST_F(WaterTrail, WithoutContentAnEmptyNodeComesAndGoes)
{
    ASSERT_NE(trail->scene, nullptr);
    EXPECT_EQ(trail->scene->p_first_child, nullptr);
    EXPECT_EQ(trail->model_node, nullptr);
    Spray(200.0f, true);
    EXPECT_EQ(trail->scene->p_parent, track->p_scene);
    trail->Stop();
    EXPECT_EQ(trail->scene->p_parent, nullptr);
}

// A copy would share the scene: refused.
TEST_F(WaterTrail, ClonesAreRefused)
{
    EXPECT_EQ(trail->Clone(), nullptr);
}
