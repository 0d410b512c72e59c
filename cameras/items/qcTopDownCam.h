#pragma once

#include "cameras/items/qiCameraItem.h"

// A camera straight above its node looking down, steered by hand: d-pad up
// and down lower and raise it, d-pad left (or the left stick pushed left)
// turns the picture between the world's +z and the blade's heading as up.
class qcTopDownCam : public qiCameraItem {
    FC_DECLARE_CLASS(qcTopDownCam);

public:
    static constexpr const char* kType = "CAM_TopDown";
    static constexpr float kDefaultDistance = 300.0f;
    static constexpr float kMinDistance = 10.0f;
    static constexpr float kMaxDistance = 3000.0f;

    qcTopDownCam();
    qcTopDownCam(const qcTopDownCam& other) = default;

    void PostLoad() override { Reset(); }
    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
    void HandleInput(const qcYoke* controls) override;
    // The height goes back to its default.
    virtual void Reset() { distance = kDefaultDistance; }

    float distance = kDefaultDistance;
    // Not reflected.
    u8 blade_up = 0;
};
