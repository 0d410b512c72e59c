#include "tools/mkcontent/tracks/TrackCameraContent.h"

#include "cameras/items/qcCutsceneCam.h"
#include "cameras/items/qcTrackDollyCam.h"
#include "cameras/items/qcTrackFixedCam.h"
#include "cameras/items/qcTrackingCam.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tools/mkcontent/common/SceneBuilder.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr u32 kCamerasPerKind = 4;
constexpr u16 kTranslation = 7;  // channels x, y, z
// Cameras stand over the floor, inside the walls near the right-hand one
// and as high above the floor as the AI sections are tall twice over: above
// the walls' tops, so that no wall stands between a camera and the blades.
constexpr float kAcross = 0.8f;
constexpr float kAbove = -1.0f;  // fractions ceiling (0) to floor (1)
// A fixed camera looks back along the track at the blades coming to it,
// over this stretch before it and a little past it (in 1/120 of a track
// unit, as the camera keeps them).
constexpr float kFixedLeadIn = 150.0f * 120.0f;
constexpr float kFixedLeadOut = 5.0f * 120.0f;

const qcAISegment* SectionOf(const qcCommonTrack& common, u32 index)
{
    const u32 count = common.segments.count;
    const qcTrackSegment* segment = count != 0 ? common.segments[index % count] : nullptr;
    return segment != nullptr ? segment->GetFirstAISegment() : nullptr;
}

FcVector Centre(const qcCommonTrack& common, u32 index)
{
    const u32 count = common.segments.count;
    const qcTrackSegment* segment = count != 0 ? common.segments[index % count] : nullptr;
    return segment != nullptr ? segment->bounding_sphere.position : FcVector{};
}

// Where a camera of segment index stands: over the floor by the right-hand
// wall, above the walls.
FcVector Stand(const qcCommonTrack& common, u32 index)
{
    const qcAISegment* section = SectionOf(common, index);
    if (section == nullptr) {
        return Centre(common, index) + FcVector{0.0f, 20.0f, 0.0f};
    }
    FcVector at;
    section->EvaluatePoint(kAcross, kAbove, 0.0f, at);
    return at;
}

// The heading (about y) that looks from segment index back down the track
// to the segment behind's floor.
float HeadingBack(const qcCommonTrack& common, u32 index)
{
    const u32 count = common.segments.count;
    const FcVector from = Centre(common, index);
    const FcVector to = Centre(common, index + count - 1);
    return std::atan2(to.x - from.x, to.z - from.z);
}

// A path node from a to b over seconds, keyed linearly.
FcRealTimeAnimationNode* Path(SceneBuilder& b, FiSceneNode* root, const FcVector& from, const FcVector& to,
                              float seconds)
{
    FcRealTimeAnimationNode* path = b.Node<FcRealTimeAnimationNode>(root, from);
    if (path != nullptr) {
        b.Motion(path, path->motion, kTranslation, FcTransformEnvelope::kClamp, {0.0f, seconds},
                 {from.x, from.y, from.z, to.x, to.y, to.z});
    }
    return path;
}

void Name(qiCameraItem* camera, const char* kind, u32 index)
{
    if (camera != nullptr) {
        char name[40];
        std::snprintf(name, sizeof name, "%s%u", kind, index);
        camera->SetName(FcString(name));
    }
}

} // namespace

void AddTrackCameras(SceneBuilder& b, FiSceneNode* root, const qcCommonTrack& common)
{
    const u32 segments = common.segments.count;
    if (root == nullptr || segments == 0) {
        return;
    }
    for (u32 i = 0; i < kCamerasPerKind; ++i) {
        // Fixed cameras stand at even steps around the lap, dollies half a
        // step on, so that a blade anywhere has one of either near.
        const u32 at = i * segments / kCamerasPerKind;
        const u32 dollyAt = at + segments / (2 * kCamerasPerKind);
        FcSceneNode* stand = b.Node(root, Stand(common, at), HeadingBack(common, at));
        qcTrackFixedCam* fixed = b.Item<qcTrackFixedCam>(stand);
        Name(fixed, "CAM_TrackFixed", i);
        if (fixed != nullptr) {
            fixed->lead_in = kFixedLeadIn;
            fixed->lead_out = kFixedLeadOut;
            // A slow zoom in over the first four seconds.
            FcEnvelope::sKeyframe end = fixed->field_of_view.keyframes[0];
            end.time = 4.0f;
            end.value = 0.6f;
            if (fixed->field_of_view.keyframes.Add(end) == nullptr) {
                b.Fail();
            }
        }
        FcRealTimeAnimationNode* path = Path(b, root, Stand(common, dollyAt), Stand(common, dollyAt + 1), 4.0f);
        Name(b.Item<qcTrackDollyCam>(path), "CAM_TrackDolly", i);
    }
    FcSceneNode* watch = b.Node(root, Stand(common, 0));
    b.Item<qcTrackingCam>(watch);
    FcRealTimeAnimationNode* flight = Path(b, root, Centre(common, segments - 1) + FcVector{0.0f, 40.0f, 0.0f},
                                           Centre(common, 1) + FcVector{0.0f, 15.0f, 0.0f}, 6.0f);
    qcCutsceneCam* cutscene = b.Item<qcCutsceneCam>(flight);
    if (cutscene != nullptr) {
        cutscene->SetName(FcString("CAM_Cutscene"));
    }
}
