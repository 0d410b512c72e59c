#pragma once

#include "core/containers/FcArray.h"
#include "core/containers/FcMap.h"
#include "core/envelopes/FcEnvelope.h"
#include "core/envelopes/FcTransformEnvelope.h"
#include "core/string/FcString.h"
#include "scene/items/models/FcModelList.h"
#include "scene/nodes/FiSkeletonNode.h"

class qiProxy;
struct FsCameraFrame;

// What the blade proxy hands its pilot every frame.
struct qsCharacterInputs {
    s32 gesture = 0;           // 0-6, only in the frame the blade's gesture changes
    float glance_yaw = 0.0f;   // radians
    float glance_pitch = 0.0f; // radians
    float steer = 0.0f;        // -1..1
    FcVector acceleration;     // in the blade's own frame
    FcVector velocity;
    float dt = 0.0f;
    qiProxy* proxy = nullptr;
    bool paused = false;
};

// The pilot seated in a blade: a skinned scene node owned by its blade
// proxy. Its data (skeleton, stored poses, gesture animations, morph
// envelopes, models) is read from the proxy's file; PostLoad maps the
// skeleton. The proxy hands it inputs every frame; the pose is evaluated
// lazily, by the first view of a frame that draws the pilot large enough.
class qcCharacter : public FiSkeletonNode {
    FC_DECLARE_CLASS(qcCharacter);

public:
    static constexpr u32 kMaxChain = 12;
    static constexpr u32 kAnimations = 6;
    static constexpr u32 kPoses = 14;
    static constexpr s32 kMaxSlot = 17;
    static constexpr u32 kAliasRows = 10;
    static constexpr u32 kAliasColumns = 6;
    static constexpr s32 kNoGesture = 7;
    static constexpr s32 kNoRow = 10;
    static constexpr s32 kNoChatter = 7;

    // One layer of a pose evaluation: a weight and a local transform per
    // bone; layers are temporaries of one evaluation.
    struct sPoseLayer {
        bool has_weights = false;
        float weights[FiSkeletonNode::kMaxBones] = {};
        FcTransform transforms[FiSkeletonNode::kMaxBones];
    };

    qcCharacter();
    // Deep copies of the data; the skeleton root and arm chains are mapped
    // again in the copy's own subtree.
    qcCharacter(const qcCharacter& other);
    ~qcCharacter() override;

    void PostLoad() override;
    // The node update, then the pose counts as not evaluated this frame.
    void Update(FsSceneUpdateContext context) override;
    // Evaluates (once a frame, when large enough on screen), poses the
    // models and submits the node.
    void Submit(FiRenderList* list) override;

    void SetInputs(const qsCharacterInputs& inputs);
    void EvaluatePose();
    // Poses every model with the skin transforms and morph weights.
    void ApplyToModels();

    // Whether the loaded data keeps to the limits of the class (bone count,
    // slots, poses, animations, envelope counts); the reason when not. A
    // character that breaks them is never evaluated.
    bool CheckData(FcString& reason) const;
    bool IsUsable() const { return m_usable; }

    // The radio line now playing (its kind 0-6, 7 none) and the proxy of
    // the pilot who speaks it; the client sets it as lines start and end.
    static void SetRadioChatter(s32 kind, const qiProxy* speaker);

    // The class of the own-cockpit camera ("qcCockpitCam", found by name);
    // a view through it (or a derived class) aimed at the pilot's own proxy
    // hides the head and stops gestures. Settable for tests.
    static FiClass* CockpitCameraClass();
    static void SetCockpitCameraClass(FiClass* c);

    // Mapping helpers.
    static FiSceneNode* FindSkeletonRoot(FiSceneNode* node);
    // The chain from the topmost bone ancestor down to bone; empty when no
    // item carries the bone, or (overflow set) when it is longer than 12.
    static u32 BuildBoneChain(FiSceneNode* root, s32 bone, s32 (&chain)[kMaxChain], bool* overflow = nullptr);
    static s32 GetParentBoneIndex(const FcBoneItem* bone);
    // The alias row table's name CRCs (0 in empty columns).
    static const u32 (&AliasTable())[kAliasRows][kAliasColumns];

    // Pose maths.
    static void BlendTransforms(FcTransform& out, const FcTransform& a, const FcTransform& b, float t);
    static void MixLayers(sPoseLayer& out, const sPoseLayer& a, const sPoseLayer& b);
    // Gesture fade: rises over the first half second, falls over the last second.
    static float GestureFade(float t, float length);

    // The bone and slot of a named slot; -1 when absent.
    s32 SlotBone(s32 slot) const;
    s32 BoneCount() const;

    // Reflected.
    FcArray<s8> named_bone_indices;
    FcArray<s8> indices_for_named_bones;
    FcArray<FcArray<FcTransformEnvelope>> animations;
    FcPOD32Array<float> animation_lengths;
    FcArray<FcArray<FcEnvelope>> morph_envelopes;
    FcArray<FcArray<FcTransform>> poses;
    FcModelList models;
    float hair_low_frequency = 11.408f;
    float hair_high_frequency = 14.3239f;

    // Kept between frames.
    FiSceneNode* skeleton_root = nullptr;
    float gesture_time = 0.0f;
    FcMap<u32, FcMatrix3x3> pose_rotation_cache;
    s32 current_gesture = kNoGesture;
    FcVector lean;
    float glance_yaw = 0.0f;
    float glance_pitch = 0.0f;
    float rest_lengths[kMaxBones] = {};
    s8 morph_slots[kAliasRows] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    float next_blink_time = 0.0f;
    float excitement = 0.0f;
    s32 idle_action = 0;
    float idle_time_left = 0.0f;
    float idle_duration = 1.0f;
    float mouth_time_left = 0.0f;
    float mouth_duration = 1.0f;
    s32 current_mouth_row = kNoRow;
    float current_mouth_weight = 0.0f;
    s32 previous_mouth_row = kNoRow;
    float previous_mouth_weight = 0.0f;
    s32 chatter_row = kNoRow;
    float chatter_weight = 0.0f;
    float idle_look_target = 0.0f;
    float idle_look = 0.0f;
    float idle_look_timer = 0.0f;
    bool evaluated = false;
    s32 chain_a[kMaxChain] = {};
    u32 chain_a_count = 0;
    s32 chain_b[kMaxChain] = {};
    u32 chain_b_count = 0;
    s8 parent_bones[kMaxBones] = {};
    qsCharacterInputs inputs;
    bool has_inputs = false;

    // Set by the last evaluation, for tests and tools: whether the view was
    // the own cockpit, and the forearm stretch of each arm.
    bool own_cockpit = false;
    float forearm_stretch[2] = {1.0f, 1.0f};
    FcVector hand_targets[2];
    float last_roll = 0.0f;
    float last_eye_yaw = 0.0f;
    u32 evaluation_count = 0;

    // The angular size Submit compares with 0.017.
    float ScreenSize(const FsCameraFrame& camera) const;
    // Model-space bone transforms of the last evaluation, by bone index.
    const FcTransform* GetModelTransforms() const { return m_model; }
    const FcTransform* GetLocalTransforms() const { return m_local; }

private:
    void MapSkeleton();
    bool IsOwnCockpitView() const;
    void BuildGestureLayer(sPoseLayer& layer) const;
    void BuildSteeringLayer(sPoseLayer& layer) const;
    void BuildLeanLayer(sPoseLayer& layer) const;
    void ApplyGlance(sPoseLayer& layer);
    void AimBone(sPoseLayer& layer, s32 slot, const FcMatrix3x3& rotation, const FcMatrix3x3& frame);
    void GetModelTransform(const sPoseLayer& layer, s32 bone, FcTransform& out) const;
    const FcMatrix3x3& PoseModelRotation(u32 pose, s32 bone);
    void ToModelSpace(const FcTransform* local, FcTransform* model) const;
    void IdleBehaviour(float g, float k, float b, float ramp, float wave);
    void SolveArmIK(FcTransform* model);
    // The bones below the solved arms take their arms' new model transforms.
    void FollowSolvedArms(FcTransform* model) const;
    bool SolveArm(FcTransform* model, s32 parentSlot, s32 upper, s32 fore, s32 hand, const FcTransform& target,
                  const s32* chain, u32 count, float& stretch);
    void EvaluateGestureMorphs();
    void UpdateBlink(float g, float k);
    void UpdateHair(float g);
    void FaceIdle(float k, float b, float ramp);
    void LipMovement();
    void SetMorph(u32 row, float value);
    void ComputeSkinTransforms(const FcTransform* model);

    FcTransform m_local[kMaxBones];
    FcTransform m_model[kMaxBones];
    bool m_usable = true;
    bool m_chainTooLong = false;
};
