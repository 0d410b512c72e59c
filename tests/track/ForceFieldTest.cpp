// The contact flash: its fade and growth over 0.3 s, its placement and
// turn, what an idle flash ignores, and the emitters it drives.
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/effects/qcForceField.h"

#include <gtest/gtest.h>

namespace {

// A flash over a scene of one model item and one controlled emitter, and a
// track scene to hang it under.
class ForceField : public ::testing::Test {
protected:
    // Builds the scene by hand and gives it to the flash through AdoptScene, which must come after
    // both items are added, since it picks up the model and makes the flash the emitter's
    // controller.
    void SetUp() override
    {
        track_scene = FcSceneNode::Create();
        flash = qcForceField::Create();
        ASSERT_NE(flash, nullptr);
        FcSceneNode* scene = FcSceneNode::Create();
        model = FcModelItem::Create();
        emitter_item = FcControlledParticleEmitterItem::Create();
        emitter_item->control_tag = "field";
        emitter_item->p_emitter = FcEmitter::Create();
        FsEmitterSettings* settings = FsEmitterSettings::Create();
        // At 100 a second a step of 0.1 s is enough to emit, and with an age limit of 5 s no
        // particle dies of age within a test.
        settings->emission_rate = 100.0f;
        settings->age_limit = 5.0f;
        emitter_item->p_emitter->Start("", settings, FcTransform{});
        FiSceneNode::AddItem(scene, emitter_item);
        FiSceneNode::AddItem(scene, model);
        flash->AdoptScene(scene);
    }
    void TearDown() override
    {
        // The flash goes first, since a test may leave it running with its node still linked under
        // track_scene.
        flash->Destroy();
        track_scene->Destroy();
    }

    FcSceneNode* track_scene = nullptr;
    qcForceField* flash = nullptr;
    FcModelItem* model = nullptr;
    FcControlledParticleEmitterItem* emitter_item = nullptr;
};

TEST_F(ForceField, FadesAndGrowsThenStopsOnTheThirdStep)
{
    flash->Trigger({1, 2, 3}, {0, 0, 1}, track_scene);
    ASSERT_TRUE(flash->IsRunning());
    EXPECT_EQ(flash->node->p_parent, track_scene);
    struct Step {
        float opacity, scale;
        bool running;
    };
    // Steps of 0.125 s put the flash at 0.125, 0.25 and 0.375 s. Opacity is 0 at first, then 0.3 *
    // (1 - 0.05 / 0.225) = 0.2333, where 0.05 is 0.25 less 0.2, then 0.0667. Scale grows by a
    // sixth each step. Only the third step lies past 0.3 s, so the flash stops there.
    const Step steps[] = {
        {0.0f, 0.8f, true},
        {0.3f * (1.0f - 0.05f / 0.225f), 0.96666667f, true},
        {0.3f * (1.0f - 0.175f / 0.225f), 1.1333333f, false},
    };
    for (const Step& s : steps) {
        flash->Update(0.125f);
        EXPECT_NEAR(model->opacity, s.opacity, 1e-5f);
        EXPECT_NEAR(flash->node->transform.scaling.x, s.scale, 1e-5f);
        EXPECT_NEAR(flash->node->transform.scaling.y, s.scale, 1e-5f);
        EXPECT_NEAR(flash->node->transform.scaling.z, s.scale, 1e-5f);
        EXPECT_EQ(flash->IsRunning(), s.running);
    }
    // The step that stops the flash still writes opacity and scale, so the model is left at its
    // last value and not at 0.
    EXPECT_NEAR(model->opacity, 0.0667f, 1e-4f);
    EXPECT_FLOAT_EQ(flash->elapsed, 0.375f);
    EXPECT_EQ(track_scene->p_first_child, nullptr);
}

TEST_F(ForceField, TriggerPlacesAndTurnsTheNodeWithoutNormalising)
{
    struct Case {
        FcVector d;
        float rows[9];
    };
    // Row 2 is d itself, row 0 is up x d = (z, 0, -x) and row 1 is d x row 0 = (-xy, x² + z²,
    // -yz). For (1, 2, 3) that gives (3, 0, -1) and (-2, 10, -6). Lengths carry over, so (2, 0, 0)
    // yields a 4, and a d straight up leaves the first two rows zero.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{2, 0, 0}, {0, 0, -2, 0, 4, 0, 2, 0, 0}},
        {{0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {{1, 2, 3}, {3, 0, -1, -2, 10, -6, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        flash->Trigger({4, 5, 6}, c.d, track_scene);
        const FcMatrix3x3& r = flash->node->transform.rotation;
        const float got[9] = {r.m00, r.m01, r.m02, r.m10, r.m11, r.m12, r.m20, r.m21, r.m22};
        for (int i = 0; i < 9; ++i) {
            EXPECT_FLOAT_EQ(got[i], c.rows[i]) << "element " << i;
        }
        EXPECT_EQ(flash->node->transform.translation, (FcVector{4, 5, 6}));
        // The node has zero size until the first Update sets a scale, so a fresh flash shows
        // nothing yet.
        EXPECT_EQ(flash->node->transform.scaling, (FcVector{0, 0, 0}));
        EXPECT_FLOAT_EQ(flash->elapsed, 0.0f);
    }
    // Retriggered under the same parent: linked once, not twice.
    EXPECT_EQ(track_scene->p_first_child, flash->node);
    EXPECT_EQ(flash->node->p_next_sibling, nullptr);
}

TEST_F(ForceField, AnIdleFlashIgnoresUpdateAndStop)
{
    flash->Update(0.1f);
    flash->Stop();
    EXPECT_FLOAT_EQ(flash->elapsed, 0.0f);
    EXPECT_FALSE(flash->IsRunning());
    // The model keeps the opacity it was created with; an Update without a Trigger must not start
    // the fade.
    EXPECT_FLOAT_EQ(model->opacity, 1.0f);
}

TEST_F(ForceField, EmitsWhileLinkedAndLeavesNoParticleAfterStop)
{
    EXPECT_EQ(emitter_item->GetController(), flash);
    flash->Trigger({0, 0, 0}, {0, 0, 1}, track_scene);
    // The emitter runs only because Trigger linked the flash's node under this scene; the scene's
    // Update reaches it from there.
    track_scene->Update({nullptr, 0.1f});
    flash->Update(0.1f);
    EXPECT_GT(emitter_item->GetEmitter()->live_count, 0u);
    flash->Stop();
    EXPECT_EQ(emitter_item->GetEmitter()->live_count, 0u);
    EXPECT_FALSE(flash->IsRunning());
    // An idle flash still answers its emitters with usable values, an identity frame and a zero
    // offset, not with null.
    EXPECT_TRUE(flash->GetEmissionFrame(0)->IsIdentity());
    EXPECT_EQ(*flash->GetWorldOffset(0), (FcVector{}));
}

// No scene is adopted here, so there is no model to fade. The scale stays at 0, yet time still
// counts: running at 0.2 s, stopped at 0.4 s.
TEST(ForceFieldScene, WithoutAModelItemItStillStopsOnTime)
{
    FcSceneNode* parent = FcSceneNode::Create();
    qcForceField* flash = qcForceField::Create();
    EXPECT_EQ(flash->model_item, nullptr);
    flash->Trigger({0, 0, 0}, {0, 1, 0}, parent);
    flash->Update(0.2f);
    EXPECT_TRUE(flash->IsRunning());
    EXPECT_EQ(flash->node->transform.scaling, (FcVector{0, 0, 0}));
    flash->Update(0.2f);
    EXPECT_FALSE(flash->IsRunning());
    // A copy would share the node: refused.
    EXPECT_EQ(flash->Clone(), nullptr);
    flash->Destroy();
    parent->Destroy();
}

} // namespace
