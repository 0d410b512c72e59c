// Skeleton nodes: the skin transforms of their bones, the morph weights of
// their targets, what the models at the skeleton's own node receive, the
// bounds of the 60 slots and of short morph lists, and copies.
#include "core/text/CrcOfName.h"
#include "scene/items/models/FcLODModelItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcBoneItem.h"
#include "scene/nodes/FcSkeletonNode.h"
#include "tests/scene/ItemTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void ExpectNear(const FcVector& actual, const FcVector& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Checks all three parts of a transform under one label, with the rotation taken row by row.
void ExpectNear(const FcTransform& actual, const FcTransform& expected, const char* what)
{
    ExpectNear(actual.scaling, expected.scaling, what);
    for (int row = 0; row < 3; ++row) {
        ExpectNear(actual.rotation.Row(row), expected.rotation.Row(row), what);
    }
    ExpectNear(actual.translation, expected.translation, what);
}

// This only hangs the bone on the node. A skeleton poses it only after the caller has also added
// it to the skeleton's bones. The index is cut to eight bits, which leaves the indices used here,
// up to 60, unchanged.
FcBoneItem* AttachBone(FiSceneNode* node, u32 index, const FcTransform& inverseRest = {})
{
    FcBoneItem* bone = FcBoneItem::Create();
    bone->bone_index = static_cast<u8>(index);
    bone->inverse_rest_transform = inverseRest;
    FiSceneNode::AddItem(node, bone);
    return bone;
}

FcTransform Translation(const FcVector& t)
{
    FcTransform out;
    out.translation = t;
    return out;
}

// A skeleton at place with two bones: an upper bone at upper below it, a
// lower bone two units along z below that, each with the inverse of its rest
// placement with the skeleton at the origin and the upper bone at (0, 1, 0).
struct tArm {
    // Only the placement varies between tests; the inverse rest transforms below are fixed. Any
    // departure of place or upper from the rest pose therefore shows up in the skin transforms.
    explicit tArm(const FcVector& place = {}, const FcVector& upper = {0, 1, 0})
    {
        skeleton = FcSkeletonNode::Create();
        skeleton->transform.translation = place;
        upperNode = MakeNode(skeleton, upper);
        lowerNode = MakeNode(upperNode, {0, 0, 2});
        skeleton->bones.Add(AttachBone(upperNode, 0, Translation({0, -1, 0})));
        // At rest the lower bone is at (0, 1, 0) + (0, 0, 2) = (0, 1, 2), and this is the inverse
        // of that. The position in bones must match the bone's index, here 1.
        skeleton->bones.Add(AttachBone(lowerNode, 1, Translation({0, -1, -2})));
    }
    // Destroying the skeleton takes both nodes and their bones. Copying is ruled out because two
    // arms would destroy the same skeleton.
    ~tArm() { skeleton->Destroy(); }
    tArm(const tArm&) = delete;
    tArm& operator=(const tArm&) = delete;

    const FcTransform& Skin(u32 slot) const { return skeleton->GetBoneTransforms()[slot]; }

    FcSkeletonNode* skeleton;
    FcSceneNode* upperNode;
    FcSceneNode* lowerNode;
};

} // namespace

// A skin transform tells how far a bone has moved from its rest placement. With the upper bone at
// (0, 3, 0), its slot gets -1 + 3 = 2 along y. The lower bone is then at (0, 3, 2), and its
// inverse (0, -1, -2) leaves the same (0, 2, 0).
TEST(SkeletonNode, SkinTransformsOfTheRestPoseATranslatedSkeletonAndARaisedBone)
{
    struct Case {
        const char* what;
        FcVector place;
        FcVector upper;
        FcVector skin;
    };
    const Case cases[] = {
        {"rest pose at the origin: the identity", {0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
        {"skeleton at (1, 0, 0): that translation added", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
        {"upper bone raised by 2: both bones follow", {0, 0, 0}, {0, 3, 0}, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        tArm arm(c.place, c.upper);
        arm.skeleton->Update({nullptr, 0.02f});
        for (u32 slot : {0u, 1u}) {
            // Only small whole numbers are added here, so the transforms can be compared exactly.
            EXPECT_EQ(arm.Skin(slot), Translation(c.skin)) << c.what << ", bone " << slot;
        }
        // Bone indices equal to the positions: the bones keep their placement.
        EXPECT_EQ(arm.upperNode->transform, Translation(c.upper)) << c.what;
        EXPECT_EQ(arm.lowerNode->transform, Translation({0, 0, 2})) << c.what;
    }
}

// Uses rotations and scaling, where the order of composition matters, unlike the pure translations
// of the test before.
TEST(SkeletonNode, ASkinTransformIsTheInverseRestPlacementFollowedByTheBonesPlacement)
{
    tArm arm({2, 0, 1});
    arm.skeleton->transform.rotation.SetRotationY(0.7f);
    arm.skeleton->transform.scaling = {2, 2, 2};
    arm.upperNode->transform.rotation.SetRotationX(0.3f);
    FcTransform inverse;
    inverse.rotation.SetRotationZ(-0.2f);
    inverse.translation = {0.5f, -1, 0};
    CastObject<FcBoneItem>(arm.upperNode->p_item)->inverse_rest_transform = inverse;
    arm.skeleton->Update({nullptr, 0.02f});
    FcTransform acc;
    // The second argument is applied first and the third after it, so the bone's local transform
    // comes before the skeleton's. The skin transform below puts the inverse rest transform in
    // front of both.
    ComposeTransforms(acc, arm.upperNode->transform, arm.skeleton->transform);
    FcTransform expected;
    ComposeTransforms(expected, inverse, acc);
    ExpectNear(arm.Skin(0), expected, "upper bone");
    // The inverse of the lower bone's placement: the identity.
    FcTransform lowerAcc;
    ComposeTransforms(lowerAcc, arm.lowerNode->transform, acc);
    // A placement preceded by its own inverse cancels out, so the slot must hold the identity up
    // to rounding.
    lowerAcc.Invert();
    CastObject<FcBoneItem>(arm.lowerNode->p_item)->inverse_rest_transform = lowerAcc;
    // The inverse is read anew in each update, so the change takes effect without any further
    // call.
    arm.skeleton->Update({nullptr, 0.02f});
    ExpectNear(arm.Skin(1), FcTransform{}, "lower bone");
}

// The skeleton hands its transforms to the p_model of each model item on its own node. Models in
// an item's level of detail list and models on the bones' nodes get nothing.
TEST(SkeletonNode, OnlyTheModelsOfItemsOnTheSkeletonsOwnNodeArePosed)
{
    tArm arm;
    // Unlike the true number of bones, 2, so a skeleton that passed this field on would show a 7
    // in bone_calls.
    arm.skeleton->active_bone_count = 7;
    FcModelPtr own, onChild, lodOwn, lodListed;
    FcModelItem* item = FcModelItem::Create();
    // This model has room for one bone, so it is offered two and keeps one. The one on the level
    // of detail item has room for five and keeps both.
    item->p_model = HeldModel(own, 1.0f, 1);
    FiSceneNode::AddItem(arm.skeleton, item);
    FcLODModelItem* lod = FcLODModelItem::Create();
    lod->p_model = HeldModel(lodOwn, 1.0f, 5);
    lod->models_l0.Add(HeldModel(lodListed, 1.0f, 5));
    FiSceneNode::AddItem(arm.skeleton, lod);
    FiSceneNode::AddItem(arm.skeleton, FcModelItem::Create()); // no model: passed over
    FcModelItem* childItem = FcModelItem::Create();
    childItem->p_model = HeldModel(onChild, 1.0f, 5);
    FiSceneNode::AddItem(arm.upperNode, childItem);
    // Raised by 2 from the rest pose, so the transform received is (0, 2, 0) and cannot be
    // mistaken for an untouched identity.
    arm.upperNode->transform.translation = {0, 3, 0};
    arm.skeleton->Update({nullptr, 0.02f});

    const tsRecordingModel& ownModel = *CastObject<tsRecordingModel>(own.Get());
    // The number of bones, whatever active_bone_count holds; the model keeps
    // as many as it has.
    EXPECT_EQ(ownModel.bone_calls, std::vector<u32>{2});
    ASSERT_EQ(ownModel.bones.size(), 1u);
    EXPECT_EQ(ownModel.bones[0], Translation({0, 2, 0}));
    const tsRecordingModel& lodModel = *CastObject<tsRecordingModel>(lodOwn.Get());
    EXPECT_EQ(lodModel.bone_calls, std::vector<u32>{2});
    EXPECT_EQ(lodModel.bones.size(), 2u);
    EXPECT_TRUE(CastObject<tsRecordingModel>(lodListed.Get())->bone_calls.empty());
    EXPECT_TRUE(CastObject<tsRecordingModel>(onChild.Get())->bone_calls.empty());

    // ApplyToModel: the transforms and the number of bones; nothing for null.
    tsRecordingModel* other = HeldModel(onChild, 1.0f, 60);
    arm.skeleton->ApplyToModel(other);
    arm.skeleton->ApplyToModel(nullptr);
    // One entry, from the first call; the null call adds none. The morph weights are not part of
    // ApplyToModel.
    EXPECT_EQ(other->bone_calls, std::vector<u32>{2});
    EXPECT_TRUE(other->morph_calls.empty());
}

// Each update reads the time channel, evaluates one envelope per morph target at that time and
// sends the weights to the models. With a time step of zero the first two steps are left out and
// only the sending and the posing remain.
TEST(SkeletonNode, MorphWeightsFollowTheTimeChannelAndAreSentAgainInAPausedFrame)
{
    tArm arm;
    FcSkeletonNode& s = *arm.skeleton;
    const u32 smile = CrcOfName("smile");
    const u32 blink = CrcOfName("blink");
    s.morph_crcs.Add(smile);
    s.morph_crcs.Add(blink);
    s.morph_values.Add(0.0f);
    s.morph_values.Add(0.0f);
    FcEnvelope rising, falling;
    rising.AddKeyframe(0.0f, 0.0f);
    rising.AddKeyframe(1.0f, 1.0f);
    falling.AddKeyframe(0.0f, 1.0f);
    falling.AddKeyframe(2.0f, 0.0f);
    s.morph_envelopes.Add(rising);
    s.morph_envelopes.Add(falling);
    // The 0.25 is the stored value, used as long as no channels are supplied; the name's checksum
    // finds the channel once they are.
    s.time_channel = {0.25f, CrcOfName("face_time")};
    FcModelPtr face;
    tsRecordingModel* model = HeldModel(face, 1.0f, 2);
    // The model knows one of the two targets, which separates what is sent to it from what it
    // keeps.
    model->morph_targets = {smile};
    FcModelItem* item = FcModelItem::Create();
    item->p_model = model;
    FiSceneNode::AddItem(&s, item);

    // No channels item: the channel's stored value.
    s.Update({nullptr, 0.02f});
    EXPECT_EQ(s.morph_values[0], 0.25f);
    // At time 0.25 the falling envelope, from 1 to 0 over two units, has lost 0.125. At 0.5 it has
    // lost 0.25 and gives 0.75.
    EXPECT_EQ(s.morph_values[1], 0.875f);
    tChannelScope scope;
    scope.Set("face_time", 0.5f);
    s.Update(scope.Context(0.02f));
    EXPECT_EQ(s.morph_values[0], 0.5f);
    EXPECT_EQ(s.morph_values[1], 0.75f);
    // Paused: the channel is not read, the weights are sent as they are and
    // the bones are posed again.
    scope.Set("face_time", 1.0f);
    s.Update(scope.Context(0.0f));
    // Had the channel been read, this would be 1.0 and the weights sent last would have changed
    // with it.
    EXPECT_EQ(s.time_channel.value, 0.5f);
    // Three updates with two weights each, in the order of morph_crcs. The last two pairs repeat
    // the ones before them because of the paused frame.
    const std::vector<std::pair<u32, float>> sent = {{smile, 0.25f}, {blink, 0.875f}, {smile, 0.5f},
                                                     {blink, 0.75f}, {smile, 0.5f},  {blink, 0.75f}};
    EXPECT_EQ(model->morph_calls, sent);
    EXPECT_EQ(model->bone_calls, (std::vector<u32>{2, 2, 2}));
    // The model keeps the targets it has.
    EXPECT_EQ(model->GetMorphWeight(smile), 0.5f);
    // The weight for blink was sent as well, but this model has no such target and answers -1.
    EXPECT_EQ(model->GetMorphWeight(blink), -1.0f);
}

TEST(SkeletonNode, SlotsAndMorphListsBeyondTheirBoundsAreSkippedNeverOverrun)
{
    // More than 60 bones: 60 slots are filled and handed on.
    {
        FcSkeletonNode* s = FcSkeletonNode::Create();
        // Indices 0 to 60, one more than there are slots; the last bone must be ignored and not
        // written past the end.
        for (u32 i = 0; i < 61; ++i) {
            s->bones.Add(AttachBone(MakeNode(s, {0, static_cast<float>(i), 0}), i));
        }
        FcModelPtr held;
        FcModelItem* item = FcModelItem::Create();
        // Room for 64 bones, so the 60 received comes from the skeleton's limit and not from the
        // model's.
        item->p_model = HeldModel(held, 1.0f, 64);
        FiSceneNode::AddItem(s, item);
        s->Update({nullptr, 0.02f});
        EXPECT_EQ(CastObject<tsRecordingModel>(held.Get())->bone_calls, std::vector<u32>{60});
        EXPECT_EQ(s->GetSlotCount(), 60u);
        s->Destroy();
    }
    // A bone index of 60 or more, a slot whose bone hangs on no node, a slot
    // no bone of bones fills: the bone node keeps its placement.
    {
        tArm arm;
        FcBoneItem* detached = FcBoneItem::Create();
        // Bones 0 and 1 of the arm take the first two slots, so the detached bone is at position 2
        // and the null at position 3.
        arm.skeleton->bones.Add(detached);
        arm.skeleton->bones.Add(nullptr);
        FcSceneNode* far = MakeNode(arm.skeleton, {5, 0, 0});
        // 60 is the first index past the last slot, 59.
        AttachBone(far, 60);
        FcSceneNode* unfilled = MakeNode(arm.skeleton, {6, 0, 0});
        // The index names position 2, where bones holds the detached bone and not this one. Index
        // 3 below names the null entry, and index 9 is beyond the end of the list.
        AttachBone(unfilled, 2);
        FcSceneNode* empty = MakeNode(arm.skeleton, {7, 0, 0});
        AttachBone(empty, 3);
        FcSceneNode* unlisted = MakeNode(arm.skeleton, {8, 0, 0});
        AttachBone(unlisted, 9);
        arm.skeleton->Update({nullptr, 0.02f});
        EXPECT_EQ(far->transform, Translation({5, 0, 0}));
        EXPECT_EQ(unfilled->transform, Translation({6, 0, 0}));
        EXPECT_EQ(empty->transform, Translation({7, 0, 0}));
        EXPECT_EQ(unlisted->transform, Translation({8, 0, 0}));
        // The bad entries must not disturb the good ones: bone 0 is in its rest pose, so its slot
        // holds the identity.
        EXPECT_EQ(arm.Skin(0), FcTransform{});
        // It hangs on no node, so destroying the skeleton's tree would not take it.
        detached->Destroy();
    }
    // Morph lists shorter than the names: evaluated and sent to the shorter
    // count.
    {
        tArm arm;
        FcSkeletonNode& s = *arm.skeleton;
        // Three names, two values and one envelope. Only the first value is evaluated, to 0.75;
        // the second keeps its 0.5 and is still sent; the third name has no value and is not sent.
        for (const char* name : {"a", "b", "c"}) {
            s.morph_crcs.Add(CrcOfName(name));
        }
        s.morph_values.Add(0.0f);
        s.morph_values.Add(0.5f);
        FcEnvelope one;
        one.AddKeyframe(0.0f, 0.75f);
        s.morph_envelopes.Add(one);
        FcModelPtr held;
        FcModelItem* item = FcModelItem::Create();
        item->p_model = HeldModel(held);
        FiSceneNode::AddItem(&s, item);
        s.Update({nullptr, 0.02f});
        EXPECT_EQ(s.morph_values[0], 0.75f);
        EXPECT_EQ(s.morph_values[1], 0.5f);
        const std::vector<std::pair<u32, float>> sent = {{CrcOfName("a"), 0.75f}, {CrcOfName("b"), 0.5f}};
        EXPECT_EQ(CastObject<tsRecordingModel>(held.Get())->morph_calls, sent);
    }
}

// A bone's clone carries all its fields, but a skeleton's clone copies only the tree below it and
// starts with empty lists and default fields. Whoever clones a skeleton has to fill its bones and
// morph lists again.
TEST(SkeletonNode, ACopyKeepsItsBonesFieldsButGathersNothingUntilGivenBones)
{
    tArm arm;
    arm.skeleton->active_bone_count = 2;
    arm.skeleton->morph_crcs.Add(CrcOfName("smile"));
    arm.skeleton->morph_values.Add(0.5f);
    arm.skeleton->time_channel = {0.5f, 9u};
    FcBoneItem* bone = CastObject<FcBoneItem>(arm.upperNode->p_item);
    bone->rest_transform = Translation({0, 1, 0});
    bone->rest_length = 1.5f;
    FcBoneItem* boneCopy = CastObject<FcBoneItem>(bone->Clone());
    ASSERT_NE(boneCopy, nullptr);
    EXPECT_EQ(boneCopy->rest_transform, bone->rest_transform);
    EXPECT_EQ(boneCopy->rest_length, 1.5f);
    EXPECT_EQ(boneCopy->inverse_rest_transform, bone->inverse_rest_transform);
    EXPECT_EQ(boneCopy->bone_index, 0u);
    boneCopy->Destroy();

    // Moved away from the rest placement, so the copy's upper node can be seen to keep its own
    // position.
    arm.upperNode->transform.translation = {0, 3, 0};
    FcSkeletonNode* copy = CastObject<FcSkeletonNode>(arm.skeleton->Clone());
    ASSERT_NE(copy, nullptr);
    // The source's list points at bones in the source's tree; a copy that took it over would
    // follow those and not its own.
    EXPECT_EQ(copy->bones.count, 0u);
    EXPECT_EQ(copy->morph_crcs.count, 0u);
    EXPECT_EQ(copy->morph_values.count, 0u);
    EXPECT_EQ(copy->morph_envelopes.count, 0u);
    EXPECT_EQ(copy->time_channel, FcChannel{});
    EXPECT_EQ(copy->active_bone_count, 0u);
    // With no bones listed there is nothing to gather, and the update must leave the copied bone
    // nodes where they are.
    copy->Update({nullptr, 0.02f});
    EXPECT_EQ(copy->p_first_child->transform, Translation({0, 3, 0}));
    copy->Destroy();
}
