/*
 * Checks a pilot character from its loaded data to the pose it hands to its model. PostLoad
 * derives the parent table, arm chains and morph slots from the bone items and names; SetInputs
 * then supplies a frame's steering, gesture, glance and proxy, and EvaluatePose turns them into
 * local and model transforms and morph values. Many tests run paused frames with no elapsed time,
 * which leaves out the movement that depends on time, so the result can be compared with stored
 * poses. The frame clock, the radio chatter and the cockpit camera class are global and are
 * restored after use.
 */
#include "blades/CharacterFiles.h"
#include "blades/qcCharacter.h"
#include "blades/qiProxy.h"
#include "cameras/items/qiCameraItem.h"
#include "cameras/items/qsCameraContext.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/maths/FcTransform.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "core/text/CrcOfName.h"
#include "core/time/FcFrameClock.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/items/models/FcModelPtr.h"
#include "scene/nodes/FcBoneItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "tests/support/tsRecordingModel.h"
#include "tests/support/tsRecordingRenderList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Multiplying turns degrees into radians, dividing turns radians into degrees.
constexpr float kDeg = 3.14159265f / 180.0f;

// A proxy whose orientation and camera context a test sets.
class PilotProxy : public qiProxy {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(const float*) override {}
    // The getters return the addresses of the members below, so a test can change them between
    // frames and the pilot sees the new value at its next evaluation.
    const qsCameraContext* GetCameraContext() const override { return &context; }
    const FcVector* GetVelocity() const override { return &zero; }
    const FcVector* GetPosition() const override { return &zero; }
    const FcQuaternion* GetOrientation() const override { return &orientation; }
    qsAISegmentCursor* GetTrackPosition() override { return &cursor; }
    void UpdateHover() override {}
    qiCameraItem* FindCamera(const FcString&, FiClass*, qiProxy*) override { return nullptr; }

    qsCameraContext context;
    FcVector zero;
    FcQuaternion orientation;
    qsAISegmentCursor cursor;
};

// Restores the global clock and radio chatter a test changes.
struct ClockScope {
    // Members are initialised before the constructor's body runs, so the copy is taken before
    // game_total is set to zero.
    FcFrameClock saved = FcFrameClock::Global();
    ClockScope() { FcFrameClock::Global().game_total = 0; }
    // The chatter is static and holds a proxy's address, so it is cleared before it could refer to
    // a proxy of a finished test.
    ~ClockScope()
    {
        FcFrameClock::Global() = saved;
        qcCharacter::SetRadioChatter(qcCharacter::kNoChatter, nullptr);
    }
};

// Owns a sample pilot with a recording model and a settable proxy, and runs single frames on it.
struct PilotFixture : ::testing::Test {
    PilotFixture()
    {
        model = tsRecordingModel::Create();
        model->bone_count = 60;
        // The targets are added in the order of the sample's names, and that order is the index
        // Morph reads.
        for (const char* name : kSamplePilotMorphs) {
            model->morph_targets.push_back(CrcOfName(name));
        }
        held = model;
        pilot = MakeSamplePilot(model);
    }
    ~PilotFixture() override
    {
        // A test may destroy the pilot itself; it then sets the pointer to null.
        if (pilot != nullptr) {
            pilot->Destroy();
        }
    }

    // One frame of inputs, then an evaluation.
    void Frame(float dt, float steer = 0.0f, s32 gesture = 0, bool paused = false, float yaw = 0.0f)
    {
        // Built afresh for each call, so an input not given returns to its default instead of
        // lasting from the frame before.
        qsCharacterInputs in;
        in.gesture = gesture;
        in.steer = steer;
        in.dt = dt;
        in.paused = paused;
        in.glance_yaw = yaw;
        // Without a proxy the evaluation does nothing.
        in.proxy = &proxy;
        pilot->SetInputs(in);
        // Called directly, so it is not held back by the screen size and once-a-frame checks that
        // Submit makes.
        pilot->EvaluatePose();
    }

    // On the sample pilot alias row r maps to target r, so the index can also be read as a row: 2
    // moves with the blink, 3 is anger, 5 to 7 are mouth shapes.
    float Morph(u32 index) const { return pilot->morph_values[index]; }
    // Relative to the parent bone; Model gives the same bone in the character's space, with its
    // parents applied.
    const FcTransform& Local(int bone) const { return pilot->GetLocalTransforms()[bone]; }
    const FcTransform& Model(int bone) const { return pilot->GetModelTransforms()[bone]; }

    // Declared first among the members, so it is destroyed last and the clock is put back after
    // the others are gone.
    ClockScope clock;
    PilotProxy proxy;
    tsRecordingModel* model = nullptr;
    FcModelPtr held;
    qcCharacter* pilot = nullptr;
};

// A tolerance of 0 asks for exact equality.
void ExpectNear(const FcVector& a, const FcVector& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const FcMatrix3x3& a, const FcMatrix3x3& b, float tolerance = 1e-4f)
{
    for (int r = 0; r < 3; ++r) {
        ExpectNear(a.Row(r), b.Row(r), tolerance);
    }
}

// The heading of a rotation made by SetRotationY (first row (c, 0, s) with
// s = sin(-angle)), in degrees.
float YawDegrees(const FcMatrix3x3& m)
{
    // The arcsine limits this to headings within 90 degrees either way. For a turn of 20 degrees
    // m02 is -0.342, which gives 20 back.
    return -std::asin(m.m02) / kDeg;
}

// character -> nodes in a chain, each with a bone item of the given index.
qcCharacter* ChainCharacter(std::initializer_list<int> indices, std::vector<FcBoneItem*>& items)
{
    // The bone items are handed out through items and not added to the character's bones array:
    // the caller does that before PostLoad.
    qcCharacter* c = qcCharacter::Create();
    FiSceneNode* parent = c;
    for (int index : indices) {
        FcSceneNode* node = FcSceneNode::Create();
        FcBoneItem* bone = FcBoneItem::Create();
        bone->bone_index = static_cast<u8>(index);
        // Each bone gets a length of its own, so a mixed-up index shows: bone 2 has 2.5.
        bone->rest_length = 0.5f + static_cast<float>(index);
        FiSceneNode::AddItem(node, bone);
        FiSceneNode::AddChild(parent, node);
        items.push_back(bone);
        parent = node;
    }
    return c;
}

} // namespace

TEST(Character, ParentTableRestLengthsAndChainsOfAThreeBoneSkeleton)
{
    std::vector<FcBoneItem*> items;
    qcCharacter* c = ChainCharacter({0, 1, 2}, items);
    for (FcBoneItem* item : items) {
        // PostLoad works from this array and the named indices, so both are filled before it is
        // called.
        c->bones.Add(item);
    }
    // Slot 3 names bone 2; slot 6 names bone 9, which no item carries.
    for (s8 v : {-1, -1, -1, 2, -1, -1, 9}) {
        c->named_bone_indices.Add(v);
    }
    c->PostLoad();
    // Bone 0 has no bone above it, and indices 3 to 5 have no item, so both give -1.
    const s8 expected[6] = {-1, 0, 1, -1, -1, -1};
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(c->parent_bones[i], expected[i]) << i;
    }
    for (u32 i = 3; i < qcCharacter::kMaxBones; ++i) {
        EXPECT_EQ(c->parent_bones[i], -1) << i;
    }
    EXPECT_EQ(c->skeleton_root, c->p_first_child);
    EXPECT_FLOAT_EQ(c->rest_lengths[2], 2.5f);
    // Slot 3 leads to bone 2 and the walk up its parents gives three bones, stored from the top
    // down. Slot 6 finds no bone, so the second chain stays empty.
    ASSERT_EQ(c->chain_a_count, 3u);
    EXPECT_EQ(c->chain_a[0], 0);
    EXPECT_EQ(c->chain_a[2], 2);
    EXPECT_EQ(c->chain_b_count, 0u);
    c->Destroy();
}

TEST(Character, SkeletonRootIsTheShallowestBoneUnderTheFirstChildOnly)
{
    qcCharacter* c = qcCharacter::Create();
    FcSceneNode* first = FcSceneNode::Create();
    FcSceneNode* deep = FcSceneNode::Create();
    FcSceneNode* deeper = FcSceneNode::Create();
    FcSceneNode* shallow = FcSceneNode::Create();
    FiSceneNode::AddChild(c, first);
    FiSceneNode::AddChild(first, deep);
    FiSceneNode::AddChild(deep, deeper);
    // This bone is two levels below first, the one on shallow just one level, so shallow must win.
    FiSceneNode::AddItem(deeper, FcBoneItem::Create());
    FiSceneNode::AddChild(first, shallow); // head of the list: searched first
    FiSceneNode::AddItem(shallow, FcBoneItem::Create());
    EXPECT_EQ(qcCharacter::FindSkeletonRoot(first), shallow);
    // A bone on a later sibling of the first child is not searched.
    FcSceneNode* sibling = FcSceneNode::Create();
    FiSceneNode::AddItem(sibling, FcBoneItem::Create());
    FcSceneNode* empty = FcSceneNode::Create();
    c->Destroy();
    c = qcCharacter::Create();
    FiSceneNode::AddChild(c, sibling);
    // AddChild puts the new node at the head, so empty becomes the first child and sibling, with
    // the bone, comes after it.
    FiSceneNode::AddChild(c, empty);
    EXPECT_EQ(qcCharacter::FindSkeletonRoot(c->p_first_child), nullptr);
    c->Destroy();
}

TEST(Character, MorphAliasRowsTakeTheLastMatchAndEmptyColumnsMatchNothing)
{
    struct Case {
        // The hashes of the model's morph targets; a target's place in this list is what a slot
        // stores.
        std::vector<u32> crcs;
        // The slots expected for the three mouth rows, with -1 for no match. In the first case
        // targets 2 and 7 both match row 5 through different spellings, and the later one stays.
        s8 row5, row6, row7;
    };
    // A name that is in none of the rows, used to fill the places between.
    const u32 other = CrcOfName("Elbow");
    const Case cases[] = {
        {{other, other, CrcOfName("MouthOOO"), other, other, other, other, CrcOfName("Mouth OOO")}, 7, -1, -1},
        {{CrcOfName("MouthOOO"), CrcOfName("MouthAAA")}, 0, 1, -1},
        // A target whose name hashes to 0 meets only empty columns.
        {{0u, CrcOfName("MouthMMM")}, -1, -1, 1},
    };
    for (const Case& k : cases) {
        qcCharacter* c = qcCharacter::Create();
        for (u32 crc : k.crcs) {
            c->morph_crcs.Add(crc);
        }
        c->PostLoad();
        EXPECT_EQ(c->morph_slots[5], k.row5);
        EXPECT_EQ(c->morph_slots[6], k.row6);
        EXPECT_EQ(c->morph_slots[7], k.row7);
        for (u32 r : {0u, 1u, 2u, 3u, 4u, 8u, 9u}) {
            EXPECT_EQ(c->morph_slots[r], -1) << r;
        }
        c->Destroy();
    }
}

TEST_F(PilotFixture, SamplePilotMapsArmChainsFromTheTopAncestorToTheHand)
{
    ASSERT_NE(pilot, nullptr);
    FcString reason;
    EXPECT_TRUE(pilot->CheckData(reason)) << reason.GetChars();
    // The chain runs from the topmost bone to the hand, so parents are placed before their
    // children.
    const s32 a[] = {kPilotPelvis, kPilotSpine, kPilotChest, kPilotClavicleLeft, kPilotUpperArmLeft,
                     kPilotForearmLeft, kPilotHandLeft};
    ASSERT_EQ(pilot->chain_a_count, 7u);
    for (u32 i = 0; i < 7; ++i) {
        EXPECT_EQ(pilot->chain_a[i], a[i]) << i;
    }
    ASSERT_EQ(pilot->chain_b_count, 7u);
    EXPECT_EQ(pilot->chain_b[6], kPilotHandRight);
    for (u32 r = 0; r < qcCharacter::kAliasRows; ++r) {
        EXPECT_EQ(pilot->morph_slots[r], static_cast<s8>(r));
    }
}

TEST_F(PilotFixture, ACopyMapsItsOwnSubtree)
{
    qcCharacter* copy = CastObject<qcCharacter>(pilot->Clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->skeleton_root, nullptr);
    // A copied root pointer would leave the copy moving the source's skeleton.
    EXPECT_NE(copy->skeleton_root, pilot->skeleton_root);
    EXPECT_EQ(copy->skeleton_root->p_parent, copy);
    ASSERT_EQ(copy->bones.count, pilot->bones.count);
    for (u32 i = 0; i < copy->bones.count; ++i) {
        // The array must point at the copy's own bone items while keeping their indices.
        EXPECT_NE(copy->bones[i], pilot->bones[i]);
        EXPECT_EQ(copy->bones[i]->bone_index, pilot->bones[i]->bone_index);
    }
    EXPECT_EQ(copy->poses[9][kPilotHandLeft], pilot->poses[9][kPilotHandLeft]);
    EXPECT_EQ(copy->animations[2].count, pilot->animations[2].count);
    // The copy evaluates on its own skeleton, the source stays as it was.
    pilot->Destroy();
    // Keeps the fixture's destructor from destroying it a second time.
    pilot = nullptr;
    qsCharacterInputs in;
    in.proxy = &proxy;
    in.dt = 0.02f;
    copy->SetInputs(in);
    copy->EvaluatePose();
    // This live frame adds small movements to the rest pose, so the tolerance is wider than
    // elsewhere.
    ExpectNear(copy->GetModelTransforms()[kPilotHead].translation, SamplePilotBonePosition(kPilotHead), 0.02f);
    copy->Destroy();
}

TEST_F(PilotFixture, NestedArraysRoundTripInBothForms)
{
    for (bool binary : {true, false}) {
        FcMemoryOutputFile out;
        ASSERT_TRUE(binary ? WriteBinaryObject(&out, pilot, qcCharacter::GetStaticClass())
                           : WriteXmlObject(&out, pilot, qcCharacter::GetStaticClass()));
        FcMemoryInputFile in(out.GetData(), out.GetSize());
        FcString error;
        // The reader is not told which form it gets; the same call handles both.
        qcCharacter* read = ReadCharacterFile(&in, "pilot.fab", error);
        ASSERT_NE(read, nullptr) << error.GetChars();
        ASSERT_EQ(read->poses.count, qcCharacter::kPoses);
        for (u32 p = 0; p < qcCharacter::kPoses; ++p) {
            // Counts are asserted before the loops, because a shorter array read back would
            // otherwise be indexed past its end.
            ASSERT_EQ(read->poses[p].count, pilot->poses[p].count);
            for (u32 b = 0; b < read->poses[p].count; ++b) {
                // Exact comparison: even the text form must keep each float to its last bit.
                EXPECT_EQ(read->poses[p][b], pilot->poses[p][b]) << p << " " << b;
            }
        }
        ASSERT_EQ(read->animations.count, qcCharacter::kAnimations);
        for (u32 a = 0; a < qcCharacter::kAnimations; ++a) {
            EXPECT_EQ(read->animation_lengths[a], pilot->animation_lengths[a]);
            ASSERT_EQ(read->animations[a].count, pilot->animations[a].count);
            for (u32 b = 0; b < read->animations[a].count; ++b) {
                const FcTransformEnvelope& x = read->animations[a][b];
                const FcTransformEnvelope& y = pilot->animations[a][b];
                EXPECT_EQ(x.channel_mask, y.channel_mask);
                ASSERT_EQ(x.keyframes.count, y.keyframes.count);
                for (u32 k = 0; k < x.keyframes.count; ++k) {
                    EXPECT_EQ(x.keyframes[k], y.keyframes[k]);
                }
                ASSERT_EQ(x.Values.count, y.Values.count);
                for (u32 v = 0; v < x.Values.count; ++v) {
                    EXPECT_EQ(x.Values[v], y.Values[v]);
                }
            }
            ASSERT_EQ(read->morph_envelopes[a].count, pilot->morph_envelopes[a].count);
            for (u32 m = 0; m < read->morph_envelopes[a].count; ++m) {
                ASSERT_EQ(read->morph_envelopes[a][m].keyframes.count, pilot->morph_envelopes[a][m].keyframes.count);
                for (u32 k = 0; k < read->morph_envelopes[a][m].keyframes.count; ++k) {
                    EXPECT_EQ(read->morph_envelopes[a][m].keyframes[k], pilot->morph_envelopes[a][m].keyframes[k]);
                }
            }
        }
        ASSERT_EQ(read->named_bone_indices.count, pilot->named_bone_indices.count);
        for (u32 i = 0; i < read->named_bone_indices.count; ++i) {
            EXPECT_EQ(read->named_bone_indices[i], pilot->named_bone_indices[i]);
        }
        EXPECT_EQ(read->chain_a_count, pilot->chain_a_count);
        EXPECT_EQ(read->hair_low_frequency, pilot->hair_low_frequency);
        read->Destroy();
    }
}

TEST_F(PilotFixture, DataBeyondTheLimitsIsRefusedWithTheFileNamed)
{
    struct Case {
        const char* what;
        // Changes one thing in a good pilot. Lambdas without captures convert to this plain
        // pointer.
        void (*spoil)(qcCharacter&);
    };
    const Case cases[] = {
        {"slot", [](qcCharacter& c) { c.indices_for_named_bones[3] = 18; }},
        {"bone index", [](qcCharacter& c) { c.named_bone_indices[1] = 60; }},
        {"poses", [](qcCharacter& c) { c.poses.Add(FcArray<FcTransform>()); }},
        {"animations", [](qcCharacter& c) { c.animation_lengths.count = 5; }},
        {"envelope per bone",
         [](qcCharacter& c) {
             // One envelope for a skeleton of many bones: an animation needs one for each bone.
             FcArray<FcTransformEnvelope> few;
             few.Add(FcTransformEnvelope());
             c.animations[1] = few;
         }},
        {"morph envelope",
         [](qcCharacter& c) {
             FcArray<FcEnvelope> few;
             few.Add(FcEnvelope());
             c.morph_envelopes[4] = few;
         }},
        {"bone twice", [](qcCharacter& c) { c.bones[4]->bone_index = 3; }},
    };
    for (const Case& k : cases) {
        qcCharacter* c = MakeSamplePilot(nullptr);
        ASSERT_NE(c, nullptr);
        k.spoil(*c);
        FcMemoryOutputFile out;
        // Writing does not check the limits, so the spoiled pilot reaches the file and the refusal
        // has to come from reading it.
        ASSERT_TRUE(WriteBinaryObject(&out, c, qcCharacter::GetStaticClass())) << k.what;
        c->Destroy();
        FcMemoryInputFile in(out.GetData(), out.GetSize());
        FcString error;
        EXPECT_EQ(ReadCharacterFile(&in, "pilots/bad.fab", error), nullptr) << k.what;
        // Sixteen characters are the file name, the colon and the space, so the message must start
        // with the name whatever the reason after it.
        EXPECT_EQ(std::strncmp(error.GetChars(), "pilots/bad.fab: ", 16), 0) << k.what << ": " << error.GetChars();
    }
}

TEST(Character, GestureFadeRisesOverHalfASecondAndFallsOverTheLastSecond)
{
    const struct {
        // Both ramps are cubic. At 0.25 the half-second rise is half done, 0.5 cubed = 0.125; at
        // 2.5 of 3.0 half of the last second is left, again 0.125.
        float t, fade;
    } cases[] = {{0.25f, 0.125f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {2.5f, 0.125f}, {3.0f, 0.0f}};
    for (const auto& k : cases) {
        EXPECT_FLOAT_EQ(qcCharacter::GestureFade(k.t, 3.0f), k.fade) << k.t;
        EXPECT_FLOAT_EQ(25.0f * qcCharacter::GestureFade(k.t, 3.0f), 25.0f * k.fade) << k.t;
    }
}

TEST_F(PilotFixture, GestureCodesStartOnlyWhenNoneIsPlaying)
{
    Frame(0.02f, 0.0f, 2); // animation 1, length 3.0
    EXPECT_EQ(pilot->current_gesture, 1);
    Frame(0.5f, 0.0f, 3); // arrives during the gesture: dropped
    EXPECT_EQ(pilot->current_gesture, 1);
    // The frame that starts a gesture leaves its time at 0 and later frames add their dt, so after
    // 0.02 and 0.5 the time is 0.5, not 0.52.
    EXPECT_FLOAT_EQ(pilot->gesture_time, 0.5f);
    // Six more half seconds bring the time to 3.5, past the animation's length of 3.0.
    for (int i = 0; i < 6; ++i) {
        Frame(0.5f);
    }
    EXPECT_EQ(pilot->current_gesture, qcCharacter::kNoGesture);
    Frame(0.02f, 0.0f, 3);
    // Code n plays animation n - 1, so code 0 is left to mean no gesture.
    EXPECT_EQ(pilot->current_gesture, 2);
    EXPECT_EQ(pilot->gesture_time, 0.0f);
}

TEST_F(PilotFixture, GestureCodesOutsideTheTableAreNoGesture)
{
    // The last code is the lowest s32, where taking 1 away before the range test would overflow.
    for (s32 code : {-1, 7, 8, 1000, -2147483647 - 1}) {
        Frame(0.02f, 0.0f, code);
        EXPECT_EQ(pilot->current_gesture, qcCharacter::kNoGesture) << code;
    }
}

TEST_F(PilotFixture, SteeringPicksTheStoredPoses)
{
    const struct {
        // Steering from -1 to 1 spreads over poses 9 to 13 as 11 + 2 x steer. For 0.25 that is
        // 11.5: poses 11 and 12 with a factor of 0.5.
        float steer;
        u32 a, b;
        float f;
    } cases[] = {{-1.0f, 9, 9, 0.0f}, {0.0f, 11, 11, 0.0f}, {0.25f, 11, 12, 0.5f}, {1.0f, 13, 13, 0.0f}};
    for (const auto& k : cases) {
        // Paused and with no elapsed time, so the hand shows the steering poses without sway or
        // breathing on top.
        Frame(0.0f, k.steer, 0, true);
        FcTransform expected;
        qcCharacter::BlendTransforms(expected, pilot->poses[k.a][kPilotHandLeft], pilot->poses[k.b][kPilotHandLeft],
                                     k.f);
        ExpectNear(Local(kPilotHandLeft).translation, expected.translation);
    }
    // Half way between 11 and 12 lies off both.
    Frame(0.0f, 0.25f, 0, true);
    EXPECT_GT(std::fabs(Local(kPilotHandLeft).translation.y - pilot->poses[11][kPilotHandLeft].translation.y), 0.01f);
}

TEST_F(PilotFixture, LeanLayerOfTheNeutralAndTheFullSidewaysLean)
{
    // Written straight into the pilot; a frame with no elapsed time does not ease it towards
    // another lean.
    pilot->lean = {0.0f, 0.0f, 0.0f};
    Frame(0.0f, 0.0f, 0, true);
    ExpectNear(Local(kPilotChest).rotation, pilot->poses[0][kPilotChest].rotation);
    ExpectNear(Local(kPilotChest).translation, pilot->poses[0][kPilotChest].translation);

    pilot->lean = {-1.0f, 0.0f, 0.0f};
    Frame(0.0f, 0.0f, 0, true);
    // Just past three quarters of the circle: mostly pose 7, a trace of 8,
    // and a neutral weight of 0.01.
    const float a = (std::atan2(-1.0f, 0.01f) + 6.2831853f) / 6.2831853f;
    // The angle comes to 0.7516 of a circle. Eight poses share the circle, so 6 steps of 0.125
    // lead to pose 7, and the remaining 0.0016 x 8 gives f = 0.013 towards pose 8.
    const float f = std::fmod(a, 0.125f) * 8.0f;
    FcTransform blend;
    qcCharacter::BlendTransforms(blend, pilot->poses[8][kPilotChest], pilot->poses[7][kPilotChest], 1.0f - f);
    FcTransform expected;
    // The neutral pose is mixed in last, with the same 0.01 that stands for the forward lean in
    // the angle above.
    qcCharacter::BlendTransforms(expected, blend, pilot->poses[0][kPilotChest], 0.01f);
    ExpectNear(Local(kPilotChest).rotation, expected.rotation);
    EXPECT_LT(f, 0.02f);
}

TEST_F(PilotFixture, TwoViewsInAFrameEvaluateOnceAndOnlyWhenLargeEnough)
{
    qsCharacterInputs in;
    in.proxy = &proxy;
    in.dt = 0.02f;
    pilot->SetInputs(in);
    // Update opens a frame, and the first Submit large enough to count does the evaluation.
    pilot->Update({nullptr, 0.02f});
    tsRecordingRenderList far;
    far.camera.position = {0.0f, 0.0f, 200.0f};
    // Below 0.017 of the screen Submit evaluates nothing and sends no bones to the model.
    EXPECT_LT(pilot->ScreenSize(far.camera), 0.017f);
    pilot->Submit(&far);
    EXPECT_EQ(pilot->evaluation_count, 0u);
    EXPECT_TRUE(model->bone_calls.empty());

    tsRecordingRenderList near;
    near.camera.position = {0.0f, 1.0f, 3.0f};
    pilot->Submit(&near);
    // A second view of the same frame must reuse the pose: evaluating again would step the
    // time-driven parts twice.
    pilot->Submit(&near);
    pilot->Submit(&far); // evaluated this frame: it may be drawn small too
    EXPECT_EQ(pilot->evaluation_count, 1u);
    // The bones also reach the model once, however many views were submitted.
    ASSERT_EQ(model->bone_calls.size(), 1u);
    EXPECT_EQ(model->bone_calls[0], static_cast<u32>(kPilotBoneCount));

    pilot->Update({nullptr, 0.02f}); // next frame
    pilot->Submit(&near);
    EXPECT_EQ(pilot->evaluation_count, 2u);
}

TEST_F(PilotFixture, EvaluationWaitsForTheProxy)
{
    qsCharacterInputs in;
    // The proxy is left unset while a gesture and a time step are given, so anything that moved
    // would show here.
    in.dt = 0.02f;
    in.gesture = 1;
    pilot->SetInputs(in);
    pilot->EvaluatePose();
    EXPECT_EQ(pilot->current_gesture, qcCharacter::kNoGesture);
    EXPECT_EQ(pilot->excitement, 0.0f);
}

namespace {
// Serves only for its class, which is registered as the cockpit camera; its view is not used.
class tsCockpitCam : public qiCameraItem {
    FC_DECLARE_CLASS(tsCockpitCam);

public:
    void GetViewTransform(FsCameraFrame&, const qsCameraContext*) override {}
};
FC_DEFINE_CLASS(tsCockpitCam, qiCameraItem, GetGameModule) {}
} // namespace

TEST_F(PilotFixture, TheOwnCockpitCameraCancelsTheGestureAndHidesTheHead)
{
    // The registered class is static, so it is saved here and put back at the end for the tests
    // that follow.
    FiClass* saved = qcCharacter::CockpitCameraClass();
    qcCharacter::SetCockpitCameraClass(tsCockpitCam::GetStaticClass());
    tsCockpitCam* cam = tsCockpitCam::Create();
    Frame(0.02f, 0.0f, 1);
    EXPECT_EQ(pilot->current_gesture, 0);

    proxy.context.camera = cam;
    // The own cockpit takes both: a camera of the registered class and this pilot's proxy as its
    // target.
    proxy.context.target = &proxy;
    Frame(0.02f, 0.0f, 1);
    // The running gesture is dropped, and the code sent in the same frame does not start a new
    // one.
    EXPECT_EQ(pilot->current_gesture, qcCharacter::kNoGesture);
    for (int bone : {kPilotHead, kPilotHeadTop}) {
        // The scaling must be exactly zero, so the head's geometry shrinks to nothing.
        ExpectNear(Local(bone).scaling, {0.0f, 0.0f, 0.0f}, 0.0f);
    }
    // Another blade's cockpit: gestures play and the head shows.
    PilotProxy other;
    proxy.context.target = &other;
    Frame(0.02f, 0.0f, 1);
    EXPECT_EQ(pilot->current_gesture, 0);
    EXPECT_GT(Local(kPilotHead).scaling.x, 0.5f);
    cam->Destroy();
    qcCharacter::SetCockpitCameraClass(saved);
}

TEST_F(PilotFixture, GlanceIsSharedBetweenEyesAndHead)
{
    // Paused for the idle look and sway; the glance still moves with dt.
    for (int i = 0; i < 20; ++i) {
        // The glance starts at 0 and must reach 120 degrees on the 21st frame, not the 20th, which
        // puts its rate between about 4.99 and 5.24 radians a second.
        Frame(0.02f, 0.0f, 0, true, 2.0944f);
    }
    EXPECT_LT(pilot->glance_yaw, 2.0944f);
    Frame(0.02f, 0.0f, 0, true, 2.0944f);
    EXPECT_FLOAT_EQ(pilot->glance_yaw, 2.0944f); // after 0.42 s
    // The eyes turn 20 degrees within the head's 30.
    EXPECT_NEAR(pilot->last_eye_yaw / kDeg, 20.0f, 0.05f);
    EXPECT_NEAR(YawDegrees(Local(kPilotEyeLeft).rotation), 20.0f, 0.05f);
    // In model space the eye adds its own 20 degrees to the 30 of the head above it.
    EXPECT_NEAR(YawDegrees(Model(kPilotEyeRight).rotation), 50.0f, 0.05f);
    EXPECT_NEAR(YawDegrees(Model(kPilotHeadTop).rotation), 30.0f, 0.05f);
    EXPECT_NEAR(YawDegrees(Model(kPilotHead).rotation), 15.0f, 0.05f);

    // Already at the wanted yaw, so a frame without time has nothing left to move. 0.2 is 11.46
    // degrees: the eyes take half, 5.73, the top of the head shows two thirds of the other half,
    // 3.82, and the head one third, 1.91.
    pilot->glance_yaw = 0.2f;
    Frame(0.0f, 0.0f, 0, true, 0.2f);
    EXPECT_NEAR(pilot->last_eye_yaw / kDeg, 5.73f, 0.01f);
    EXPECT_NEAR(YawDegrees(Model(kPilotHeadTop).rotation), 3.82f, 0.01f);
    EXPECT_NEAR(YawDegrees(Model(kPilotHead).rotation), 1.91f, 0.01f);

    // Live: the saccade and the idle look keep the eyes within 8..52.
    pilot->glance_yaw = 2.0944f;
    for (int i = 0; i < 500; ++i) {
        // The clock counts milliseconds, so 20 keeps it in step with the 0.02 seconds of the
        // frame.
        FcFrameClock::Global().game_total += 20;
        Frame(0.02f, 0.0f, 0, false, 2.0944f);
        ASSERT_GE(pilot->last_eye_yaw / kDeg, 8.0f - 1e-3f);
        ASSERT_LE(pilot->last_eye_yaw / kDeg, 52.0f + 1e-3f);
    }
}

TEST_F(PilotFixture, WithoutEyesTheHeadTakesTheWholeGlance)
{
    // Clearing this one slot is enough for the pilot to count as having no eyes.
    pilot->named_bone_indices[16] = -1;
    pilot->glance_yaw = 0.2f;
    Frame(0.0f, 0.0f, 0, true, 0.2f);
    // 11.459 degrees is the whole 0.2 radians. The shares of two thirds and one third stay the
    // same, but now apply to all of it.
    EXPECT_NEAR(YawDegrees(Model(kPilotHeadTop).rotation), 11.459f * 2.0f / 3.0f, 0.01f);
    EXPECT_NEAR(YawDegrees(Model(kPilotHead).rotation), 11.459f / 3.0f, 0.01f);
}

TEST_F(PilotFixture, BankRollIsTheLateralAxisAboveTheHorizontal)
{
    const struct {
        // The roll has no sign: banking to either side by 30 degrees gives 30.
        float bank, roll;
    } cases[] = {{0.0f, 0.0f}, {30.0f, 30.0f}, {-30.0f, 30.0f}};
    for (const auto& k : cases) {
        // Half the bank, as the quaternion needs, in radians.
        const float h = k.bank * kDeg * 0.5f;
        proxy.orientation = {std::cos(h), 0.0f, 0.0f, std::sin(h)}; // about the forward axis
        Frame(0.0f, 0.0f, 0, true);
        EXPECT_NEAR(pilot->last_roll / kDeg, k.roll, 0.05f) << k.bank;
    }
}

TEST_F(PilotFixture, ArmSolvePutsTheHandsOnTheSteeringTargets)
{
    Frame(0.0f, 0.3f, 0, true);
    for (int side = 0; side < 2; ++side) {
        const int upper = side == 0 ? kPilotUpperArmLeft : kPilotUpperArmRight;
        // Relies on the sample's numbering, where forearm and hand follow the upper arm directly
        // on both sides.
        const int fore = upper + 1;
        const int hand = upper + 2;
        // The hand where the steering poses put it (model space).
        FcTransform expected;
        // Steering of 0.3 gives 11 + 0.6: poses 11 and 12 with a factor of 0.6.
        qcCharacter::BlendTransforms(expected, pilot->poses[11][hand], pilot->poses[12][hand], 0.6f);
        // The stored hand is relative to the forearm's rest place, so that place is added to get
        // the target in model space.
        const FcVector target = expected.translation + SamplePilotBonePosition(fore);
        ExpectNear(Model(hand).translation, target, 1e-3f);
        // The bones keep their rest lengths.
        EXPECT_NEAR((Model(fore).translation - Model(upper).translation).Length(), pilot->rest_lengths[upper], 1e-4f);
        EXPECT_NEAR((Model(hand).translation - Model(fore).translation).Length(), pilot->rest_lengths[fore], 1e-4f);
        // 1 means the target was within reach and the forearm kept its length.
        EXPECT_FLOAT_EQ(pilot->forearm_stretch[side], 1.0f);
    }
}

// The bones below a solved arm go with it: here the arm's slots are moved
// one bone up (clavicle, upper arm, forearm), so that the hand hangs below
// the solved chain and must follow the forearm's new place.
TEST_F(PilotFixture, BonesBelowASolvedArmFollowIt)
{
    pilot->named_bone_indices[1] = kPilotClavicleLeft;
    pilot->named_bone_indices[2] = kPilotUpperArmLeft;
    pilot->named_bone_indices[3] = kPilotForearmLeft;
    // Banked: the lean turns the body, the steering targets stay.
    const float h = 30.0f * kDeg * 0.5f;
    proxy.orientation = {std::cos(h), 0.0f, 0.0f, std::sin(h)};
    // 0.6 seconds of live frames, enough for the body to lean into the bank.
    for (int i = 0; i < 30; ++i) {
        FcFrameClock::Global().game_total += 20;
        Frame(0.02f, 0.3f);
    }
    // Where the local pose alone puts the forearm: the solve moved it.
    FcTransform unsolved;
    // Walks up the parent table to the root, composing local poses alone, which gives the
    // forearm's place as it would be without the solve.
    for (s32 b = kPilotForearmLeft; b >= 0; b = pilot->parent_bones[b]) {
        ComposeTransforms(unsolved, unsolved, Local(b));
    }
    // A precondition: had the solve left the forearm where it was, the checks below would pass
    // even if the hand did not follow.
    ASSERT_GT((unsolved.translation - Model(kPilotForearmLeft).translation).Length(), 1e-3f);
    FcTransform expected;
    // The hand has to be its own local transform carried by the solved forearm.
    ComposeTransforms(expected, Local(kPilotHandLeft), Model(kPilotForearmLeft));
    ExpectNear(Model(kPilotHandLeft).translation, expected.translation);
    ExpectNear(Model(kPilotHandLeft).rotation, expected.rotation);
    // The other arm, solved as before, is untouched by this.
    EXPECT_FLOAT_EQ(pilot->forearm_stretch[1], 1.0f);
}

TEST_F(PilotFixture, ArmSolveBeyondReachStretchesTheForearm)
{
    // All the steering poses are moved, so the left hand is out of reach whatever the steering;
    // the right arm serves as the comparison.
    for (u32 p = 9; p <= 13; ++p) {
        pilot->poses[p][kPilotHandLeft].translation.z += 0.4f;
    }
    Frame(0.0f, 0.0f, 0, true);
    const FcVector s = Model(kPilotUpperArmLeft).translation;
    const FcVector t = Model(kPilotHandLeft).translation;
    const float d = (t - s).Length();
    const float l1 = pilot->rest_lengths[kPilotUpperArmLeft];
    const float l2 = pilot->rest_lengths[kPilotForearmLeft];
    ASSERT_GT(d, l1 + l2);
    // The upper arm keeps its length and the forearm covers the rest. With both 0.3 long and the
    // target 0.7 away, the stretch would be 0.4 / 0.3 = 1.33.
    EXPECT_NEAR(pilot->forearm_stretch[0], (d - l1) / l2, 1e-4f);
    EXPECT_NEAR(Model(kPilotForearmLeft).scaling.x, (d - l1) / l2, 1e-4f);
    EXPECT_FLOAT_EQ(pilot->forearm_stretch[1], 1.0f);
}

TEST_F(PilotFixture, DegenerateArmsAreSkippedWithoutNaN)
{
    const struct {
        // The three cases take away what the solve divides by or turns about: a bone's length, the
        // distance to the target, and the plane in which the elbow bends.
        const char* what;
        void (*spoil)(qcCharacter&);
    } cases[] = {
        {"forearm of no length", [](qcCharacter& c) { c.rest_lengths[kPilotForearmLeft] = 0.0f; }},
        {"target on the shoulder",
         [](qcCharacter& c) {
             for (u32 p = 9; p <= 13; ++p) {
                 // Adding the forearm's rest place to this gives the shoulder itself, so the
                 // distance to the target is 0.
                 c.poses[p][kPilotHandLeft].translation = SamplePilotBonePosition(kPilotUpperArmLeft) -
                                                         SamplePilotBonePosition(kPilotForearmLeft);
             }
         }},
        {"target along the arm",
         [](qcCharacter& c) {
             for (u32 p = 9; p <= 13; ++p) {
                 // From the forearm's rest place, two more upper-arm lengths in the same
                 // direction, so shoulder, elbow and target lie on one line.
                 c.poses[p][kPilotHandLeft].translation = (SamplePilotBonePosition(kPilotForearmLeft) -
                                                          SamplePilotBonePosition(kPilotUpperArmLeft)) * 2.0f;
             }
         }},
    };
    for (const auto& k : cases) {
        qcCharacter* c = MakeSamplePilot(nullptr);
        k.spoil(*c);
        qsCharacterInputs in;
        in.proxy = &proxy;
        in.paused = true;
        c->SetInputs(in);
        c->EvaluatePose();
        // Goes through the whole table, beyond the bones the pilot has, since the model could be
        // handed those entries too.
        for (u32 b = 0; b < qcCharacter::kMaxBones; ++b) {
            const FcTransform& t = c->GetBoneTransforms()[b];
            const FcVector rows[5] = {t.translation, t.scaling, t.rotation.Row(0), t.rotation.Row(1),
                                      t.rotation.Row(2)};
            for (const FcVector& v : rows) {
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << k.what << " " << b;
            }
        }
        c->Destroy();
    }
}

TEST_F(PilotFixture, PausedFramesFreezeBobBreathingSwayAndIdleTimers)
{
    Frame(0.0f, 0.0f, 0, true);
    // A copy by value, as the frames below write the pilot's transforms again.
    const FcTransform still = Local(kPilotChest);
    const float idle = pilot->idle_time_left;
    const float look = pilot->idle_look_timer;
    for (int i = 0; i < 10; ++i) {
        // Both totals move on, so a part that reads either clock instead of the paused state would
        // shift the pose.
        FcFrameClock::Global().game_total += 333;
        FcFrameClock::Global().application_total += 333;
        Frame(0.0f, 0.0f, 0, true);
        EXPECT_EQ(Local(kPilotChest), still);
        ExpectNear(Local(kPilotChest).scaling, {1.0f, 1.0f, 1.0f}, 0.0f);
        EXPECT_EQ(pilot->idle_time_left, idle);
        EXPECT_EQ(pilot->idle_look_timer, look);
    }
    // A live frame moves them.
    Frame(0.5f);
    // Shows that the timers held still because of the pause, not because they do not run at all.
    EXPECT_NE(pilot->idle_time_left, idle);
}

TEST_F(PilotFixture, RestPhaseExpiringStartsAnIdleActionOfItsDuration)
{
    // Duration factors by action. Entry 0 is the rest phase, which is not drawn here, so its value
    // is not used.
    const float factors[8] = {1.0f, 1.3f, 1.1f, 0.8f, 2.0f, 1.0f, 1.1f, 1.1f};
    // The action and its length are drawn at random, so the start is repeated to see many of them.
    for (int i = 0; i < 40; ++i) {
        pilot->idle_action = 0;
        // Shorter than the 0.02 frame, so the rest runs out within it.
        pilot->idle_time_left = 0.001f;
        Frame(0.02f);
        ASSERT_GE(pilot->idle_action, 1);
        ASSERT_LE(pilot->idle_action, 7);
        // The drawn base length lies between 0.9 and 1.7. For action 4, with factor 2.0, the
        // duration is from 1.8 to 3.4.
        EXPECT_GE(pilot->idle_duration, 0.9f * factors[pilot->idle_action] - 1e-5f);
        EXPECT_LE(pilot->idle_duration, 1.7f * factors[pilot->idle_action] + 1e-5f);
    }
}

TEST_F(PilotFixture, BlinkClosesAndOpensTheEyelids)
{
    // The blink starts at 10.0 and takes 50 ms to close and 50 to open: 30 ms in gives 30 / 50 =
    // 0.6, and 80 ms in leaves 20 / 50 = 0.4.
    const struct {
        u32 now_ms;
        float eyelids;
    } cases[] = {{10030, 0.6f}, {10080, 0.4f}, {10050, 1.0f}};
    for (const auto& k : cases) {
        // Set again for each case, because a frame past the end of the blink schedules a new one.
        pilot->next_blink_time = 10.0f;
        FcFrameClock::Global().game_total = k.now_ms;
        Frame(0.0f, 0.0f, 0, true);
        EXPECT_NEAR(Morph(2), k.eyelids, 1e-3f) << k.now_ms;
    }
    // Past the blink: open, and the next one scheduled ahead.
    pilot->next_blink_time = 10.0f;
    FcFrameClock::Global().game_total = 10150;
    Frame(0.0f, 0.0f, 0, true);
    EXPECT_EQ(Morph(2), 0.0f);
    // now + 1.5 + r x 3.5 with r in (-1, 1].
    EXPECT_GT(pilot->next_blink_time, 10.15f - 2.0f - 1e-3f);
    EXPECT_LE(pilot->next_blink_time, 10.15f + 5.0f + 1e-3f);
}

TEST_F(PilotFixture, ExcitementDrivesAngerBreathingAndFists)
{
    pilot->excitement = 0.65f;
    for (int i = 0; i < 30; ++i) {
        // Live but without elapsed time: excitement does not change, while the random flutter of
        // the anger still does, hence the repeats and the range.
        Frame(0.0f);
        EXPECT_GE(Morph(3), 0.45f - 1e-5f);
        EXPECT_LE(Morph(3), 0.55f + 1e-5f);
        // Half the excitement, 0.325, and without any flutter.
        EXPECT_NEAR(Morph(8), 0.65f * 0.5f, 1e-5f); // no throttle on a plain proxy
    }
    // Calm: no anger, no breathing mouth.
    pilot->excitement = 0.0f;
    Frame(0.0f);
    for (u32 m : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u}) {
        EXPECT_EQ(Morph(m), 0.0f) << m;
    }
}

TEST_F(PilotFixture, ARadioLineMovesTheLipsWithoutRepeatingAShape)
{
    // The line belongs to one proxy, and a pilot speaks it only if that is its own.
    qcCharacter::SetRadioChatter(2, &proxy);
    Frame(0.02f);
    EXPECT_EQ(pilot->current_mouth_row, 6);
    EXPECT_GE(pilot->current_mouth_weight, 0.7f);
    EXPECT_LE(pilot->current_mouth_weight, 1.0f);
    EXPECT_GE(pilot->mouth_duration, 0.2f);
    EXPECT_LE(pilot->mouth_duration, 0.5f);
    EXPECT_EQ(pilot->chatter_row, 3); // "Angry"
    std::vector<s32> shapes{pilot->current_mouth_row};
    // Eight seconds of talk, with shapes that last between 0.2 and 0.5 seconds.
    for (int i = 0; i < 400; ++i) {
        Frame(0.02f);
        // Keeps changes of shape and passes over frames that have no shape.
        if (pilot->current_mouth_row != shapes.back() && pilot->current_mouth_row != qcCharacter::kNoRow) {
            shapes.push_back(pilot->current_mouth_row);
        }
    }
    ASSERT_GT(shapes.size(), 20u);
    for (size_t i = 1; i < shapes.size(); ++i) {
        EXPECT_NE(shapes[i], shapes[i - 1]);
        // Rows 5 to 7 are the mouth shapes; expressions such as row 3 must not turn up among them.
        EXPECT_GE(shapes[i], 5);
        EXPECT_LE(shapes[i], 7);
    }
    EXPECT_FLOAT_EQ(pilot->chatter_weight, 1.0f);
    // The line ends: the expression fades at 1.5 a second.
    qcCharacter::SetRadioChatter(qcCharacter::kNoChatter, nullptr);
    Frame(0.2f);
    // 1.0 - 0.2 x 1.5 = 0.7.
    EXPECT_NEAR(pilot->chatter_weight, 0.7f, 1e-5f);
    EXPECT_NEAR(Morph(3), 0.7f * 0.6f, 0.08f);
    // Another pilot's line moves nothing here.
    PilotProxy other;
    qcCharacter::SetRadioChatter(5, &other);
    // One second, longer than the 0.47 it takes the remaining 0.7 to fade at that rate, so the old
    // expression's row must be gone too.
    for (int i = 0; i < 50; ++i) {
        Frame(0.02f);
    }
    EXPECT_EQ(pilot->chatter_row, qcCharacter::kNoRow);
}

TEST(Character, ArmChainsOfTwelveBonesAreKeptAndLongerOnesRefused)
{
    // The longest chain that fits, and one bone more.
    for (int length : {12, 13}) {
        qcCharacter* c = qcCharacter::Create();
        FiSceneNode* parent = c;
        for (int index = 0; index < length; ++index) {
            FcSceneNode* node = FcSceneNode::Create();
            FcBoneItem* bone = FcBoneItem::Create();
            bone->bone_index = static_cast<u8>(index);
            FiSceneNode::AddItem(node, bone);
            FiSceneNode::AddChild(parent, node);
            c->bones.Add(bone);
            parent = node;
        }
        for (int slot = 0; slot <= 3; ++slot) {
            // Slot 3 ends the first arm chain. Naming the last bone makes that chain as long as
            // the whole skeleton.
            c->named_bone_indices.Add(slot == 3 ? static_cast<s8>(length - 1) : -1);
        }
        c->PostLoad();
        FcString reason;
        EXPECT_EQ(c->CheckData(reason), length <= 12) << length;
        // A chain that is too long is dropped whole, not cut to its first twelve bones, and the
        // character then counts as unusable.
        EXPECT_EQ(c->chain_a_count, length <= 12 ? 12u : 0u) << length;
        EXPECT_EQ(c->IsUsable(), length <= 12);
        c->Destroy();
    }
}
