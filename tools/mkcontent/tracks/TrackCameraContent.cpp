#include "tools/mkcontent/tracks/TrackCameraContent.h"

#include "cameras/items/qcCutsceneCam.h"
#include "cameras/items/qcTrackDollyCam.h"
#include "cameras/items/qcTrackFixedCam.h"
#include "cameras/items/qcTrackingCam.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "tools/mkcontent/common/SceneBuilder.h"

#include <cstdio>

namespace {

constexpr u32 kCamerasPerKind = 4;
constexpr u16 kTranslation = 7;  // channels x, y, z
constexpr float kSide = 30.0f;   // beside the track
constexpr float kHeight = 10.0f;

FcVector Centre(const qcCommonTrack& common, u32 index)
{
    const u32 count = common.segments.count;
    const qcTrackSegment* segment = count != 0 ? common.segments[index % count] : nullptr;
    return segment != nullptr ? segment->bounding_sphere.position : FcVector{};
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
    const FcVector side{kSide, kHeight, 0.0f};
    for (u32 i = 0; i < kCamerasPerKind; ++i) {
        // Fixed cameras stand at even steps around the lap, dollies half a
        // step on, so that a blade anywhere has one of either near.
        const u32 at = i * segments / kCamerasPerKind;
        const u32 dollyAt = at + segments / (2 * kCamerasPerKind);
        FcSceneNode* stand = b.Node(root, Centre(common, at) + side, -1.5707964f);
        qcTrackFixedCam* fixed = b.Item<qcTrackFixedCam>(stand);
        Name(fixed, "CAM_TrackFixed", i);
        if (fixed != nullptr) {
            // A slow zoom in over the first four seconds.
            FcEnvelope::sKeyframe end = fixed->field_of_view.keyframes[0];
            end.time = 4.0f;
            end.value = 0.6f;
            if (fixed->field_of_view.keyframes.Add(end) == nullptr) {
                b.Fail();
            }
        }
        FcRealTimeAnimationNode* path =
            Path(b, root, Centre(common, dollyAt) + side, Centre(common, dollyAt + 1) + side, 4.0f);
        Name(b.Item<qcTrackDollyCam>(path), "CAM_TrackDolly", i);
    }
    FcSceneNode* watch = b.Node(root, Centre(common, 0) + side);
    b.Item<qcTrackingCam>(watch);
    FcRealTimeAnimationNode* flight = Path(b, root, Centre(common, segments - 1) + FcVector{0.0f, 40.0f, 0.0f},
                                           Centre(common, 1) + FcVector{0.0f, 15.0f, 0.0f}, 6.0f);
    qcCutsceneCam* cutscene = b.Item<qcCutsceneCam>(flight);
    if (cutscene != nullptr) {
        cutscene->SetName(FcString("CAM_Cutscene"));
    }
}
