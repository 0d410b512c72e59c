// A frame's post-processing on the console device, headless at 640 x 480 on
// the software renderer: the end of 3D (halving, blur, speed-blur feedback,
// glow, glare streaks, metering image, in-game screen copy) and the
// composite of one full-screen view with metering, over a frame of the post
// card's scene. The frame's own start (BeginFrame, which waits for the
// previous frame) is measured apart.
#include "core/files/FcHostFolderMount.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/xbox/device/FcPostCard.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"

#include <benchmark/benchmark.h>

namespace {

constexpr const char* kModule = "FGraphicsDeviceXbox";

fcGraphicsDeviceXbox* OpenHeadless(FiGraphicsDevice*& made)
{
    platform::PlatformSettings::Instance().Set("graphics", "headless");
    made = CreateGraphicsDevice(kModule);
    fcGraphicsDeviceXbox* device = CastObject<fcGraphicsDeviceXbox>(made);
    if (device == nullptr || !device->Init(nullptr)) {
        return nullptr;
    }
    for (const qsDisplayMode& mode : device->adapters[0].modes) {
        if (mode.height == 480 && mode.refresh_rate == 60 && mode.flags == qsDisplayMode::kProgressive) {
            device->SetDisplayMode(mode);
        }
    }
    return device->Open() ? device : nullptr;
}

void Close(fcGraphicsDeviceXbox* device, FiGraphicsDevice*& made)
{
    if (device != nullptr) {
        device->Close();
        device->Shutdown();
    }
    DestroyDevice(made, kModule);
}

void PostChain(benchmark::State& state)
{
    FcHostFolderMount content;
    FcString error;
    content.Mount(std::string(QV_BINARY_DIR) + "/content", error);
    FiGraphicsDevice* made = nullptr;
    fcGraphicsDeviceXbox* device = OpenHeadless(made);
    if (device == nullptr) {
        state.SkipWithError("no headless graphics device");
        Close(device, made);
        return;
    }
    device->InitScreenEffects();
    FsPostProcessSettings settings = FcPostCard::Settings();
    settings.auto_exposure = true;
    settings.adaptation_rate = 0.4f;
    settings.exposure_gain = 1.0f;
    settings.exposure_target = 0.5f;
    settings.exposure_sky_target = 0.5f;
    FsViewport whole;
    {
        FcPostCard card;
        device->BeginFrame();
        card.Draw(*device);
        for (auto _ : state) {
            device->End3D();
            device->SetViewport(whole);
            device->PostProcess(settings);
            // Wait for the processor, so the time is the chain's.
            device->GetPlatformDevice()->BlockOnFence(device->GetPlatformDevice()->InsertFence());
        }
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Close(device, made);
}

} // namespace

BENCHMARK(PostChain)->Unit(benchmark::kMillisecond)->UseRealTime();
