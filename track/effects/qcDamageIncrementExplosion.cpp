/*
 * Takes marker nodes out of a scene by a recursive walk that shares one count across all levels,
 * so max bounds the whole tree and not each branch.
 */
#include "track/effects/qcDamageIncrementExplosion.h"

FC_DEFINE_CLASS(qcDamageIncrementExplosion, FiSceneNode, GetGameModule)
{
    FC_FIELD(colour);
}

namespace {
void Collect(FiSceneNode* node, sDamageMarker* out, u32 max, u32& count)
{
    // The sibling is read before a marker is unlinked, which clears its links.
    for (FiSceneNode* child = node->p_first_child; child != nullptr;) {
        FiSceneNode* next = child->p_next_sibling;
        auto* marker = CastObject<qcDamageIncrementExplosion>(child);
        if (marker != nullptr && count < max) {
            out[count].marker = marker;
            out[count].parent = node;
            ++count;
            FiSceneNode::RemoveChild(node, marker);
        } else {
            // A marker met past max lands here too, so its children are walked like those of other
            // nodes. A taken marker is not entered: its subtree leaves with it.
            Collect(child, out, max, count);
        }
        child = next;
    }
}
} // namespace

u32 TakeDamageMarkers(FiSceneNode* root, sDamageMarker* out, u32 max)
{
    u32 count = 0;
    if (root == nullptr || out == nullptr) {
        return 0;
    }
    Collect(root, out, max, count);
    return count;
}
