#pragma once

#include "core/envelopes/FcTransformEnvelope.h"
#include "core/maths/FcMatrix3x3.h"
#include "core/string/FcString.h"
#include "scene/items/FiCameraItem.h"

class qcYoke;
class qiProxy;
struct qsCameraContext;
struct qsGeneratedCameraOutput;
struct qsGeneratedCameraState;

// The base of every game camera. Its one field, "type", is the camera's type
// name ("CAM_Chase", "CAM_Head" ...) and also its object name: shots ask for
// cameras by it, and the director's and each blade's camera maps key them by
// it. A camera made by name from a scene file takes its type from its name.
class qiCameraItem : public FiCameraItem {
    FC_DECLARE_ABSTRACT_CLASS(qiCameraItem);

public:
    // The type every camera holds until its class or its file names it.
    static constexpr const char* kUnknownType = "CAM_Unknown";

    void SetName(const FcString& name) override;
    const FcString& GetName() const override { return type; }

    // The engine's entry: context is the director's qsCameraContext (or
    // null); it calls the typed form below.
    void GetViewTransform(FsCameraFrame& out, const void* context) final;
    // Each camera computes its frame; the context may be null. (A camera
    // class that overrides it brings the engine's form back into scope with
    // `using qiCameraItem::GetViewTransform;`.)
    virtual void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) = 0;

    // Seconds of the camera's own path; 0 for a camera without one.
    virtual float GetLength() const { return 0.0f; }
    // Whether the camera can show target (null included).
    virtual bool IsUsableFor(qiProxy* target) const { return true; }
    // A shot starts on the camera.
    virtual void AttachTarget(qsGeneratedCameraState* state, qiProxy* target) {}
    // Steering of free cameras while the director hands them the controls.
    virtual void HandleInput(const qcYoke* controls) {}
    // Once per update of a generated shot of kind 3: the camera may supply
    // the shake rotation and offset.
    virtual void Notify(float dt, qiProxy* target, qsGeneratedCameraOutput& out) {}

    FcString type;

protected:
    qiCameraItem();
    qiCameraItem(const qiCameraItem& other) = default;
};

// Turns m (rows right, up, forward) by a blade's glance g (-1 to 1; +-1 look
// straight back): about m's up row by g half turns, then about its forward
// row by up to 10 degrees of roll, most while looking sideways.
void ApplyGlance(FcMatrix3x3& m, float glance);

// The yaw, pitch and roll of a rotation (rows right, up, forward), the
// inverse of FcMatrix3x3::SetFromAngles: yaw = atan2(m20, m22), pitch =
// asin(-m21), roll = atan2(m01, m11). Looking straight down or up (|m21| at
// least 1) the roll is 0 and the yaw comes from the first two rows.
void GetEulerAngles(const FcMatrix3x3& m, float& yaw, float& pitch, float& roll);

// The seconds an animation path spans: its last key's time less its first;
// 0 without keys.
float GetPathDuration(const FcTransformEnvelope& motion);
