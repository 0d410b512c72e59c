#pragma once

#include "core/containers/FcArray.h"

class FiSceneItem;
class FiSceneNode;

// Which item of a copied subtree is the copy of which item of its source,
// so that items that name other items of the subtree (a level-of-detail
// item its controller) can follow the copies.
class FcSceneCopyMap {
public:
    // Pairs the items of source and copy, where copy was made whole from
    // source by the node copy (each item and child list copied in reverse
    // order); false when memory ran out or the two do not match.
    bool Build(const FiSceneNode* source, FiSceneNode* copy);
    // The copy of an item of the source subtree; null for any other item
    // (and for null).
    FiSceneItem* Find(const FiSceneItem* source) const;

    // Pairs the subtrees and lets every copied item relink its references
    // to the copies (FiSceneItem::RelinkCopy). Nothing is relinked when the
    // pairing fails, and the copies keep the links their copy made.
    static void RelinkCopies(const FiSceneNode* source, FiSceneNode* copy);

private:
    struct sPair {
        const FiSceneItem* source;
        FiSceneItem* copy;
    };
    FcArray<sPair> m_pairs;
};
