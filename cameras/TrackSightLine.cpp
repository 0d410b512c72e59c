#include "cameras/TrackSightLine.h"

#include "core/maths/FsRay.h"
#include "sim/geometry/GeometryTests.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "sim/track/qsTrackContact.h"

namespace {

// The ray stops this far short of the point (a blade's origin lies within
// its hull, and its floor just below).
constexpr float kShortOfPoint = 1.0f;

} // namespace

bool TrackHidesPoint(const FcVector& eye, const FcVector& point)
{
    const qcCommonTrack* track = qcCommonTrack::GetCurrent();
    const float distance = (point - eye).Length();
    if (track == nullptr || !(distance > kShortOfPoint)) {
        return false;
    }
    FsRay ray;
    ray.SetFromPoints(eye, point);
    const float reach = (distance - kShortOfPoint) / distance;
    const FcVector end = ray.PointAt(reach);
    for (u32 i = 0; i < track->segments.count; ++i) {
        qcTrackSegment* segment = track->segments[i];
        if (segment == nullptr || !SegmentHitsSphere(eye, end, segment->bounding_sphere)) {
            continue;
        }
        qsTrackContact contact;
        contact.t = reach;
        // The query answers whether the contact holds a hit, ours included.
        if (track->QueryContact(contact, ray, segment, false) && contact.t < reach) {
            return true;
        }
    }
    return false;
}
