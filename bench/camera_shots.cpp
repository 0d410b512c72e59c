// The cost of the generated cameras in a frame: eight shot states (eight
// views or blades) each playing the replay track shots in turn on a blade
// that moves round the generated oval, with the camera's view of each.
#include "bench/support/LoadedOval.h"
#include "blades/qiProxy.h"
#include "cameras/items/qcGeneratedCam.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/qcCameraDirector.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "graphics/camera/FsCameraFrame.h"
#include "platform/files/HostFile.h"
#include "scene/nodes/FcSceneNode.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A blade running down the middle of the track at a steady speed.
class RunningBlade : public qiProxy {
public:
    FiObject* Clone() const override { return nullptr; }
    // Motion comes from Move alone, which the benchmark calls itself with the frame time.
    void Update(const float*) override {}
    const qsCameraContext* GetCameraContext() const override { return nullptr; }
    // The getters hand out addresses of the blade's own fields, so a pointer kept by a shot shows
    // the values of the latest Move.
    const FcVector* GetVelocity() const override { return &velocity; }
    const FcVector* GetPosition() const override { return &position; }
    const FcQuaternion* GetOrientation() const override { return &orientation; }
    qsAISegmentCursor* GetTrackPosition() override { return &cursor; }
    void UpdateHover() override {}
    qiCameraItem* FindCamera(const FcString& name, FiClass* cls, qiProxy* target) override
    {
        return qcCameraDirector::Get()->FindCamera(name, cls, target);
    }

    // Advances the lap distance by speed times dt in track distance units, finds the point there,
    // and takes the velocity from how far the position moved. dt must not be zero, as it divides
    // that difference.
    void Move(float dt)
    {
        const float length = GetLapLength();
        float distance = cursor.lap_distance + speed * dt * TrackDistanceScale;
        // One subtraction is enough only while a step is shorter than a lap: with a length of
        // 1000, 1002 becomes 2.
        if (distance >= length) {
            distance -= length;
        }
        const float offsets[2] = {0.0f, 0.0f};
        // Kept before PointAtTrackDistance writes the new position, or the difference below would
        // be zero.
        const FcVector before = position;
        PointAtTrackDistance(cursor, distance, offsets, position);
        cursor.lap_distance = distance;
        velocity = (position - before) * (1.0f / dt);
    }

    FcVector velocity;
    FcVector position;
    // Move leaves this alone, so the blade does not turn with the track.
    FcQuaternion orientation;
    qsAISegmentCursor cursor;
    float speed = 150.0f;
};

void GeneratedCameraFrame(benchmark::State& state)
{
    // Declared first and so destroyed last, after the blades whose cursors point into its track.
    LoadedOval oval;
    if (oval.Track() == nullptr) {
        state.SkipWithError("no generated oval: build the content first");
        return;
    }
    FcRandom::Global();
    // A fixed seed gives every run the same starting point in the random sequence.
    FcRandomGenerator::Shared().Reset(5);
    qcCameraDirector director;
    director.mode = qcCameraDirector::kInGame;
    FcSceneNode* scene = FcSceneNode::Create();
    qcGeneratedCam* camera = qcGeneratedCam::Create();
    camera->SetName(FcString("CAM_GeneratedTrack"));
    FiSceneNode::AddItem(scene, camera);
    scene->Update(FsSceneUpdateContext{});
    director.track_cameras.Set(camera->type, camera);

    constexpr u32 kViews = 8;
    constexpr float kDt = 1.0f / 60.0f;
    // The shots are given pointers to these blades, so the blades must stay in place while the
    // shots play.
    RunningBlade blades[kViews];
    std::vector<qsShotState> shots(kViews);
    const float length = oval.Track()->ai_track_length;
    for (u32 i = 0; i < kViews; ++i) {
        RunningBlade& blade = blades[i];
        blade.cursor.p_segment = oval.Track()->GetFirstSegment()->GetFirstAISegment();
        // Spreads the blades evenly round the lap: blade 2 starts at 2/8, a quarter of the length.
        blade.cursor.lap_distance = length * static_cast<float>(i) / kViews;
        blade.speed = 120.0f + 10.0f * static_cast<float>(i);
        // Puts the blade on the track before its shot starts from it.
        blade.Move(kDt);
        shots[i].mode = director.mode;
        shots[i].StartShot(5, 1 + static_cast<s32>(i), &blade, &blade, &director, true);
    }
    float checksum = 0.0f;
    u64 playing = 0;
    for (auto _ : state) {
        for (u32 i = 0; i < kViews; ++i) {
            // The blade moves first, so the shot advances and the camera looks with this frame's
            // position.
            blades[i].Move(kDt);
            qsShotState& shot = shots[i];
            shot.Advance(kDt, &director);
            // A finished shot is replaced within the same frame, so the view below already uses
            // the new one.
            if (shot.IsOver()) {
                shot.StartShot(5, 1, &blades[i], &blades[i], &director, true);
            }
            qsCameraContext context;
            context.camera = shot.camera;
            context.shot_state = &shot;
            FsCameraFrame frame;
            // A shot without a camera asks for no view and is left out of the shown count.
            if (shot.camera != nullptr) {
                shot.camera->GetViewTransform(frame, &context);
                ++playing;
            }
            checksum += frame.position.x;
        }
    }
    benchmark::DoNotOptimize(checksum);
    // One item is a whole frame of eight views, not a single view.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["views"] = kViews;
    // The share of views that had a shot to show (1 when all did).
    state.counters["shown"] = static_cast<double>(playing) / (static_cast<double>(state.iterations()) * kViews);
    scene->Destroy();
}
BENCHMARK(GeneratedCameraFrame)->Unit(benchmark::kMicrosecond);

} // namespace
