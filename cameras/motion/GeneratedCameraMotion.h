#pragma once

// The motion of generated cameras: from the frames of a shot's two targets,
// the block's two point specifications place a camera point and a look
// point, which five smoothed channels turn into yaw, pitch, roll, field of
// view and dolly distance. Also the target's motion and the shake rotation.

#include "cameras/motion/qsGeneratedCameraOutput.h"
#include "cameras/motion/qsGeneratedCameraState.h"
#include "sim/ai/qsAISegmentCursor.h"

class qiCameraItem;
class qiProxy;

// What a generated camera's update reads of its shot state, in the order
// the state keeps them.
struct qsGeneratedShot {
    qiCameraItem* camera = nullptr;
    qiProxy* target = nullptr;
    qiProxy* second_target = nullptr;
    float duration = 0.0f;
};

// A target's frame: its axes (rows right, up, forward), its position, and
// where it is on the track.
struct qsTargetFrame {
    FcMatrix3x3 rotation;
    FcVector position;
    qsAISegmentCursor track;
};

// The proxy's frame; without one the identity at the origin, at the start
// of the track's first section.
qsTargetFrame GetTargetFrame(qiProxy* proxy);

// For a spec along the track (modes 3 and 5): an across or up fraction of
// -1 becomes a random one in [lo, hi], across first.
void ResolveRandomFractions(qsCameraPointSpec& spec, float lo, float hi);

// The point spec places at progress phase, from origin and axes (rows
// right, up, forward) and the track position.
FcVector EvaluatePointSpec(const qsCameraPointSpec& spec, const FcVector& origin, const FcMatrix3x3& axes,
                           const qsAISegmentCursor& track, float phase);

// The camera point and look point of a block (both come in holding their
// defaults, kept by a motion type that places nothing). Never the same
// point: equal ones move the look point 0.001 along z.
void PlaceShotPoints(const qsGeneratedCameraBlock& block, const qsTargetFrame& frame1, const qsTargetFrame& frame2,
                     float phase, float field_of_view, FcVector& camera_point, FcVector& look_point);

// A small random turn growing with the blade's own speed (three draws of
// the shared source always).
void ComputeBladeShake(const FcVector& local_velocity, float dt, FcMatrix3x3& rotation);
// A small random turn while a blade passes close by the camera at position
// (three draws of the shared generator always).
void ComputeTrackShake(qiProxy* const* proxies, u32 count, const FcVector& position, float dt,
                       FcMatrix3x3& rotation);

// One update of a shot's motion. first marks the settling updates of a
// shot's beginning: every channel then snaps (unless still delayed), and a
// fixed-position camera is placed.
void UpdateGeneratedCamera(qsGeneratedCameraState& state, float dt, qsGeneratedCameraOutput& out,
                           const qsGeneratedShot& shot, float elapsed, bool first);
