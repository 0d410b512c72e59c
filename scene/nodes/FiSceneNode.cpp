/*
 * Links, copies, updates and frees the nodes and items of a scene tree. A node's items and
 * children sit in singly linked lists whose entries point back at the node, and the link functions
 * change both directions together. Update composes world transforms from the parent downwards and
 * caches them; ComputeBoundingRadius reads that cache, while ComputeWorldTransform climbs the
 * parents without it. A copy clones the subtree level by level and relinks its items at the end,
 * and CheckNodeLinks tests the links of a node that came from a file.
 */
#include "scene/nodes/FiSceneNode.h"

#include "core/objectfile/ObjectLinkChecks.h"
#include "core/string/FcString.h"
#include "scene/SceneModules.h"
#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FcSceneCopyMap.h"
#include "scene/nodes/FcSceneNodeIterator.h"

FC_DEFINE_ABSTRACT_CLASS(FiSceneNode, FiObject, GetSceneGraphModule)
{
    FC_FIELD(p_parent);
    FC_FIELD(p_first_child);
    FC_FIELD(p_next_sibling);
    FC_FIELD_AS(p_item, FtSceneItemPointer);
    FC_FIELD_AS(transform, FcTransformField);
}

namespace {

const FcVector kNoVelocity{};

// How many node copies are under way, one inside the other: the outermost
// one relinks the items of the whole copied subtree once it is complete.
u32 s_copyDepth = 0;

} // namespace

FiSceneNode::FiSceneNode(const FiSceneNode& other)
    : FiObject(other), transform(other.transform), world_transform(other.world_transform)
{
    // The depth must be raised before CopyLists, since cloning a child enters this constructor
    // again. With a root, a child and a grandchild it climbs to 3, and only the root's constructor
    // sees 0 again.
    ++s_copyDepth;
    CopyLists(other);
    --s_copyDepth;
    // Relinking waits for the outermost copy because an item may refer to one in a branch that is
    // not cloned yet. An incomplete copy is not relinked.
    if (s_copyDepth == 0 && m_copiedWhole) {
        FcSceneCopyMap::RelinkCopies(&other, this);
    }
}

void FiSceneNode::CopyLists(const FiSceneNode& other)
{
    for (const FiSceneItem* item = other.p_item; item != nullptr; item = item->p_next) {
        FiSceneItem* copy = CastObject<FiSceneItem>(item->Clone());
        // A null clone ends the copying here. What was linked so far stays owned by this copy,
        // whose destructor frees it.
        if (copy == nullptr) {
            CopyFailed();
            return;
        }
        copy->p_node = this;
        copy->p_next = p_item;
        p_item = copy;
    }
    for (const FiSceneNode* child = other.p_first_child; child != nullptr; child = child->p_next_sibling) {
        FiSceneNode* copy = CastObject<FiSceneNode>(child->Clone());
        if (copy == nullptr) {
            CopyFailed();
            return;
        }
        // The back link and the list link are set together, so the child is a full member of this
        // copy before the next one is cloned.
        copy->p_parent = this;
        copy->p_next_sibling = p_first_child;
        p_first_child = copy;
    }
}

namespace {

// A node read from a file: its ancestors end (it is not its own), every
// child it lists names it as the parent and every item it lists names it as
// the node, and both lists end, within limit steps each.
bool CheckNodeLinks(const FiObject& object, u32 limit, FcString& reason)
{
    const FiSceneNode* const self = static_cast<const FiSceneNode*>(&object);
    const FiSceneNode* const p_parent = self->p_parent;
    u32 steps = 0;
    for (const FiSceneNode* ancestor = p_parent; ancestor != nullptr; ancestor = ancestor->p_parent) {
        // Meeting self catches a cycle through this node. A cycle further up that bypasses it
        // never meets self, so the step limit ends that walk: with a limit of 3, the fourth
        // ancestor is refused.
        if (ancestor == self || ++steps > limit) {
            reason = "p_parent: the node is its own ancestor";
            return false;
        }
    }
    steps = 0;
    for (const FiSceneNode* child = self->p_first_child; child != nullptr; child = child->p_next_sibling) {
        if (child->p_parent != self) {
            // A node that lists itself always ends up here: had it also named itself as its
            // parent, the ancestor walk would have refused it already.
            reason = child == self ? "p_first_child: the node is its own child"
                                   : "p_first_child: a child does not name the node as its parent";
            return false;
        }
        // Children in a circle can all name the right parent, so only the count reveals them.
        if (++steps > limit) {
            reason = "p_next_sibling: the node's children are listed in a circle";
            return false;
        }
    }
    steps = 0;
    for (const FiSceneItem* item = self->p_item; item != nullptr; item = item->p_next) {
        if (item->p_node != self) {
            reason = "p_item: an item does not name the node that lists it";
            return false;
        }
        if (++steps > limit) {
            reason = "p_item: the node's items are listed in a circle";
            return false;
        }
    }
    return true;
}

// The constant exists for its initialiser, which registers the check during static initialisation.
[[maybe_unused]] const bool kNodeLinksChecked = RegisterObjectLinkCheck(&FiSceneNode::GetStaticClass, CheckNodeLinks);

} // namespace

FiSceneNode::~FiSceneNode()
{
    // Without this the parent's child list would keep a pointer to a destroyed node.
    if (p_parent != nullptr) {
        RemoveChild(p_parent, this);
    }
    for (FiSceneItem* item = p_item; item != nullptr;) {
        // The successor is read before Destroy, after which the item's memory may be gone.
        FiSceneItem* following = item->p_next;
        item->p_next = nullptr;
        item->p_node = nullptr;
        item->Destroy();
        item = following;
    }
    p_item = nullptr;
    for (FiSceneNode* child = p_first_child; child != nullptr;) {
        FiSceneNode* following = child->p_next_sibling;
        child->p_next_sibling = nullptr;
        // With p_parent cleared, the child's own destructor skips RemoveChild and does not search
        // the list being taken apart here.
        child->p_parent = nullptr;
        child->Destroy();
        child = following;
    }
    p_first_child = nullptr;
}

void FiSceneNode::Update(FsSceneUpdateContext context)
{
    // Relies on the parent's world transform being current, which the walk from the root ensures.
    // An Update started at an inner node builds on whatever its parent last cached.
    if (p_parent != nullptr) {
        ComposeTransforms(world_transform, transform, p_parent->world_transform);
    } else {
        world_transform = transform;
    }
    // Each successor is taken first: an item or child may unlink itself.
    for (FiSceneItem* item = p_item; item != nullptr;) {
        FiSceneItem* following = item->p_next;
        item->Update(&context, context.time_step);
        item = following;
    }
    for (FiSceneNode* child = p_first_child; child != nullptr;) {
        FiSceneNode* following = child->p_next_sibling;
        // The context goes down after the items ran, so a change they made through the pointer
        // reaches every child.
        child->Update(context);
        child = following;
    }
}

void FiSceneNode::Submit(FiRenderList* list)
{
    for (FiSceneItem* item = p_item; item != nullptr;) {
        // As in Update, the successor is taken before the call, so an entry may unlink itself
        // while submitting.
        FiSceneItem* following = item->p_next;
        item->Submit(list);
        item = following;
    }
    for (FiSceneNode* child = p_first_child; child != nullptr;) {
        FiSceneNode* following = child->p_next_sibling;
        child->Submit(list);
        child = following;
    }
}

const FcVector* FiSceneNode::GetVelocity() const
{
    // The address of a constant with static lifetime, so callers can read the result without a
    // null test, as GetWorldVelocity does.
    return &kNoVelocity;
}

bool FiSceneNode::AddChild(FiSceneNode* parent, FiSceneNode* child)
{
    if (parent == nullptr || child == nullptr || child->p_parent != nullptr) {
        return false;
    }
    // Starts at parent itself, so adding a node to itself is refused too. If B is a child of A,
    // AddChild(B, A) climbs from B to A, finds the child and returns false.
    for (const FiSceneNode* ancestor = parent; ancestor != nullptr; ancestor = ancestor->p_parent) {
        if (ancestor == child) {
            return false;
        }
    }
    child->p_next_sibling = parent->p_first_child;
    parent->p_first_child = child;
    child->p_parent = parent;
    return true;
}

bool FiSceneNode::AddItem(FiSceneNode* node, FiSceneItem* item)
{
    if (node == nullptr || item == nullptr || item->p_node != nullptr) {
        return false;
    }
    item->p_node = node;
    item->p_next = node->p_item;
    node->p_item = item;
    return true;
}

void FiSceneNode::RemoveChild(FiSceneNode* parent, FiSceneNode* child)
{
    if (child == nullptr) {
        return;
    }
    if (parent != nullptr) {
        // Walks the pointers that lead to each child rather than the children, so the head needs
        // no special case. Removing B from A, B, C stops at A's p_next_sibling and sets it to C.
        for (FiSceneNode** link = &parent->p_first_child; *link != nullptr; link = &(*link)->p_next_sibling) {
            if (*link == child) {
                *link = child->p_next_sibling;
                break;
            }
        }
    }
    child->p_parent = nullptr;
    child->p_next_sibling = nullptr;
}

void FiSceneNode::RemoveItem(FiSceneNode* node, FiSceneItem* item)
{
    if (item == nullptr) {
        return;
    }
    if (node != nullptr) {
        // The same walk as in RemoveChild, over the item list.
        for (FiSceneItem** link = &node->p_item; *link != nullptr; link = &(*link)->p_next) {
            if (*link == item) {
                *link = item->p_next;
                break;
            }
        }
    }
    item->p_node = nullptr;
    item->p_next = nullptr;
}

void FiSceneNode::ComputeWorldTransform(const FiSceneNode* node, FcTransform& out)
{
    // Starts with the local transform and applies one ancestor per step, the nearest first. The
    // node must not be null.
    out = node->transform;
    for (const FiSceneNode* ancestor = node->p_parent; ancestor != nullptr; ancestor = ancestor->p_parent) {
        ComposeTransforms(out, out, ancestor->transform);
    }
}

void FiSceneNode::GetWorldVelocity(const FiSceneNode* node, FcVector& out)
{
    out = FcVector{};
    // Includes the node's own velocity; a null node gives (0, 0, 0).
    for (const FiSceneNode* n = node; n != nullptr; n = n->p_parent) {
        out += *n->GetVelocity();
    }
}

float FiSceneNode::ComputeBoundingRadius(const FiSceneNode* root)
{
    float result = 0.0f;
    // Distances are measured from the cached position of root, so an Update must have run since
    // the last move for the radius to fit.
    const FcVector& centre = root->world_transform.translation;
    for (FcSceneNodeIterator it(const_cast<FiSceneNode*>(root)); it.current != nullptr; it.Next()) {
        const FiSceneNode* node = it.current;
        float largestItem = 0.0f;
        for (const FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
            const float r = item->GetRadius();
            if (r > largestItem) {
                largestItem = r;
            }
        }
        const FcVector& s = node->world_transform.scaling;
        // Takes the largest of the three axis scales, so that a stretched item still fits. A node
        // 3 units from the centre, scaled (1, 2, 1), with a largest item radius of 2 reaches 3 + 2
        // * 2 = 7. A node without items counts with its distance alone.
        float largestScale = s.x > s.y ? s.x : s.y;
        largestScale = s.z > largestScale ? s.z : largestScale;
        const float r = (node->world_transform.translation - centre).Length() + largestScale * largestItem;
        if (r > result) {
            result = r;
        }
    }
    return result;
}
