#pragma once

#include "core/containers/FcArray.h"
#include "scene/nodes/FiSceneNode.h"

class FcBoneItem;
class FiModel;

// The base of the nodes that pose skinned and morphing models: the skeleton's
// bones (bone items on nodes of its subtree, not owned), the names and
// current weights of its morph targets, and the skin transforms of the bone
// slots, which a derived node computes and hands to the models of the model
// items on the node itself.
class FiSkeletonNode : public FiSceneNode {
    FC_DECLARE_ABSTRACT_CLASS(FiSkeletonNode);

public:
    static constexpr u32 kMaxBones = 60;

    // SetBoneTransforms with the skin transforms and the number of bones
    // (never more than the slots); nothing for a null model.
    virtual void ApplyToModel(FiModel* model);

    // The number of bones that have slots: the entries of bones, at most
    // kMaxBones.
    u32 GetSlotCount() const { return bones.count < kMaxBones ? bones.count : kMaxBones; }
    const FcTransform* GetBoneTransforms() const { return bone_transforms; }
    // The morph targets that have both a name and a weight: those sent to
    // the models.
    u32 GetMorphCount() const { return morph_values.count < morph_crcs.count ? morph_values.count : morph_crcs.count; }

    // For the character classes derived from the skeleton; the engine's
    // own node uses the entries of bones instead.
    u32 active_bone_count = 0;
    FcPOD32Array<FcBoneItem*> bones;
    FcPOD32Array<u32> morph_crcs;
    FcPOD32Array<float> morph_values;

protected:
    FiSkeletonNode() = default;
    // The node copy (every item and child); bones and morph targets start
    // empty, active_bone_count 0.
    FiSkeletonNode(const FiSkeletonNode& other) : FiSceneNode(other) {}

    // Not reflected: the skin transform of each bone slot.
    FcTransform bone_transforms[kMaxBones];
};
