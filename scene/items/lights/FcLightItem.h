#pragma once

#include "graphics/interfaces/FsLight.h"
#include "scene/items/FiSceneItem.h"

// Holds a light at its node: each update moves the light to the node's world
// position and turns it along the node's local z axis. Type, colour and range
// stay as loaded. Whoever lights a scene reads the record; the item hands it
// to no render list.
class FcLightItem final : public FiSceneItem {
    FC_DECLARE_CLASS(FcLightItem);

public:
    // Type 4, white, at the origin without a direction, range 100.
    FcLightItem();
    FcLightItem(const FcLightItem& other) = default;

    void Update(FsSceneUpdateContext* context, float time_step) override;

    FsLight light;
};
