/*
 * Registers the skeleton base's reflected fields and passes its skin transforms to a model, with a
 * count that GetSlotCount keeps within the bone_transforms array.
 */
#include "scene/nodes/FiSkeletonNode.h"

#include "graphics/interfaces/FiModel.h"
#include "scene/SceneModules.h"
#include "scene/nodes/FcBoneItem.h"

FC_DEFINE_ABSTRACT_CLASS(FiSkeletonNode, FiSceneNode, GetSceneGraphModule)
{
    FC_FIELD_AS(active_bone_count, FtNat32);
    FC_FIELD(bones);
    FC_FIELD(morph_crcs);
    FC_FIELD(morph_values);
}

void FiSkeletonNode::ApplyToModel(FiModel* model)
{
    if (model != nullptr) {
        model->SetBoneTransforms(bone_transforms, GetSlotCount());
    }
}
