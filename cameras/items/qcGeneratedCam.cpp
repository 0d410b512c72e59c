#include "cameras/items/qcGeneratedCam.h"

#include "cameras/CameraLinks.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/shots/qsShotState.h"
#include "graphics/camera/FsCameraFrame.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <cmath>

FC_DEFINE_CLASS(qcGeneratedCam, qiCameraItem, GetGameModule) {}

namespace {

void SetFirstFieldOfView(FcEnvelope& envelope, float value)
{
    if (envelope.keyframes.count != 0) {
        envelope.keyframes[0].value = value;
    }
}

// Across the road, and above its floor, the eye keeps this share of the AI
// section's width and height.
constexpr float kSideShare = 0.08f;
constexpr float kFloorShare = 0.1f;

// The eye brought back into the road where a shot has put it inside a wall
// or under the floor (the road's cross-section is the AI section's; above
// the walls' top the eye may stand over them). The eye as it was off the
// track or without sections.
FcVector KeptInTheRoad(const FcVector& eye)
{
    const qcCommonTrack* track = qcCommonTrack::GetCurrent();
    qcTrackSegment* first = track != nullptr ? track->GetFirstSegment() : nullptr;
    qsAISegmentCursor cursor;
    cursor.p_segment = first != nullptr ? first->GetFirstAISegment() : nullptr;
    if (cursor.p_segment == nullptr) {
        return eye;
    }
    const float t = FindNearestAISegment(eye, cursor);
    if (cursor.p_segment == nullptr || !cursor.p_segment->HasGeometry()) {
        return eye;
    }
    float offsets[2];
    float along = t;
    cursor.Update(eye, offsets, along);
    float fractions[2];
    cursor.p_segment->OffsetsToFractions(offsets[0], offsets[1], along, fractions);
    float across = fractions[0];
    float below = fractions[1];  // 1 at the floor, 0 at the section's top
    // The walls rise above the AI section: up to their top (the highest
    // point of the nearest segment's box) an eye beyond them is in a wall.
    // The segment is looked for only for an eye beside the road.
    const auto withinTheWalls = [&] {
        if (below > 0.0f) {
            return true;
        }
        FcVector probe = eye;
        const qcTrackSegment* segment = qcTrackSegment::FindNearestSegment(first, probe);
        return segment != nullptr && eye.y < segment->bounding_box.ymax;
    };
    bool moved = false;
    if (below > 1.0f - kFloorShare) {
        below = 1.0f - kFloorShare;
        moved = true;
    }
    if ((across < kSideShare || across > 1.0f - kSideShare) && withinTheWalls()) {
        across = across < kSideShare ? kSideShare : 1.0f - kSideShare;
        moved = true;
    }
    if (!moved) {
        return eye;
    }
    FcVector kept;
    cursor.p_segment->EvaluatePoint(across, below, along, kept);
    return kept;
}

} // namespace

qcGeneratedCam::qcGeneratedCam()
{
    type = FcString(kType);
    SetFirstFieldOfView(field_of_view, kDefaultFieldOfView);
}

void qcGeneratedCam::AttachTarget(qsGeneratedCameraState*, qiProxy*)
{
    SetFirstFieldOfView(field_of_view, kDefaultFieldOfView);
}

void qcGeneratedCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext* context)
{
    if (context == nullptr || context->shot_state == nullptr) {
        return;
    }
    const qsShotState& shot = *context->shot_state;
    const qsGeneratedCameraState& motion = shot.motion;
    const FcTransform& world = *GetTransform();
    const FcMatrix3x3& r = world.rotation;

    const FcVector placed = world.translation + (motion.camera_position + motion.dolly_offset) * r;
    const FcVector eye = KeptInTheRoad(placed);
    FcMatrix3x3 orientation;
    orientation.SetFromAngles(motion.yaw.value, motion.pitch.value, -motion.roll.value);
    if (IsCameraShakeOn()) {
        orientation.MultiplyInPlace(shot.output.shake_rotation);
    }
    orientation.MultiplyInPlace(r);

    float fov = motion.zoom.value;
    if (std::fabs(fov) < 1e-6f) {
        fov = GetFirstFieldOfView();
    } else {
        SetFirstFieldOfView(field_of_view, fov);
    }
    // An eye brought back into the road looks at the shot's look point from
    // where it now stands (its turn was worked out from where it was put).
    FcVector ahead = eye + orientation.Row(2);
    if (!(eye == placed)) {
        const FcVector toLook = motion.look_point_world - eye;
        if (toLook.Length() > 1e-3f) {
            ahead = motion.look_point_world;
        }
    }
    FsCameraFrame::LookAt(out, orientation.Row(1), eye, ahead, fov);
}
