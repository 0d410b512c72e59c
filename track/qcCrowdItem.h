#pragma once

#include "scene/items/FiSceneItem.h"

// A crowd marker of a track's scene: one crowd area beside the track, placed
// by the node it hangs on. It has no data of its own.
class qcCrowdItem : public FiSceneItem {
    FC_DECLARE_CLASS(qcCrowdItem);

public:
    qcCrowdItem() = default;
    qcCrowdItem(const qcCrowdItem& other) = default;
};
