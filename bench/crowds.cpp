// The crowds of the generated oval in one view: the manager's per-frame
// update (releases, moving stands, waving flags), then the visibility and
// submission of one viewport, with the camera sweeping past the stands so
// that crowds come near and go again.
#include "bench/support/LoadedOval.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiRenderList.h"
#include "platform/files/HostFile.h"
#include "sim/track/TrackLoading.h"
#include "track/ClientTrackFiles.h"
#include "track/crowds/qcCrowdEffectsData.h"
#include "track/crowds/qcCrowdManager.h"
#include "track/qcClientTrack.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Counts what it is handed and draws nothing.
class CountingList : public FiRenderList {
public:
    void Init(u32, u32) override {}
    void AddStaticFlare(const FsLensFlare&) override {}
    void AddStaticInstance(FiModel*, FiRenderContext*, const FcVector&, float) override {}
    void AddFlare(FsLensFlare*) override { ++flares; }
    void AddProjector(const FsProjector&) override {}
    void AddLight(const FsLight&) override {}
    void SetGlobalConstants(const float[6]) override {}
    void SubmitModel(FiRenderable*, FiRenderContext*) override { ++models; }
    // The camera and viewport are kept only so that the getters below can hand them back; the
    // benchmark loop itself sets neither on the list.
    void SetCamera(const FsCameraFrame& frame) override { m_camera = frame; }
    void SetViewport(const FsViewport& viewport) override { m_viewport = viewport; }
    void SetAmbientColour(const FcColour&) override {}
    void SetEnvironment(const FsRenderEnvironment&) override {}
    void Reset() override {}
    void BeginFrame() override {}
    void DisableCulling() override {}
    void EnableCulling() override {}
    const FsCameraFrame& GetCamera() override { return m_camera; }
    const FsViewport& GetViewport() override { return m_viewport; }
    void Render(const u32*) override {}
    void PrepareStaticInstances() override {}

    FiObject* Clone() const override { return nullptr; }

    // Both counts run over the whole benchmark, since Reset and BeginFrame are empty here and
    // clear nothing.
    u64 models = 0;
    u64 flares = 0;

private:
    FsCameraFrame m_camera;
    FsViewport m_viewport;
};

void CrowdsUpdatedAndSubmittedForOneView(benchmark::State& state)
{
    const std::string content = BuildFolder() + "/content/";
    std::vector<u8> trackBytes = ReadHostBytes(content + "tracks/oval/oval.fab");
    std::vector<u8> crowdBytes = ReadHostBytes(content + "graphics/sfx/tracks/oval/crowd_resources.fab");
    // The input reads straight from the vector's memory, so the vector must not be resized or go
    // away while the track is being read.
    FcMemoryInputFile trackInput(trackBytes.data(), static_cast<u32>(trackBytes.size()));
    FcString error;
    // An empty vector leaves the track null without trying to parse it, and the check further down
    // turns that into a skipped benchmark.
    qcClientTrack* track = trackBytes.empty() ? nullptr : ReadClientTrack(&trackInput, "oval", error);
    FcMemoryInputFile crowdInput(crowdBytes.data(), static_cast<u32>(crowdBytes.size()));
    auto* data = crowdBytes.empty() ? nullptr
                                    : CastObject<qcCrowdEffectsData>(
                                          ReadBinaryObject(&crowdInput, qcCrowdEffectsData::GetStaticClass()));
    if (track == nullptr || data == nullptr) {
        state.SkipWithError("the generated oval or its crowd resources are not there");
        return;
    }
    qcCrowdManager& crowds = *track->crowd_manager;
    crowds.Initialise(track->crowds, data, 100, 30, 12);
    FcVector centre;
    for (u32 i = 0; i < crowds.crowd_count; ++i) {
        // Each crowd adds its position divided by the crowd count, so the sum is the mean
        // position: with four crowds each one adds a quarter of its translation. With no crowds
        // the loop does not run and nothing is divided by zero.
        centre = centre + crowds.crowd_records[i].quad_placement.transform.translation * (1.0f / crowds.crowd_count);
    }
    CountingList list;
    FsCameraFrame camera;
    // The step is fixed, so the simulated time does not depend on how fast the benchmark runs.
    const float dt = 1.0f / 60.0f;
    u32 frame = 0;
    for (auto _ : state) {
        // One turn takes 600 frames, which is ten simulated seconds. Frame 150 gives a quarter
        // turn, about 1.571 radians, and so a camera 30 units from the centre along the third axis
        // and 2 up.
        const float a = static_cast<float>(frame % 600) / 600.0f * 6.2831853f;
        camera.position = centre + FcVector{std::cos(a) * 30.0f, 2.0f, std::sin(a) * 30.0f};
        // Visibility is worked out after the update and before the submission, so each frame
        // submits from this frame's camera and crowd state.
        crowds.Update(dt);
        crowds.UpdateVisibility(camera);
        crowds.Submit(&list);
        ++frame;
    }
    benchmark::DoNotOptimize(list.models);
    // The rate divides the iterations by the measured time and the inversion turns it over, so the
    // stored value is seconds per frame: 50 frames in 0.001 s give 0.00002.
    state.counters["us_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kInvert);
    state.counters["crowds"] = crowds.crowd_count;
    // The crowd manager was reached through the track, so its count is read above, before the
    // track is destroyed.
    track->Destroy();
    ReleaseCommonTrack();
}

} // namespace

BENCHMARK(CrowdsUpdatedAndSubmittedForOneView)->Unit(benchmark::kMicrosecond);
