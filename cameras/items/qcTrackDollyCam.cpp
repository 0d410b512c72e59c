#include "cameras/items/qcTrackDollyCam.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qsCameraContext.h"
#include "graphics/camera/FsCameraFrame.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"

#include <cmath>

FC_DEFINE_CLASS(qcTrackDollyCam, qiTrackCam, GetGameModule)
{
    FC_FIELD(lead_in);
    FC_FIELD(lead_out);
}

void qcTrackDollyCam::PostLoad()
{
    path_node = CastObject<FcRealTimeAnimationNode>(p_node);
    if (path_node == nullptr || qcCommonTrack::GetCurrent() == nullptr) {
        return;
    }
    const FcTransformEnvelope& motion = path_node->motion;
    FcTransform first;
    FcTransform last;
    const u32 keys = motion.keyframes.count;
    motion.EvaluateTransform(keys != 0 ? motion.keyframes[0].time : 0.0f, first);
    motion.EvaluateTransform(keys != 0 ? motion.keyframes[keys - 1].time : 0.0f, last);
    LapDistanceOf(first.translation, path_start);
    LapDistanceOf(last.translation, path_end);
    const float lap = GetLapLength();
    path_span = WrapDifference(path_end - path_start, lap);
    lead_in = WrapLap(path_start - lead_in * RaceDistanceScale, lap);
    lead_out = WrapLap(path_end + lead_out * RaceDistanceScale, lap);
    EnterInDirector();
}

bool qcTrackDollyCam::IsUsableFor(qiProxy* target) const
{
    const qsAISegmentCursor* at = GetProxyTrackPosition(target);
    if (target == nullptr || at == nullptr) {
        return true;
    }
    return IsInStretch(at->lap_distance, lead_in, lead_out, GetLapLength());
}

float qcTrackDollyCam::PathTimeAt(float d, float duration) const
{
    // A path whose ends lie at one lap distance has no span to divide by:
    // the camera stays at the path's start.
    if (path_span == 0.0f) {
        return 0.0f;
    }
    const float t = (d - path_start) / path_span * duration;
    return t < 0.0f ? 0.0f : (t > duration ? duration : t);
}

void qcTrackDollyCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext* context)
{
    if (context == nullptr || context->target == nullptr || path_node == nullptr) {
        return;
    }
    const qsAISegmentCursor* at = GetProxyTrackPosition(context->target);
    const float d = at != nullptr ? at->lap_distance : 0.0f;
    const float t = PathTimeAt(d, GetPathDuration(path_node->motion));
    FcTransform pose;
    path_node->motion.EvaluateTransform(t, pose);
    const FcVector eye = pose.translation;
    const FcVector target = GetProxyPosition(context->target);
    const float distance = (target - eye).Length();
    const float fov = std::atan(50.0f / distance);
    FsCameraFrame::LookAt(out, FcVector{0.0f, 1.0f, 0.0f}, eye, target, fov);
}
