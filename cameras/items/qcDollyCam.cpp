#include "cameras/items/qcDollyCam.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qsCameraContext.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"

FC_DEFINE_CLASS(qcDollyCam, qiCameraItem, GetGameModule)
{
    FC_FIELD(use_yaw);
    FC_FIELD(use_pitch);
    FC_FIELD(use_roll);
}

void FindPathNodes(FiSceneNode* node, FcRealTimeAnimationNode*& path, FcRealTimeAnimationNode*& parent_path)
{
    path = nullptr;
    parent_path = nullptr;
    if (node == nullptr) {
        return;
    }
    path = CastObject<FcRealTimeAnimationNode>(node);
    if (path != nullptr) {
        parent_path = CastObject<FcRealTimeAnimationNode>(node->p_parent);
    } else {
        path = CastObject<FcRealTimeAnimationNode>(node->p_parent);
    }
}

void EvaluatePath(const FcRealTimeAnimationNode* path, const FcRealTimeAnimationNode* parent_path, float t,
                  FcMatrix3x3& rotation, FcVector& translation)
{
    FcTransform pose;
    path->motion.EvaluateTransform(t, pose);
    rotation = pose.rotation;
    translation = pose.translation;
    if (parent_path != nullptr) {
        FcTransform carrier;
        parent_path->motion.EvaluateTransform(t, carrier);
        translation = translation * carrier.rotation + carrier.translation;
        rotation.MultiplyInPlace(carrier.rotation);
    }
}

float ShotPathTime(float elapsed, float duration, float length)
{
    return duration > 0.0f ? elapsed * (length / duration) : elapsed;
}

qcDollyCam::qcDollyCam()
{
    if (field_of_view.keyframes.count != 0) {
        field_of_view.keyframes[0].value = 1.2f;
    }
}

void qcDollyCam::PostLoad()
{
    FindPathNodes(p_node, path_node, parent_path_node);
}

float qcDollyCam::GetLength() const
{
    return path_node != nullptr ? GetPathDuration(path_node->motion) : 0.0f;
}

void qcDollyCam::AttachTarget(qsGeneratedCameraState* state, qiProxy*)
{
    ConfigureShotSpace(state, type == FcString(kBladeSpaceType));
}

void qcDollyCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext* context)
{
    if (context == nullptr || context->target == nullptr || path_node == nullptr) {
        return;
    }
    const float t = ShotPathTime(context->elapsed, context->duration, GetLength());
    FcMatrix3x3 a;
    FcVector offset;
    EvaluatePath(path_node, parent_path_node, t, a, offset);

    const FcVector p = GetProxyPosition(context->target);
    FcVector eye = p + offset;
    FcMatrix3x3 rotation = a;
    if (use_yaw || use_pitch || use_roll) {
        FcMatrix3x3 q;
        GetProxyOrientation(context->target).ToMatrix(q);
        float yaw = 0.0f;
        float pitch = 0.0f;
        float roll = 0.0f;
        GetEulerAngles(q, yaw, pitch, roll);
        FcQuaternion f;
        f.SetFromEuler(use_yaw ? yaw : 0.0f, use_pitch ? pitch : 0.0f, use_roll ? roll : 0.0f);
        FcVector turned;
        eye = p + FcQuaternion::RotateVector(turned, offset, f);
        FcQuaternion qa;
        qa.SetFromMatrix(a);
        FcQuaternion both;
        FcQuaternion::Multiply(f, qa, both);
        both.ToMatrix(rotation);
    }
    FcMatrix3x3 turned = ShotRollAndShake(context, false);
    turned.MultiplyInPlace(rotation);
    FsCameraFrame::LookAt(out, turned.Row(1), eye, eye + turned.Row(2), field_of_view.Evaluate(t));
}
