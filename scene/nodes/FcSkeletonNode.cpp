/*
 * Turns bone placements into skin transforms and hands them, with the morph weights, to the models
 * on the node. Update first copies the bones' local transforms into the slots;
 * ComputeSkinTransforms then walks the tree and replaces each slot it uses by the skin transform.
 * The slots thus serve first as input and then as output, and the gathered bits tell the walk
 * which of them were filled in this update.
 */
#include "scene/nodes/FcSkeletonNode.h"

#include "graphics/interfaces/FiModel.h"
#include "scene/SceneModules.h"
#include "scene/items/models/FiModelItem.h"
#include "scene/nodes/FcBoneItem.h"

FC_DEFINE_CLASS(FcSkeletonNode, FiSkeletonNode, GetSceneGraphModule)
{
    FC_FIELD(morph_envelopes);
    FC_FIELD(time_channel);
}

static_assert(FiSkeletonNode::kMaxBones <= 64, "one bit per slot");

namespace {

// The first item of exactly the bone class (a derived class does not
// count), or null.
FcBoneItem* FindBone(const FiSceneNode* node)
{
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        if (item->GetClass() == FcBoneItem::GetStaticClass()) {
            return static_cast<FcBoneItem*>(item);
        }
    }
    return nullptr;
}

} // namespace

u32 FcSkeletonNode::GetEvaluatedMorphCount() const
{
    const u32 n = GetMorphCount();
    // With 5 morph targets and 3 envelopes, 3 are evaluated and the other 2 keep the weights they
    // have.
    return morph_envelopes.count < n ? morph_envelopes.count : n;
}

void FcSkeletonNode::ComputeSkinTransforms(const FcTransform& parentAcc, FiSceneNode* node)
{
    FcTransform acc;
    const FcBoneItem* bone = FindBone(node);
    // The range test must come before the shift: bone_index can be as high as 255, and shifting a
    // 64-bit value by 64 or more is undefined.
    if (bone != nullptr && bone->bone_index < kMaxBones && (m_gathered >> bone->bone_index & 1u) != 0) {
        FcTransform& slot = bone_transforms[bone->bone_index];
        node->transform = slot;
        // This must come before the next line, which overwrites the slot. The children continue
        // from this posed placement, which does not include the inverse rest transform.
        ComposeTransforms(acc, slot, parentAcc);
        // For plain translations, an inverse rest of x = -3 and a posed placement of x = 5 leave a
        // shift of 2.
        ComposeTransforms(slot, bone->inverse_rest_transform, acc);
    } else {
        ComposeTransforms(acc, node->transform, parentAcc);
    }
    for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        ComputeSkinTransforms(acc, child);
    }
}

void FcSkeletonNode::Update(FsSceneUpdateContext context)
{
    // Gather: slot i from the placement of the node of bone i.
    m_gathered = 0;
    const u32 slots = GetSlotCount();
    for (u32 i = 0; i < slots; ++i) {
        const FcBoneItem* bone = bones[i];
        if (bone != nullptr && bone->p_node != nullptr) {
            bone_transforms[i] = bone->p_node->transform;
            m_gathered |= u64{1} << i;
        }
    }
    ComputeSkinTransforms(FcTransform{}, this);
    // Runs after the walk, which writes the transforms of bone nodes.
    FiSceneNode::Update(context);

    // The morph loops run over the targets that the lists they read have.
    const u32 morphs = GetMorphCount();
    if (context.time_step > 0.0f) {
        time_channel.Resolve(context);
        const u32 evaluated = GetEvaluatedMorphCount();
        for (u32 i = 0; i < evaluated; ++i) {
            morph_values[i] = morph_envelopes[i].Evaluate(time_channel.value);
        }
    }
    for (FiSceneItem* item = p_item; item != nullptr; item = item->p_next) {
        const FiModelItem* modelItem = CastObject<FiModelItem>(item);
        FiModel* model = modelItem != nullptr ? modelItem->GetModel() : nullptr;
        if (model == nullptr) {
            continue;
        }
        model->SetBoneTransforms(bone_transforms, slots);
        // Covers all morph targets and not just the evaluated ones, so a target without an
        // envelope still sends its stored weight.
        for (u32 i = 0; i < morphs; ++i) {
            model->SetMorphWeight(morph_crcs[i], morph_values[i]);
        }
    }
}
