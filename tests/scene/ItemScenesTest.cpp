// The generated scenes of the drawing items: what they hold once loaded and
// what an update and a submit of them give.
#include "core/files/FcMemoryInputFile.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/items/lights/FcLightItem.h"
#include "scene/items/models/FcLODControlItem.h"
#include "scene/items/models/FcLODModelItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcBoneItem.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FcSkeletonNode.h"
#include "scene/nodes/SceneFiles.h"
#include "tests/scene/ItemTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/sim/GeneratedTrackSupport.h"
#include "tests/support/tsRecordingRenderList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A generated scene, read and checked; destroyed with the object.
class tLoadedScene {
public:
    explicit tLoadedScene(const char* name)
    {
        const std::vector<u8> bytes = ReadContentFile(name);
        FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
        FcString error;
        root = ReadSceneFile(&file, name, error);
        EXPECT_NE(root, nullptr) << error.GetChars();
    }
    ~tLoadedScene()
    {
        if (root != nullptr) {
            root->Destroy();
        }
    }
    tLoadedScene(const tLoadedScene&) = delete;
    tLoadedScene& operator=(const tLoadedScene&) = delete;

    template <typename T>
    std::vector<T*> Items() const
    {
        std::vector<T*> found;
        for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
            for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
                if (T* t = CastObject<T>(item)) {
                    found.push_back(t);
                }
            }
        }
        return found;
    }

    FiSceneNode* root = nullptr;
};

} // namespace

TEST(ItemScenes, TheStandsSectionsShareTheDecisionOfTheControlItemInTheTree)
{
    tLoadedScene scene("scenes/models.fab");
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
    EXPECT_EQ(following, 3u);
    // The beacon glows with the driver value, held to 0..1.
    FcChannelsItem* channels = CastObject<FcChannelsItem>(scene.root->p_item);
    ASSERT_NE(channels, nullptr);
    tDriverTable table(7);
    table.Set(CrcOfName("glow"), 3.0f);
    channels->p_driver_table = &table;
    scene.root->Update({nullptr, 0.02f});
    const std::vector<FcModelItem*> beacons = scene.Items<FcModelItem>();
    ASSERT_EQ(beacons.size(), 1u);
    EXPECT_EQ(beacons[0]->GetGlow(), 1.0f);
    // A copy of the scene follows its own control item.
    FiSceneNode* copy = CastObject<FiSceneNode>(scene.root->Clone());
    ASSERT_NE(copy, nullptr);
    const FcLODControlItem* copiedControl = nullptr;
    std::vector<const FcLODModelItem*> copiedItems;
    for (FcSceneNodeIterator it(copy); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            copiedControl = copiedControl != nullptr ? copiedControl : CastObject<FcLODControlItem>(item);
            if (const FcLODModelItem* lod = CastObject<FcLODModelItem>(item); lod != nullptr && lod->p_controller) {
                copiedItems.push_back(lod);
            }
        }
    }
    ASSERT_EQ(copiedItems.size(), 3u);
    for (const FcLODModelItem* lod : copiedItems) {
        EXPECT_EQ(lod->p_controller, copiedControl);
    }
    copy->Destroy();
}

TEST(ItemScenes, TheArmsBonesAreItsSubtreesAndItsRestPoseSkinsToTheIdentity)
{
    tLoadedScene scene("scenes/skeleton.fab");
    ASSERT_NE(scene.root, nullptr);
    const std::vector<FcBoneItem*> bones = scene.Items<FcBoneItem>();
    ASSERT_EQ(bones.size(), 3u);
    FcSkeletonNode* arm = CastObject<FcSkeletonNode>(scene.root->p_first_child);
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->bones.count, 3u);
    EXPECT_EQ(arm->active_bone_count, 3u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(arm->bones[i]->bone_index, i);
        EXPECT_NE(std::find(bones.begin(), bones.end(), arm->bones[i]), bones.end());
    }
    EXPECT_EQ(arm->morph_crcs.count, 2u);
    EXPECT_EQ(arm->morph_envelopes.count, 2u);
    tDriverTable table(7);
    CastObject<FcChannelsItem>(scene.root->p_item)->p_driver_table = &table;
    scene.root->Update({nullptr, 0.02f});
    for (u32 i = 0; i < 3; ++i) {
        const FcTransform& skin = arm->GetBoneTransforms()[i];
        EXPECT_EQ(skin.translation, FcVector{}) << i;
        EXPECT_EQ(skin.scaling, (FcVector{1, 1, 1})) << i;
    }
}

TEST(ItemScenes, TheLightsFollowTheirNodesAndTheFlaresReachTheList)
{
    tLoadedScene scene("scenes/lights.fab");
    ASSERT_NE(scene.root, nullptr);
    const std::vector<FcLightItem*> lights = scene.Items<FcLightItem>();
    ASSERT_EQ(lights.size(), 3u);
    scene.root->Update({nullptr, 0.02f});
    for (const FcLightItem* light : lights) {
        EXPECT_EQ(light->light.position, light->p_node->world_transform.translation);
        EXPECT_EQ(light->light.direction, light->p_node->world_transform.rotation.Row(2));
    }
    tsRecordingRenderList list;
    scene.root->Submit(&list);
    ASSERT_EQ(list.flares.size(), 3u);
    u32 centre = 0;
    for (const FsLensFlare* flare : list.flares) {
        centre += (flare->options & FsLensFlare::kCentre) != 0 ? 1u : 0u;
        EXPECT_GE(flare->intensity.keyframes.count, 2u);
    }
    EXPECT_EQ(centre, 1u);
}
