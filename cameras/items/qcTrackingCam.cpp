/*
 * Films a moving target from a standing place on the track and picks a new place once the target
 * is out of reach. GetViewTransform does it all in one pass: it settles the position, eases the
 * field of view, then aims. Position and field of view carry over between calls, so each frame
 * depends on the ones before.
 */
#include "cameras/items/qcTrackingCam.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qsCameraContext.h"
#include "graphics/camera/FsCameraFrame.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <cmath>

FC_DEFINE_CLASS(qcTrackingCam, qiTrackCam, GetGameModule) {}

namespace {

bool IsBeyondReach(const FcVector& d)
{
    const float r = qcTrackingCam::kReach;
    // The axis tests only settle clear cases early; the squared length alone gives the same
    // answer.
    return std::fabs(d.x) > r || std::fabs(d.y) > r || std::fabs(d.z) > r || d.LengthSquared() > r * r;
}

} // namespace

qcTrackingCam::qcTrackingCam()
{
    type = FcString(kType);
}

void qcTrackingCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext* context)
{
    qiProxy* target = context != nullptr ? context->target : nullptr;
    const FcVector t = GetProxyPosition(target);
    const qcCommonTrack* track = qcCommonTrack::GetCurrent();
    if (IsBeyondReach(t - position) && track != nullptr) {
        // The search starts at the target's own segment, or at the track's first one when the
        // target has no track position.
        const qsAISegmentCursor* at = GetProxyTrackPosition(target);
        qcAISegment* start = at != nullptr ? at->p_segment : nullptr;
        if (start == nullptr && track->GetFirstSegment() != nullptr) {
            start = track->GetFirstSegment()->GetFirstAISegment();
        }
        // One lap of the ring at most: on a track smaller than the reach no
        // centre qualifies, and the camera stays where it is.
        qcAISegment* s = start;
        while (s != nullptr) {
            FcVector centre;
            s->EvaluatePoint(0.5f, 0.5f, 0.5f, centre);
            // The new place is itself beyond reach, so the search runs again on later calls until
            // the target has come within 350 of the camera.
            if (IsBeyondReach(centre - t)) {
                position = centre;
                break;
            }
            s = s->p_next;
            if (s == start) {
                break;
            }
        }
    }

    const float r = (position - t).ApproxLength();
    // With the camera on its target the division would fail, so the field of view is kept.
    if (r >= 1e-6f) {
        // At a distance of 300 the wanted angle is atan(0.1), about 0.1 radians. The view moves
        // there by 0.3 radians a second, and each step stops at the wanted value instead of
        // passing it.
        const float wanted = std::atan(30.0f / r);
        const float step = 0.3f * (context != nullptr ? context->dt : 0.0f);
        if (fov < wanted) {
            fov = fov + step < wanted ? fov + step : wanted;
        } else if (fov > wanted) {
            fov = fov - step > wanted ? fov - step : wanted;
        }
    }
    const FcVector d = t - position;
    const bool hasLook = target != nullptr && (std::fabs(d.x) >= 1e-6f || std::fabs(d.y) >= 1e-6f || std::fabs(d.z) >= 1e-6f);
    // Without a direction to look in, the camera faces along the world's z axis.
    const FcVector look = hasLook ? t : position + FcVector{0.0f, 0.0f, 1.0f};
    FsCameraFrame::LookAt(out, FcVector{0.0f, 1.0f, 0.0f}, position, look, fov);
}
