// One view of the generated oval with eight blades on its grid, each frame
// the client track's update and Render: headless at 640 x 480 (ms a frame,
// drawing included), and over the recording backend (µs a frame: the
// client's own work without drawing).
#include "bench/support/BenchDevice.h"
#include "core/files/FcHostFolderMount.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"
#include "track/qcClientTrack.h"

// The scene is the one the race picture test draws.
#include "tests/track/RaceSceneSupport.cpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void RaceView(benchmark::State& state, const char* backend)
{
    BenchDevice opened(backend);
    fcGraphicsDeviceXbox* device = opened.Get();
    if (device == nullptr) {
        state.SkipWithError(opened.Error());
        return;
    }
    FcHostFolderMount content;
    FcString error;
    if (!content.Mount(std::string(QV_BINARY_DIR) + "/content", error)) {
        state.SkipWithError(error.GetChars());
    } else {
        tRaceScene race(8, device);
        if (!race.Ok()) {
            state.SkipWithError(race.Error().c_str());
        } else {
            for (u32 i = 0; i < 30; ++i) {
                race.Step(1.0f / 60.0f, 60.0f, 1.0f, 0.9f);
            }
            const FsViewport viewport = device->GetViewport();
            for (auto _ : state) {
                race.Step(1.0f / 60.0f, 60.0f, 1.0f, 0.9f);
                device->BeginFrame();
                race.track->Render(false, viewport, race.ChaseCamera(), true);
                device->EndFrame();
            }
            device->GetPlatformDevice()->BlockOnFence(device->GetPlatformDevice()->InsertFence());
        }
    }
}

void RaceViewHeadless(benchmark::State& state)
{
    RaceView(state, "headless");
}
BENCHMARK(RaceViewHeadless)->Unit(benchmark::kMillisecond);

void RaceViewClientCpu(benchmark::State& state)
{
    RaceView(state, "recording");
}
BENCHMARK(RaceViewClientCpu)->Unit(benchmark::kMicrosecond);

} // namespace
