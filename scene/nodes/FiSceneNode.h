#pragma once

#include "core/maths/FcTransform.h"
#include "core/object/ClassRegistration.h"
#include "core/object/fields/FtObjectPointer.h"
#include "core/object/fields/FtRecord.h"
#include "scene/nodes/FsSceneUpdateContext.h"

class FiRenderList;
class FiSceneItem;

// Field types of the scene's links and transforms (no text form, type name
// "unknown"): item references, and a node's local transform.
using FtSceneItemPointer = FtObjectPointer<FiSceneItem>;
using FcTransformField = FtRecord<FcTransform>;

// A node of a scene: a local transform relative to its parent, an ordered
// list of child nodes and an ordered list of items (models, lights, cameras,
// channels ...). Once a frame the scene's owner calls Update on the root:
// depth first, each node caches its world transform, then updates its items,
// then its children. Submit asks every item to add what it draws to a render
// list.
//
// A node owns its children and its items: destroying it destroys its whole
// subtree. A node that is destroyed while linked unlinks itself from its
// parent first. A subtree unlinked with RemoveChild (an item with RemoveItem)
// belongs to whoever unlinked it.
class FiSceneNode : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiSceneNode);

public:
    // Refreshes the cached world transforms of the subtree and updates every
    // item in it. Node classes with work of their own override it and call
    // this from inside, with the context they received.
    virtual void Update(FsSceneUpdateContext context);
    // Each item's Submit in list order, then each child's; nodes cull nothing.
    virtual void Submit(FiRenderList* list);
    // Velocity nodes keep the velocity; other nodes ignore it.
    virtual void SetVelocity(const FcVector& velocity) {}
    // Velocity nodes: their velocity; other nodes a shared (0, 0, 0).
    virtual const FcVector* GetVelocity() const;

    // The local transform, writable: a node moves by writing it, and the
    // next Update carries it into the world transform.
    FcTransform* GetTransform() { return &transform; }
    // The world placement as the last Update computed it (the identity
    // until then).
    const FcTransform& GetWorldTransform() const { return world_transform; }

    // Links child at the head of parent's child list. Refused (false, nothing
    // changed) when the child already has a parent, or when it is the parent
    // or one of the parent's ancestors (the tree would become a cycle).
    static bool AddChild(FiSceneNode* parent, FiSceneNode* child);
    // Links item at the head of node's item list. Refused (false, nothing
    // changed) when the item is attached to a node already.
    static bool AddItem(FiSceneNode* node, FiSceneItem* item);
    // Unlinks child from parent's child list (item from node's item list)
    // without destroying it. Its links are cleared in any case, also when it
    // was not in that list, which then stays as it was.
    static void RemoveChild(FiSceneNode* parent, FiSceneNode* child);
    static void RemoveItem(FiSceneNode* node, FiSceneItem* item);

    // The world transform from the local transforms up to the root, without
    // the cache: valid at any time, also before the first Update.
    static void ComputeWorldTransform(const FiSceneNode* node, FcTransform& out);
    // The sum of GetVelocity along the chain of parents, unrotated: each
    // velocity is taken to be in world space already.
    static void GetWorldVelocity(const FiSceneNode* node, FcVector& out);
    // A radius around the root's world position that holds every node of the
    // subtree with what its items draw; reads the cached world transforms.
    static float ComputeBoundingRadius(const FiSceneNode* root);

    // True when the copy made by the copy constructor holds every item and
    // child of the source (FcCloneObject destroys a copy that does not).
    bool CopiedWhole() const { return m_copiedWhole; }

    FiSceneNode* p_parent = nullptr;
    FiSceneNode* p_first_child = nullptr;
    FiSceneNode* p_next_sibling = nullptr;
    FiSceneItem* p_item = nullptr;
    FcTransform transform;
    // Not reflected, never stored: only Update writes it.
    FcTransform world_transform;

protected:
    FiSceneNode() = default;
    // No links; transforms copied; then a clone of every item and every
    // child, each put at the head of its list, so the copy lists both in the
    // reverse order of the source. Class copies that copy storage of their
    // own report a failure with CopyFailed. Once the outermost copy of a
    // subtree is complete, its items relink to each other's copies
    // (FiSceneItem::RelinkCopy).
    FiSceneNode(const FiSceneNode& other);
    // Destroys the items, then the children, each after its links are
    // cleared; a node still linked to a parent first unlinks itself.
    ~FiSceneNode() override;

    void CopyFailed() { m_copiedWhole = false; }

private:
    void CopyLists(const FiSceneNode& other);

    bool m_copiedWhole = true;
};
