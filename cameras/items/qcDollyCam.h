#pragma once

#include "cameras/items/qiCameraItem.h"

class FcRealTimeAnimationNode;

// A camera that rides an animated path carried along with the shot's target
// blade: the path (the camera's node, or its parent, when it is a real-time
// animation node; a parent path node carries it on) is played over the
// shot's duration, placed at the blade and turned with the blade's heading,
// climb and bank as the flags allow.
class qcDollyCam : public qiCameraItem {
    FC_DECLARE_CLASS(qcDollyCam);

public:
    // The one type that would keep a dolly shot in blade space; no content
    // uses it.
    static constexpr const char* kBladeSpaceType = "CAM_TiddledyWiddledyDummyAllCamerasInTrackSpaceButSupportIfNecessary";

    qcDollyCam();
    qcDollyCam(const qcDollyCam& other) = default;

    void PostLoad() override;
    // Leaves out as it was without a context, a target or a path.
    using qiCameraItem::GetViewTransform;
    void GetViewTransform(FsCameraFrame& out, const qsCameraContext* context) override;
    float GetLength() const override;
    bool IsUsableFor(qiProxy*) const override { return true; }
    void AttachTarget(qsGeneratedCameraState* state, qiProxy* target) override;

    bool use_yaw = true;
    bool use_pitch = true;
    bool use_roll = true;

    // Not reflected: found by PostLoad, not owned.
    FcRealTimeAnimationNode* path_node = nullptr;
    FcRealTimeAnimationNode* parent_path_node = nullptr;
};

// The path nodes of a camera on node: node itself when it is a path (and its
// parent as the carrying path when that is one too), else node's parent when
// that is one.
void FindPathNodes(FiSceneNode* node, FcRealTimeAnimationNode*& path, FcRealTimeAnimationNode*& parent_path);
// A path's pose at t, carried on by the parent path's pose at t.
void EvaluatePath(const FcRealTimeAnimationNode* path, const FcRealTimeAnimationNode* parent_path, float t,
                  FcMatrix3x3& rotation, FcVector& translation);
// The time into a path of length seconds at elapsed of a shot of duration:
// the whole path over a positive duration, else at its own speed.
float ShotPathTime(float elapsed, float duration, float length);
