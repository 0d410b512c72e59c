#pragma once

#include "scene/items/FiSceneItem.h"

struct FcTransform;
struct FsCameraFrame;

// The level-of-detail decision of one place, made once a frame at submit for
// every level-of-detail item that follows it: level 0 (high detail) while
// the place looks big enough from the list's camera, else 1. It draws
// nothing.
class FcLODControlItem final : public FiSceneItem {
    FC_DECLARE_CLASS(FcLODControlItem);

public:
    FcLODControlItem() = default;
    FcLODControlItem(const FcLODControlItem& other) = default;

    // level := the level test of its node, radius and the list's camera.
    void Submit(FiRenderList* list) override;

    // The test itself: with d the estimated distance from the camera to the
    // place's translation, s the largest of its scalings (signed) and f the
    // camera's field of view, level 1 when radius × s / (d × f) is below
    // 0.05 or no number, else 0. No hysteresis: the same place and camera
    // give the same level every frame.
    static u32 SelectLevel(const FcTransform& place, float radius, const FsCameraFrame& camera);

    static constexpr float kLowDetailRatio = 0.05f;

    float radius = 0.0f;
    // Not reflected: the level of the latest submit, 0 before the first.
    u32 level = 0;
};
