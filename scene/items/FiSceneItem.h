#pragma once

#include "core/maths/FcTransform.h"
#include "core/object/ClassRegistration.h"
#include "scene/items/FiRenderContext.h"
#include "scene/nodes/FsSceneUpdateContext.h"

class FcSceneCopyMap;
class FiRenderList;
class FiSceneNode;

// Something attached to a scene node: it works in the frame's update, adds
// what it draws to a render list when the scene is submitted, or marks a
// place. It takes its place in the world from its node, which it also
// answers through its render context.
//
// Items are linked into their node's list with FiSceneNode::AddItem and
// owned by the node. An item destroyed while attached unlinks itself from
// its node first.
class FiSceneItem : public FiObject, public FiRenderContext {
    FC_DECLARE_ABSTRACT_CLASS(FiSceneItem);

public:
    // Once per frame from the node's update, after the node's world transform
    // is final. context is the node's own copy: an item may replace
    // p_channels in it for the items after it and the node's subtree.
    virtual void Update(FsSceneUpdateContext* context, float time_step) {}
    // Adds what the item draws to the list.
    virtual void Submit(FiRenderList* list) {}
    // The radius around the node's origin, in the node's units, that holds
    // what the item draws.
    virtual float GetRadius() const { return 0.0f; }
    // Once a subtree was copied whole, each item copied in it is called with
    // the item it was copied from: an item that names other items of the
    // subtree points its copy at their copies (copies.Find; null for an item
    // outside the subtree).
    virtual void RelinkCopy(const FiSceneItem& source, const FcSceneCopyMap& copies) {}

    // The node's world transform; a detached item answers the identity.
    const FcTransform* GetTransform() const override;
    // The node's world transform worked out through its ancestors, for items
    // that place something while they load, before an update has cached it:
    // the identity while detached; the cached one when the chain of parents
    // is too long to be a tree (a file's links are checked only after every
    // item has loaded).
    FcTransform ComputeWorldTransform() const;

    FiSceneNode* p_node = nullptr;
    FiSceneItem* p_next = nullptr;

protected:
    FiSceneItem() = default;
    // A copy starts detached, whatever the source held.
    FiSceneItem(const FiSceneItem& other) : FiObject(other), FiRenderContext(other) {}
    ~FiSceneItem() override;
};
