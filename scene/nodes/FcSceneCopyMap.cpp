/*
 * Matches the items of a copied subtree with their sources and keeps the pairs sorted by source
 * address, so that Find can use a binary search. Build walks both trees in step from a stack of
 * node pairs, reading the source lists backwards against the copy's reversed ones. RelinkCopies
 * completes the map before it calls the first item, so an item can look up any other.
 */
#include "scene/nodes/FcSceneCopyMap.h"

#include "scene/items/FiSceneItem.h"
#include "scene/nodes/FiSceneNode.h"

#include <algorithm>
#include <functional>

namespace {

struct sNodePair {
    const FiSceneNode* source;
    FiSceneNode* copy;
};

// The items (or children) of a list in list order, taken once so that the
// reversed list of the copy can be walked against it.
template <typename T, typename Next>
bool TakeList(const T* head, Next next, FcArray<const T*>& out)
{
    // The caller reuses its arrays for each node pair, so the last node's entries must go first.
    out.count = 0;
    for (const T* entry = head; entry != nullptr; entry = next(entry)) {
        if (out.Add(entry) == nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace

// After a false return the pairs may be partial and unsorted, so the map must not be searched.
bool FcSceneCopyMap::Build(const FiSceneNode* source, FiSceneNode* copy)
{
    m_pairs.count = 0;
    FcArray<sNodePair> pending;
    FcArray<const FiSceneItem*> items;
    FcArray<const FiSceneNode*> children;
    if (pending.Add(sNodePair{source, copy}) == nullptr) {
        return false;
    }
    while (pending.count != 0) {
        // Taken by value, since the Adds below reuse the slot this pop frees.
        const sNodePair pair = pending[--pending.count];
        if (!TakeList(pair.source->p_item, [](const FiSceneItem* i) { return i->p_next; }, items) ||
            !TakeList(pair.source->p_first_child, [](const FiSceneNode* n) { return n->p_next_sibling; }, children)) {
            return false;
        }
        // Counts the source items not yet matched. For source items A, B, C the copy's list runs
        // c, b, a, and its first item takes index 2, which is C. Running out early, or having some
        // left over, means that the lists do not match.
        u32 left = items.count;
        for (FiSceneItem* item = pair.copy->p_item; item != nullptr; item = item->p_next) {
            if (left == 0 || m_pairs.Add(sPair{items[--left], item}) == nullptr) {
                return false;
            }
        }
        if (left != 0) {
            return false;
        }
        left = children.count;
        for (FiSceneNode* child = pair.copy->p_first_child; child != nullptr; child = child->p_next_sibling) {
            if (left == 0 || pending.Add(sNodePair{children[--left], child}) == nullptr) {
                return false;
            }
        }
        if (left != 0) {
            return false;
        }
    }
    // std::less orders pointers to unrelated objects, which a plain comparison does not guarantee;
    // Find must search by the same order.
    std::sort(m_pairs.begin(), m_pairs.end(),
              [](const sPair& a, const sPair& b) { return std::less<const FiSceneItem*>()(a.source, b.source); });
    return true;
}

FiSceneItem* FcSceneCopyMap::Find(const FiSceneItem* source) const
{
    if (source == nullptr) {
        return nullptr;
    }
    const sPair* found = std::lower_bound(
        m_pairs.begin(), m_pairs.end(), source,
        [](const sPair& pair, const FiSceneItem* key) { return std::less<const FiSceneItem*>()(pair.source, key); });
    // The search stops at the first pair not below the key, which may be a different item or the
    // end.
    return found != m_pairs.end() && found->source == source ? found->copy : nullptr;
}

void FcSceneCopyMap::RelinkCopies(const FiSceneNode* source, FiSceneNode* copy)
{
    FcSceneCopyMap map;
    if (!map.Build(source, copy)) {
        return;
    }
    for (const sPair& pair : map.m_pairs) {
        pair.copy->RelinkCopy(*pair.source, map);
    }
}
