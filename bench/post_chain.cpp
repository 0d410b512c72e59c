// A frame's post-processing on the console device, headless at 640 x 480 on
// the software renderer: the end of 3D (halving, blur, speed-blur feedback,
// glow, glare streaks, metering image, in-game screen copy) and the
// composite of one full-screen view with metering, over a frame of the post
// card's scene; and the composites of four split-screen views. The frame's own start (BeginFrame, which waits for the
// previous frame) is measured apart. The chain's halves and two of its
// passes are measured on their own too: LP_NUM_THREADS=0 keeps the
// software renderer on the calling thread, so that CPU time is comparable
// on a loaded machine.
#include "bench/support/BenchDevice.h"
#include "core/files/FcHostFolderMount.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/xbox/device/FcPostCard.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"

#include <benchmark/benchmark.h>

namespace {

FsPostProcessSettings BenchSettings()
{
    FsPostProcessSettings settings = FcPostCard::Settings();
    settings.auto_exposure = true;
    settings.adaptation_rate = 0.4f;
    settings.exposure_gain = 1.0f;
    settings.exposure_target = 0.5f;
    settings.exposure_sky_target = 0.5f;
    return settings;
}

// Runs step once a frame over the post card's scene, waiting for the
// processor after each, so that the time is the step's.
template <typename Step>
void RunFrames(benchmark::State& state, Step step)
{
    FcHostFolderMount content;
    FcString error;
    content.Mount(std::string(QV_BINARY_DIR) + "/content", error);
    BenchDevice opened("headless", true);
    fcGraphicsDeviceXbox* device = opened.Get();
    if (device == nullptr) {
        state.SkipWithError(opened.Error());
        return;
    }
    device->InitScreenEffects();
    {
        FcPostCard card;
        device->BeginFrame();
        card.Draw(*device);
        // One whole chain first, so that every target and program exists.
        device->End3D();
        device->GetPlatformDevice()->BlockOnFence(device->GetPlatformDevice()->InsertFence());
        const platform::DeviceCounters before = device->GetPlatformDevice()->Counters();
        for (auto _ : state) {
            step(*device);
            device->GetPlatformDevice()->BlockOnFence(device->GetPlatformDevice()->InsertFence());
        }
        // The renderer's pieces of work and target changes a frame: the
        // figures that do not depend on the machine's load.
        const platform::DeviceCounters after = device->GetPlatformDevice()->Counters();
        const double frames = state.iterations() != 0 ? static_cast<double>(state.iterations()) : 1.0;
        state.counters["scenes"] = static_cast<double>(after.scenes - before.scenes) / frames;
        state.counters["targets"] = static_cast<double>(after.target_changes - before.target_changes) / frames;
        state.counters["drains"] = static_cast<double>(after.drains - before.drains) / frames;
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The whole chain: the end of 3D and the composite of one full-screen view.
void PostChain(benchmark::State& state)
{
    const FsPostProcessSettings settings = BenchSettings();
    RunFrames(state, [&](fcGraphicsDeviceXbox& device) {
        device.End3D();
        device.SetViewport(FsViewport{});
        device.PostProcess(settings);
    });
}

void End3DOnly(benchmark::State& state)
{
    RunFrames(state, [](fcGraphicsDeviceXbox& device) { device.End3D(); });
}

void CompositeOnly(benchmark::State& state)
{
    const FsPostProcessSettings settings = BenchSettings();
    RunFrames(state, [&](fcGraphicsDeviceXbox& device) {
        device.SetViewport(FsViewport{});
        device.PostProcess(settings);
    });
}

// The composites of four split-screen views, each a quarter of the display
// reading its copies of the inputs. Split screen sets no speed blur, and the
// composite then leaves out its speed-blur step (and that step's sample);
// argument 1 gives the views a speed blur, for comparison.
void SplitScreenComposites(benchmark::State& state)
{
    FsPostProcessSettings settings = BenchSettings();
    settings.speed_blur = state.range(0) != 0 ? 0.3f : 0.0f;
    RunFrames(state, [&](fcGraphicsDeviceXbox& device) {
        for (s32 i = 0; i < 4; ++i) {
            FsViewport view;
            view.width = 320;
            view.height = 240;
            view.x = (i % 2) * view.width;
            view.y = (i / 2) * view.height;
            device.SetViewport(view);
            device.PostProcess(settings);
        }
        device.SetViewport(FsViewport{});
    });
}

// The scene halved into the half view (the two-tap kernel at 320 x 240).
void HalveScene(benchmark::State& state)
{
    RunFrames(state, [](fcGraphicsDeviceXbox& device) {
        device.FilterTexture(device.back_buffer_texture, device.half_view, fcGraphicsDeviceXbox::kPairTaps,
                             fcGraphicsDeviceXbox::kPair, 2, 2);
    });
}

// One four-tap kernel over a quarter-size target (160 x 120).
void QuarterFilter(benchmark::State& state)
{
    RunFrames(state, [](fcGraphicsDeviceXbox& device) {
        device.BeginScreenPasses();
        device.SetPostTarget(1);
        device.FilterPostTarget(0, fcGraphicsDeviceXbox::kLineTaps, fcGraphicsDeviceXbox::kHorizontal, false);
        device.EndScreenPasses();
    });
}

} // namespace

BENCHMARK(PostChain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(End3DOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompositeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SplitScreenComposites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HalveScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QuarterFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
