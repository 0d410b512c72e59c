// Light and lens-flare items: where they put their records, what render
// lists receive and keep, copies, and the stored form of both records.
#include "graphics/xbox/renderlist/fcRenderListXbox.h"
#include "scene/items/lights/FcLensFlareItem.h"
#include "scene/items/lights/FcLightItem.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/tsRecordingRenderList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Light and lens-flare items are made by hand, hung on nodes, updated and submitted, and their
// records checked afterwards. An update writes the node's world placement into the record inside
// the item. Lights reach no render list, while a flare is handed over as a pointer to the item's
// own record, so the item has to live until the list has rendered or dropped it. Nodes destroy the
// items attached to them, and items never attached are destroyed by the test.
constexpr float kQuarterTurn = 1.5707964f;

// Type 2, range 40 and green 0.25 differ from a new light's 4, 100 and 1, and no case expects the
// position (9, 9, 9) after an update. A test can therefore tell loaded values from defaults and
// from updated ones. The caller owns the item until it is added to a node.
FcLightItem* LoadedLight()
{
    FcLightItem* item = FcLightItem::Create();
    item->light.type = 2;
    item->light.colour = FcColour{0.5f, 0.25f, 1.0f};
    item->light.position = {9, 9, 9};
    item->light.direction = {0, -1, 0};
    item->light.range = 40.0f;
    return item;
}

} // namespace

TEST(LightItem, ANewLightIsAWhiteTypeFourLightOfRangeOneHundred)
{
    FcLightItem* item = FcLightItem::Create();
    EXPECT_EQ(item->light.type, 4);
    EXPECT_EQ(item->light.colour.r, 1.0f);
    EXPECT_EQ(item->light.colour.g, 1.0f);
    EXPECT_EQ(item->light.colour.b, 1.0f);
    EXPECT_EQ(item->light.position, FcVector{});
    // The direction starts as zero and is no unit vector until an update or a load fills it in.
    EXPECT_EQ(item->light.direction, FcVector{});
    EXPECT_EQ(item->light.range, 100.0f);
    EXPECT_EQ(item->GetRadius(), 0.0f);
    item->Destroy();
}

TEST(LightItem, AnUpdatePlacesTheLightAtTheNodeAlongItsZAxis)
{
    struct Case {
        const char* what;
        float parentHeading;
        float pitch;
        FcVector position;
        FcVector direction;
    };
    // The light's node sits 2 along z of a parent at (10, 0, 0).
    const Case cases[] = {
        {"unturned", 0.0f, 0.0f, {10, 0, 2}, {0, 0, 1}},
        {"parent turned a quarter about y", kQuarterTurn, 0.0f, {12, 0, 0}, {1, 0, 0}},
        {"node pitched a quarter about x", 0.0f, kQuarterTurn, {10, 0, 2}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        FcSceneNode* root = MakeNode(nullptr, {10, 0, 0});
        // Turning the parent also moves the child: the offset (0, 0, 2) becomes (2, 0, 0), which
        // puts the light at (12, 0, 0) facing along x.
        root->transform.rotation.SetRotationY(c.parentHeading);
        FcSceneNode* node = MakeNode(root, {0, 0, 2});
        // Turning the node itself leaves its position at (10, 0, 2) and changes only the
        // direction, to (0, -1, 0).
        node->transform.rotation.SetRotationX(c.pitch);
        FcLightItem* item = LoadedLight();
        FiSceneNode::AddItem(node, item);
        // Never updated: as loaded.
        EXPECT_EQ(item->light.position, (FcVector{9, 9, 9})) << c.what;
        EXPECT_EQ(item->light.direction, (FcVector{0, -1, 0})) << c.what;
        root->Update({nullptr, 0.02f});
        for (int k = 0; k < 3; ++k) {
            const float* p = &item->light.position.x;
            const float* d = &item->light.direction.x;
            // The position gets the wider tolerance because its values reach 12, where
            // neighbouring floats are already about 1e-6 apart.
            EXPECT_NEAR(p[k], (&c.position.x)[k], 1e-5f) << c.what;
            EXPECT_NEAR(d[k], (&c.direction.x)[k], 1e-6f) << c.what;
        }
        // This comparison is exact, since the direction is the third row of the node's world
        // rotation, its z axis, with no further calculation.
        EXPECT_EQ(item->light.direction, node->world_transform.rotation.Row(2)) << c.what;
        // The update may replace the position and direction only; type, colour and range stay as
        // loaded.
        EXPECT_EQ(item->light.type, 2) << c.what;
        EXPECT_EQ(item->light.colour.g, 0.25f) << c.what;
        EXPECT_EQ(item->light.range, 40.0f) << c.what;
        // A light goes to no render list.
        tsRecordingRenderList list;
        root->Submit(&list);
        EXPECT_TRUE(list.submissions.empty());
        EXPECT_TRUE(list.flares.empty());
        root->Destroy();
    }
}

TEST(LightItem, BothRecordsSurviveTheTextForm)
{
    FcSceneNode* root = MakeNode(nullptr);
    FiSceneNode::AddItem(root, LoadedLight());
    FcLensFlareItem* flare = FcLensFlareItem::Create();
    flare->lens_flare.intensity.AddKeyframe(0.0f, 1.0f);
    flare->lens_flare.intensity.AddKeyframe(2.0f, 0.5f);
    flare->lens_flare.intensity.changed = false;
    flare->lens_flare.nominal_distance = 300.0f;
    flare->lens_flare.options = 3;
    flare->lens_flare.streak_intensity = 200;
    flare->lens_flare.argb = 0x11223344u;
    FiSceneNode::AddItem(root, flare);
    const std::vector<u8> binary = WriteBinaryBytes(root);
    const std::vector<u8> text = WriteXmlBytes(root);
    FiSceneNode* back = CastObject<FiSceneNode>(ReadXmlBytes(text, FiSceneNode::GetStaticClass()));
    ASSERT_NE(back, nullptr);
    // Comparing the binary form of the tree read back covers every field that form stores, beyond
    // the few checked by name below.
    EXPECT_EQ(WriteBinaryBytes(back), binary);
    // New items go to the head of the node's list, so the flare, added last, comes first and the
    // light follows it.
    const FcLensFlareItem* flareBack = CastObject<FcLensFlareItem>(back->p_item);
    ASSERT_NE(flareBack, nullptr);
    EXPECT_EQ(flareBack->lens_flare.intensity.keyframes.count, 2u);
    EXPECT_EQ(flareBack->lens_flare.argb, 0x11223344u);
    const FcLightItem* lightBack = CastObject<FcLightItem>(flareBack->p_next);
    ASSERT_NE(lightBack, nullptr);
    EXPECT_EQ(lightBack->light.type, 2);
    EXPECT_EQ(lightBack->light.range, 40.0f);
    EXPECT_EQ(lightBack->light.direction, (FcVector{0, -1, 0}));
    back->Destroy();
    root->Destroy();
}

TEST(LensFlareItem, EachListKeepsTheItemsFlareAtTheNodeNotACopy)
{
    FcSceneNode* root = MakeNode(nullptr, {1, 2, 3});
    FcSceneNode* node = MakeNode(root, {0, 0, 4});
    FcLensFlareItem* item = FcLensFlareItem::Create();
    item->lens_flare.argb = 0xFF00FF00u;
    item->lens_flare.options = 1;
    FiSceneNode::AddItem(node, item);
    root->Update({nullptr, 0.02f});
    tsRecordingRenderList first, second;
    root->Submit(&first);
    root->Submit(&second);
    ASSERT_EQ(first.flares.size(), 1u);
    ASSERT_EQ(second.flares.size(), 1u);
    // The addresses are compared, not the contents: both lists must refer to the one record in the
    // item.
    EXPECT_EQ(first.flares[0], &item->lens_flare);
    EXPECT_EQ(second.flares[0], &item->lens_flare);
    // The world position is the parent's (1, 2, 3) plus the node's offset (0, 0, 4).
    EXPECT_EQ(item->lens_flare.position, (FcVector{1, 2, 7}));
    EXPECT_EQ(item->lens_flare.argb, 0xFF00FF00u);
    EXPECT_TRUE(first.submissions.empty());
    // Submitting to a null list has to be accepted and do nothing.
    item->Submit(nullptr);
    root->Destroy();
}

TEST(LensFlareItem, TheFiveHundredAndThirteenthFlareOfAFrameIsDropped)
{
    FcSceneNode* root = MakeNode(nullptr);
    std::vector<FcLensFlareItem*> items;
    // One item more than a list takes: 513 items for a limit of 512.
    for (u32 i = 0; i < FiRenderList::kMaxFlares + 1; ++i) {
        FcSceneNode* node = MakeNode(root, {static_cast<float>(i), 0, 0});
        items.push_back(FcLensFlareItem::Create());
        FiSceneNode::AddItem(node, items.back());
    }
    root->Update({nullptr, 0.02f});
    // The console's list and the recording one, item by item.
    fcRenderListXbox* console = fcRenderListXbox::Create();
    console->Init(4, 4);
    tsRecordingRenderList recording;
    for (FcLensFlareItem* item : items) {
        item->Submit(console);
        item->Submit(&recording);
    }
    EXPECT_EQ(console->GetFlareCount(), 512u);
    ASSERT_EQ(recording.flares.size(), 512u);
    // Index 511 is the 512th item, so the last flare accepted is still in place and the 513th did
    // not overwrite it.
    EXPECT_EQ(recording.flares.back(), &items[511]->lens_flare);
    // A new frame takes flares again.
    console->BeginFrame();
    // The item that was dropped before now gets in, and the count of 1 shows that the new frame
    // started empty.
    items.back()->Submit(console);
    EXPECT_EQ(console->GetFlareCount(), 1u);
    console->Destroy();
    root->Destroy();
}

TEST(LensFlareItem, NoListKeepsAFlareOfAnItemPastTheFrameItWasRenderedIn)
{
    FcSceneNode* root = MakeNode(nullptr, {0, 5, 0});
    FcLensFlareItem* item = FcLensFlareItem::Create();
    FiSceneNode::AddItem(root, item);
    root->Update({nullptr, 0.02f});
    fcRenderListXbox* console = fcRenderListXbox::Create();
    console->Init(4, 4);
    tsRecordingRenderList recording;
    root->Submit(console);
    root->Submit(&recording);
    EXPECT_EQ(console->GetFlareCount(), 1u);
    // Rendering also empties the list, taking the count from 1 to 0. This is what allows the item
    // to be destroyed afterwards.
    console->Render(nullptr);
    recording.Render(nullptr);
    EXPECT_EQ(console->GetFlareCount(), 0u);
    EXPECT_EQ(recording.rendered_flares, std::vector<FcVector>{FcVector(0, 5, 0)});
    // The item goes after its frame; rendering again reads nothing of it.
    root->Destroy();
    // If a list still held the pointer, this second render would read a record that no longer
    // exists.
    console->Render(nullptr);
    recording.Render(nullptr);
    EXPECT_EQ(console->GetFlareCount(), 0u);
    // The recording keeps the flare from the first render, so a size of 1 means that the second
    // one added nothing.
    EXPECT_EQ(recording.rendered_flares.size(), 1u);
    console->Destroy();
}

TEST(LensFlareItem, CopiesHoldRecordsOfTheirOwn)
{
    FcLensFlareItem* item = FcLensFlareItem::Create();
    item->lens_flare.intensity.AddKeyframe(0.0f, 1.0f);
    item->lens_flare.nominal_distance = 50.0f;
    FcLensFlareItem* copy = CastObject<FcLensFlareItem>(item->Clone());
    ASSERT_NE(copy, nullptr);
    // A clone is attached to no node, even when its original is.
    EXPECT_EQ(copy->p_node, nullptr);
    EXPECT_EQ(copy->lens_flare.nominal_distance, 50.0f);
    // Changing a keyframe in the copy must leave the original at 1, which shows that the keyframe
    // array is duplicated and not shared.
    copy->lens_flare.intensity.keyframes[0].value = 9.0f;
    EXPECT_EQ(item->lens_flare.intensity.keyframes[0].value, 1.0f);
    FcLightItem* light = LoadedLight();
    FcLightItem* lightCopy = CastObject<FcLightItem>(light->Clone());
    ASSERT_NE(lightCopy, nullptr);
    EXPECT_EQ(lightCopy->light.range, 40.0f);
    EXPECT_EQ(lightCopy->light.position, (FcVector{9, 9, 9}));
    // None of these items was ever added to a node, so each has to be destroyed on its own.
    for (FiObject* o : std::initializer_list<FiObject*>{item, copy, light, lightCopy}) {
        o->Destroy();
    }
}
