// Scene items: the render context, bookmarks and the engine's camera.
#include "graphics/camera/FsCameraFrame.h"
#include "scene/items/FcBookmarkItem.h"
#include "scene/items/FcCameraItem.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tolerance is absolute, which suits the small coordinates used here. The label goes into
// every failure, so a bad row of a case table can be told from its neighbours.
void ExpectVector(const FcVector& actual, const FcVector& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << what;
}

} // namespace

// An attached item answers with a pointer to its node's cached world transform, not with a copy.
// One pointer taken after the first update therefore shows every later update of that node.
TEST(SceneItems, TheRenderContextReadsTheNodesWorldTransform)
{
    FcSceneNode* root = MakeNode(nullptr, {5, 0, 0});
    tsProbeItem* item = AttachProbe(root, 1);
    root->Update({});
    const FcTransform* transform = item->GetTransform();
    EXPECT_EQ(transform, &root->world_transform);
    ExpectVector(transform->translation, {5, 0, 0}, "first update");
    // The node's GetTransform gives the local transform to write to, while the item's gives the
    // world one. The new position reaches the item only through the next Update.
    root->GetTransform()->translation = {0, 0, -2};
    root->Update({});
    EXPECT_EQ(item->GetTransform(), transform);
    ExpectVector(transform->translation, {0, 0, -2}, "after the node moved");
    EXPECT_EQ(item->GetGlow(), 0.0f);
    EXPECT_EQ(item->GetOpacity(), 1.0f);

    // Detached, the item answers the identity instead of reading a node.
    FiSceneNode::RemoveItem(root, item);
    ASSERT_NE(item->GetTransform(), nullptr);
    EXPECT_EQ(*item->GetTransform(), FcTransform{});
    // After RemoveItem the node no longer owns the item, so destroying root would not take it and
    // the test has to destroy it itself.
    item->Destroy();
    root->Destroy();
    // The log is static and shared by the tests of the whole program, so entries left here would
    // turn up in the next test that reads it.
    tsProbeItem::Log().clear();
}

// AddItem puts an item at the head of the node's list, so the last one attached runs first. Update
// and Submit are separate walks over the same list, which is why both updates come before the
// first submit.
TEST(SceneItems, ItemsAttachedInCodeRunNewestFirst)
{
    FcSceneNode* node = MakeNode(nullptr);
    AttachProbe(node, 1); // A
    AttachProbe(node, 2); // B
    tsProbeItem::Log().clear();
    node->Update({});
    // A null render list will do here because the probe's Submit only writes to the log.
    node->Submit(nullptr);
    EXPECT_EQ(tsProbeItem::Log(), (std::vector<std::string>{"update 2", "update 1", "submit 2", "submit 1"}));
    node->Destroy();
    tsProbeItem::Log().clear();
}

TEST(SceneItems, Bookmarks)
{
    FcSceneNode* node = MakeNode(nullptr, {1, 2, 3});
    FcBookmarkItem* bookmark = FcBookmarkItem::Create();
    EXPECT_EQ(bookmark->type, 0u);
    EXPECT_EQ(bookmark->GetRadius(), 0.0f);
    // A value other than the default 0 shows that neither the update nor the submit nor the clone
    // resets it.
    bookmark->type = 42;
    FiSceneNode::AddItem(node, bookmark);
    FsSceneUpdateContext context{nullptr, 0.5f};
    bookmark->Update(&context, 0.5f);
    bookmark->Submit(nullptr);
    EXPECT_EQ(context.p_channels, nullptr);
    EXPECT_EQ(bookmark->type, 42u);

    FcBookmarkItem* copy = CastObject<FcBookmarkItem>(bookmark->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, 42u);
    // A clone starts outside any node and any item list. It therefore needs its own Destroy, while
    // the original goes with its node.
    EXPECT_EQ(copy->p_node, nullptr);
    EXPECT_EQ(copy->p_next, nullptr);
    copy->Destroy();
    node->Destroy();
}

// A new camera item is usable as it stands: enabled, with one field of view key of 1.0 at time 0,
// and with that key not counted as a change of the envelope.
TEST(SceneItems, ANewCameraItem)
{
    FcCameraItem* camera = FcCameraItem::Create();
    EXPECT_TRUE(camera->enabled);
    ASSERT_EQ(camera->field_of_view.keyframes.count, 1u);
    const FcEnvelope::sKeyframe& key = camera->field_of_view.keyframes[0];
    EXPECT_EQ(key.time, 0.0f);
    EXPECT_EQ(key.value, 1.0f);
    EXPECT_EQ(key.interpolation, u32(FcEnvelope::kCurved));
    EXPECT_EQ(key.tension, 0);
    EXPECT_FALSE(camera->field_of_view.changed);
    camera->Destroy();
}

TEST(SceneItems, TheCameraItemsFrame)
{
    // Rotations for row vectors: row 2 is where the camera looks, row 1 its up.
    const FcMatrix3x3 lookAlongX{0, 0, -1, 0, 1, 0, 1, 0, 0};
    // For lookAlongX the rows read right (0, 0, -1), up (0, 1, 0) and forward (1, 0, 0). The last
    // case adds the scaling (3, 0.5, 2) and expects the same unit axes, so scaling must not reach
    // the frame.
    struct Case {
        const char* what;
        FcVector translation;
        FcMatrix3x3 rotation;
        FcVector scaling;
        FcVector forward;
        FcVector up;
        FcVector right;
    } cases[] = {
        {"identity placement", {0, 0, 0}, {}, {1, 1, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {"moved", {1, 2, 3}, {}, {1, 1, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {"turned to +x", {0, 0, 0}, lookAlongX, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"turned and scaled", {0, 0, 0}, lookAlongX, {3, 0.5f, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        FcSceneNode* node = MakeNode(nullptr, c.translation);
        node->transform.rotation = c.rotation;
        node->transform.scaling = c.scaling;
        FcCameraItem* camera = FcCameraItem::Create();
        FiSceneNode::AddItem(node, camera);
        // The cases write the local transform; the update carries it into the world transform,
        // which is what an attached item answers with.
        node->Update({});
        FsCameraFrame frame;
        camera->GetViewTransform(frame, nullptr);
        ExpectVector(frame.position, c.translation, std::string(c.what) + ": position");
        ExpectVector(frame.forward, c.forward, std::string(c.what) + ": forward");
        ExpectVector(frame.up, c.up, std::string(c.what) + ": up");
        ExpectVector(frame.right, c.right, std::string(c.what) + ": right");
        EXPECT_EQ(frame.field_of_view, 1.0f) << c.what;
        EXPECT_EQ(frame.orthographic, 0) << c.what;
        node->Destroy();
    }
}

TEST(SceneItems, TheCameraItemsFieldOfView)
{
    FcCameraItem* camera = FcCameraItem::Create();
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> keys;
        float expected;
    } cases[] = {
        {"keys 0.8 at 0 and 1.2 at 5: the first, at any time", {{0.0f, 0.8f}, {5.0f, 1.2f}}, 0.8f},
        {"one key", {{2.0f, 0.6f}}, 0.6f},
        {"no key", {}, 1.0f},
    };
    for (const Case& c : cases) {
        // A new camera already holds a key of 1.0 at time 0. Left in place it would stay in front
        // of a key such as 0.6 at time 2 and hide the value under test.
        camera->field_of_view.keyframes.FreeItems();
        for (const auto& key : c.keys) {
            camera->field_of_view.AddKeyframe(key.first, key.second);
        }
        FsCameraFrame frame;
        camera->GetViewTransform(frame, nullptr); // detached: at the origin
        // The key's value is passed on without arithmetic, so exact equality holds.
        EXPECT_EQ(frame.field_of_view, c.expected) << c.what;
        ExpectVector(frame.position, {0, 0, 0}, c.what);
        ExpectVector(frame.forward, {0, 0, 1}, c.what);
    }

    // A node whose axes give no view: the frame is left as it was.
    FcSceneNode* node = MakeNode(nullptr, {4, 4, 4});
    node->transform.rotation = FcMatrix3x3{0, 0, 0, 0, 0, 0, 0, 0, 0};
    FiSceneNode::AddItem(node, camera);
    node->Update({});
    FsCameraFrame frame;
    // This differs from the node's (4, 4, 4), so a frame filled in spite of the zero axes would
    // show.
    frame.position = {7, 7, 7};
    camera->GetViewTransform(frame, nullptr);
    ExpectVector(frame.position, {7, 7, 7}, "degenerate node");
    // The camera was detached during the cases and belonged to the test; now that it is attached,
    // the node takes it along.
    node->Destroy();
}

TEST(SceneItems, CopiesOfACameraItem)
{
    FcSceneNode* node = MakeNode(nullptr);
    FcCameraItem* camera = FcCameraItem::Create();
    FiSceneNode::AddItem(node, camera);
    camera->enabled = false;
    // Together with the key a new camera starts with, this makes the two keys counted in the copy.
    camera->field_of_view.AddKeyframe(5.0f, 1.2f);
    FcCameraItem* copy = CastObject<FcCameraItem>(camera->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->p_node, nullptr);
    EXPECT_FALSE(copy->enabled);
    ASSERT_EQ(copy->field_of_view.keyframes.count, 2u);
    // The copy must have its own key array. With a shared one, the write of 0.3 below would also
    // change the source's first key, which has to stay at 1.0.
    EXPECT_NE(copy->field_of_view.keyframes.items, camera->field_of_view.keyframes.items);
    copy->field_of_view.keyframes[0].value = 0.3f;
    EXPECT_EQ(camera->field_of_view.keyframes[0].value, 1.0f);
    copy->Destroy();
    node->Destroy();
}
