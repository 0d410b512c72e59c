/*
 * Gives a scene item its place in the world, from the node's cached transform or composed afresh
 * through the parents, and unlinks the item when it is destroyed.
 */
#include "scene/items/FiSceneItem.h"

#include "core/maths/FcTransform.h"
#include "scene/SceneModules.h"
#include "scene/nodes/FiSceneNode.h"

FC_DEFINE_ABSTRACT_CLASS(FiSceneItem, FiObject, GetSceneGraphModule)
{
    FC_FIELD(p_node);
    FC_FIELD_AS(p_next, FtSceneItemPointer);
}

namespace {

const FcTransform kDetached{};

} // namespace

FiSceneItem::~FiSceneItem()
{
    if (p_node != nullptr) {
        FiSceneNode::RemoveItem(p_node, this);
    }
}

const FcTransform* FiSceneItem::GetTransform() const
{
    return p_node != nullptr ? &p_node->world_transform : &kDetached;
}

FcTransform FiSceneItem::ComputeWorldTransform() const
{
    constexpr u32 kMostAncestors = 4096;
    FcTransform world;
    if (p_node == nullptr) {
        return world;
    }
    world = p_node->transform;
    u32 ancestors = 0;
    for (const FiSceneNode* n = p_node->p_parent; n != nullptr; n = n->p_parent) {
        // The 4097th ancestor ends the walk, so a chain of parents that loops cannot hang a load.
        if (++ancestors > kMostAncestors) {
            return p_node->world_transform;
        }
        // Each pass applies the next parent outwards, with world as both input and result.
        ComposeTransforms(world, world, n->transform);
    }
    return world;
}
