#include "cameras/items/qcCutsceneCam.h"

#include "cameras/items/qcDollyCam.h"
#include "cameras/items/qsCameraContext.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"

FC_DEFINE_CLASS(qcCutsceneCam, qiTrackCam, GetGameModule) {}

void qcCutsceneCam::PostLoad()
{
    FindPathNodes(p_node, path_node, parent_path_node);
    if (path_node != nullptr) {
        EnterInDirector();
    }
}

float qcCutsceneCam::GetLength() const
{
    return path_node != nullptr ? GetPathDuration(path_node->motion) : 0.0f;
}

void qcCutsceneCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext* context)
{
    if (context == nullptr || path_node == nullptr) {
        return;
    }
    const float t = ShotPathTime(context->elapsed, context->duration, GetLength());
    FcMatrix3x3 a;
    FcVector eye;
    EvaluatePath(path_node, parent_path_node, t, a, eye);
    FsCameraFrame::LookAt(out, a.Row(1), eye, eye + a.Row(2), field_of_view.Evaluate(t));
}
