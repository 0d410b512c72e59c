#pragma once

#include "scene/items/FiSceneItem.h"

// A crowd marker of a track's scene: one crowd area beside the track, placed
// by the node it hangs on (the unit square of the node's x and y, seen from
// its +z side). It has no data of its own; the crowd manager reads and then
// deletes it.
class qcCrowdItem : public FiSceneItem {
    FC_DECLARE_CLASS(qcCrowdItem);

public:
    qcCrowdItem() = default;
    // A fresh marker: there is nothing to copy, and a copy has no node.
    qcCrowdItem(const qcCrowdItem& other) : FiSceneItem(other) {}
};
