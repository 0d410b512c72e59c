#pragma once

class FiSceneNode;

// A walk over one subtree, depth first and pre-order, each list in list
// order; it never leaves the subtree, also when the root has siblings. It
// starts on the root itself; current is null once the walk has ended.
struct FcSceneNodeIterator {
    explicit FcSceneNodeIterator(FiSceneNode* subtreeRoot) : current(subtreeRoot), root(subtreeRoot) {}

    // Moves to the next node of the walk, or to null at the end. Not called
    // once current is null.
    void Next();

    FiSceneNode* current;
    FiSceneNode* root;
};
