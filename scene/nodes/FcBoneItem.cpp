/*
 * Registers the bone fields; FcSkeletonNode reads the slot index and the inverse rest placement
 * from them.
 */
#include "scene/nodes/FcBoneItem.h"

#include "scene/SceneModules.h"
#include "scene/nodes/FiSceneNode.h"

FC_DEFINE_CLASS(FcBoneItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD_AS(rest_transform, FcTransformField);
    FC_FIELD(rest_length);
    FC_FIELD_AS(inverse_rest_transform, FcTransformField);
    FC_FIELD(bone_index);
}
