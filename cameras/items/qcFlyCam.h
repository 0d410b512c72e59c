#pragma once

#include "cameras/items/qiCameraItem.h"
#include "core/maths/FcQuaternion.h"

// The free fly-around camera a player steers by hand: the right stick turns
// it, the left stick moves it along its own axes, the triggers lift and
// lower it. Turning and moving speed up and settle smoothly; it runs on the
// frame clock's real frame time, so it flies on while the game is paused.
class qcFlyCam : public qiCameraItem {
    FC_DECLARE_CLASS(qcFlyCam);

public:
    static constexpr const char* kType = "CAM_Fly";
    // Per second squared per unit of input.
    static constexpr float kTurnAcceleration = 0.349066f;
    static constexpr float kMoveAcceleration = 80.0f / 3.0f;
    static constexpr float kMaxSpeed = 8000.0f / 9.0f;

    qcFlyCam();
    qcFlyCam(const qcFlyCam& other) = default;

    void PostLoad() override { Reset(); }
    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
    void HandleInput(const qcYoke* controls) override;
    // One step of dt seconds with the stick and trigger values given.
    void Steer(float dt, float turn_x, float turn_y, float move_x, float move_z, float lift);
    // Takes the node's pose (without its roll); nothing without a node.
    virtual void Reset();

    FcVector position;
    FcQuaternion orientation;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float yaw_rate = 0.0f;
    float pitch_rate = 0.0f;
    // In the camera's own axes.
    FcVector velocity;
};
