/*
 * Gives a fixed trackside camera its stretch of the lap and plays its zoom. PostLoad turns the two
 * lead distances into lap positions in place, and IsUsableFor later tests a target's lap distance
 * against them. Update advances the zoom time that GetViewTransform evaluates.
 */
#include "cameras/items/qcTrackFixedCam.h"

#include "cameras/CameraLinks.h"
#include "graphics/camera/FsCameraFrame.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/track/qcCommonTrack.h"

FC_DEFINE_CLASS(qcTrackFixedCam, qiTrackCam, GetGameModule)
{
    FC_FIELD(lead_in);
    FC_FIELD(lead_out);
}

void qcTrackFixedCam::PostLoad()
{
    Reset();
    if (qcCommonTrack::GetCurrent() == nullptr) {
        return;
    }
    // LapDistanceOf leaves c at 0 when it finds no segment, so the stretch then lies around the
    // start line.
    float c = 0.0f;
    LapDistanceOf(ComputeWorldTransform().translation, c);
    const float lap = GetLapLength();
    // The fields change here from lengths to lap positions, so this must run once per loaded
    // value. With c = 2, a lap of 100 and both leads 500, 500 / 120 is 4.17: lead_in becomes 97.83
    // and lead_out 6.17.
    lead_in = WrapLap(c - lead_in * RaceDistanceScale, lap);
    lead_out = WrapLap(c + lead_out * RaceDistanceScale, lap);
    EnterInDirector();
}

void qcTrackFixedCam::Update(FsSceneUpdateContext*, float dt)
{
    const u32 keys = field_of_view.keyframes.count;
    const float length = keys == 0 ? 0.0f : field_of_view.keyframes[keys - 1].time - field_of_view.keyframes[0].time;
    zoom_time += dt;
    if (zoom_time > length) {
        zoom_time = length;
    }
}

bool qcTrackFixedCam::IsUsableFor(qiProxy* target) const
{
    const qsAISegmentCursor* at = GetProxyTrackPosition(target);
    if (target == nullptr || at == nullptr) {
        return true;
    }
    return IsInStretch(at->lap_distance, lead_in, lead_out, GetLapLength());
}

void qcTrackFixedCam::GetViewTransform(FsCameraFrame& out, const qsCameraContext*)
{
    const FcTransform& world = *GetTransform();
    const FcVector eye = world.translation;
    FsCameraFrame::LookAt(out, world.rotation.Row(1), eye, eye + world.rotation.Row(2),
                          field_of_view.Evaluate(zoom_time));
}
