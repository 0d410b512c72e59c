// The generated scenes of the drawing items: what they hold once loaded and
// what an update and a submit of them give.
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/items/lights/FcLightItem.h"
#include "scene/items/models/FcLODControlItem.h"
#include "scene/items/models/FcLODModelItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcBoneItem.h"
#include "scene/nodes/FcSkeletonNode.h"
#include "tests/scene/DemoScene.h"
#include "tests/scene/ItemTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/tsRecordingRenderList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>


// Generated scenes are loaded, then updated, copied or submitted, and the resulting items are
// compared with the values the scenes are known to hold. Item pointers are borrowed from the tree,
// which the scene object destroys at the end of the test. A driver table must be attached to the
// root's channels item before the update that reads it, and values derived from nodes are checked
// only after an update.
TEST(ItemScenes, TheStandsSectionsShareTheDecisionOfTheControlItemInTheTree)
{
    DemoScene scene("scenes/models.fab");
    ASSERT_NE(scene.root, nullptr);
    const std::vector<FcLODControlItem*> controls = scene.Items<FcLODControlItem>();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0]->radius, 9.0f);
    u32 following = 0;
    for (const FcLODModelItem* lod : scene.Items<FcLODModelItem>()) {
        if (lod->p_controller != nullptr) {
            EXPECT_EQ(lod->p_controller, controls[0]);
            EXPECT_EQ(lod->radius, 3.0f);
            ++following;
        } else {
            EXPECT_EQ(lod->radius, 1.5f);
        }
    }
    // Without this count the loop would also pass if no model had a controller at all.
    EXPECT_EQ(following, 3u);
    // The beacon glows with the driver value, held to 0..1.
    FcChannelsItem* channels = scene.ChannelsOfRoot();
    ASSERT_NE(channels, nullptr);
    tDriverTable table(7);
    // The value 3 lies above the upper bound on purpose, so that the glow of 1 below shows the
    // limit at work.
    table.Set(CrcOfName("glow"), 3.0f);
    channels->p_driver_table = &table;
    scene.root->Update({nullptr, 0.02f});
    const std::vector<FcModelItem*> beacons = scene.Items<FcModelItem>();
    ASSERT_EQ(beacons.size(), 1u);
    EXPECT_EQ(beacons[0]->GetGlow(), 1.0f);
    // A copy of the scene follows its own control item.
    FiSceneNode* copy = CastObject<FiSceneNode>(scene.root->Clone());
    ASSERT_NE(copy, nullptr);
    const std::vector<FcLODControlItem*> copiedControls = ItemsOf<FcLODControlItem>(copy);
    ASSERT_EQ(copiedControls.size(), 1u);
    u32 followingCopies = 0;
    for (const FcLODModelItem* lod : ItemsOf<FcLODModelItem>(copy)) {
        if (lod->p_controller != nullptr) {
            // The clone must point at the control item inside the copied tree. A pointer carried
            // over unchanged would still lead to the original scene.
            EXPECT_EQ(lod->p_controller, copiedControls[0]);
            ++followingCopies;
        }
    }
    EXPECT_EQ(followingCopies, 3u);
    copy->Destroy();
}

TEST(ItemScenes, TheArmsBonesAreItsSubtreesAndItsRestPoseSkinsToTheIdentity)
{
    DemoScene scene("scenes/skeleton.fab");
    ASSERT_NE(scene.root, nullptr);
    const std::vector<FcBoneItem*> bones = scene.Items<FcBoneItem>();
    ASSERT_EQ(bones.size(), 3u);
    FcSkeletonNode* arm = CastObject<FcSkeletonNode>(scene.root->p_first_child);
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->bones.count, 3u);
    EXPECT_EQ(arm->active_bone_count, 3u);
    for (u32 i = 0; i < 3; ++i) {
        // A bone's index is also its slot in the node's array, and each slot must refer to an item
        // found in the tree walk.
        EXPECT_EQ(arm->bones[i]->bone_index, i);
        EXPECT_NE(std::find(bones.begin(), bones.end(), arm->bones[i]), bones.end());
    }
    EXPECT_EQ(arm->morph_crcs.count, 2u);
    EXPECT_EQ(arm->morph_envelopes.count, 2u);
    tDriverTable table(7);
    ASSERT_NE(scene.ChannelsOfRoot(), nullptr);
    scene.ChannelsOfRoot()->p_driver_table = &table;
    scene.root->Update({nullptr, 0.02f});
    for (u32 i = 0; i < 3; ++i) {
        // In the rest pose the skinning transform moves and scales nothing, so the translation is
        // exactly zero and the scaling exactly one.
        const FcTransform& skin = arm->GetBoneTransforms()[i];
        EXPECT_EQ(skin.translation, FcVector{}) << i;
        EXPECT_EQ(skin.scaling, (FcVector{1, 1, 1})) << i;
    }
}

TEST(ItemScenes, TheLightsFollowTheirNodesAndTheFlaresReachTheList)
{
    DemoScene scene("scenes/lights.fab");
    ASSERT_NE(scene.root, nullptr);
    const std::vector<FcLightItem*> lights = scene.Items<FcLightItem>();
    ASSERT_EQ(lights.size(), 3u);
    scene.root->Update({nullptr, 0.02f});
    for (const FcLightItem* light : lights) {
        EXPECT_EQ(light->light.position, light->p_node->world_transform.translation);
        EXPECT_EQ(light->light.direction, light->p_node->world_transform.rotation.Row(2));
    }
    // The list holds pointers to flare records inside the scene's items. Declared after the scene,
    // it is destroyed before them.
    tsRecordingRenderList list;
    scene.root->Submit(&list);
    ASSERT_EQ(list.flares.size(), 3u);
    u32 centre = 0;
    for (const FsLensFlare* flare : list.flares) {
        // The options are a set of bits, so the flag is masked out and not compared with the whole
        // value.
        centre += (flare->options & FsLensFlare::kCentre) != 0 ? 1u : 0u;
        EXPECT_GE(flare->intensity.keyframes.count, 2u);
    }
    EXPECT_EQ(centre, 1u);
}
