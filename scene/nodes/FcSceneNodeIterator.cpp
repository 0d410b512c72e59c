/*
 * Walks a subtree by its node links alone, without a stack: down to a first child, else across to
 * a sibling, else up until an ancestor has one.
 */
#include "scene/nodes/FcSceneNodeIterator.h"

#include "scene/nodes/FiSceneNode.h"

void FcSceneNodeIterator::Next()
{
    if (current->p_first_child != nullptr) {
        current = current->p_first_child;
        return;
    }
    for (;;) {
        // Tested before the sibling link, or a childless root would lead on to its own siblings.
        if (current == root) {
            current = nullptr;
            return;
        }
        if (current->p_next_sibling != nullptr) {
            current = current->p_next_sibling;
            return;
        }
        current = current->p_parent;
        if (current == root || current == nullptr) {
            current = nullptr;
            return;
        }
    }
}
