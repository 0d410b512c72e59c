#pragma once

#include "scene/items/FiCameraItem.h"

// The engine's own camera: it stands at its node's world position and looks
// along the node's +z axis with the node's +y axis up, at the angle of the
// first key of its field of view (the envelope is not played over time).
class FcCameraItem final : public FiCameraItem {
    FC_DECLARE_CLASS(FcCameraItem);

public:
    FcCameraItem() = default;
    FcCameraItem(const FcCameraItem& other) = default;

    // The node's scaling plays no part. A detached camera stands at the
    // origin with the identity placement. When the node's axes give no view
    // (a rotation with zero rows), out keeps the frame it held.
    void GetViewTransform(FsCameraFrame& out, const void* context) override;
};
