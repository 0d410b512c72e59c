// Frames a second of the console graphics device drawing the test card
// headless at 640 x 480 on the software renderer: BeginFrame (which waits
// for the previous frame and presents it), the card, EndFrame.
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/xbox/device/FcTestCard.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"

#include <benchmark/benchmark.h>

namespace {

void TestCardFrames(benchmark::State& state)
{
    platform::PlatformSettings::Instance().Set("graphics", "headless");
    FiGraphicsDevice* made = CreateGraphicsDevice("FGraphicsDeviceXbox");
    fcGraphicsDeviceXbox* device = CastObject<fcGraphicsDeviceXbox>(made);
    if (device == nullptr || !device->Init(nullptr)) {
        state.SkipWithError("no graphics device");
        DestroyDevice(made, "FGraphicsDeviceXbox");
        return;
    }
    for (const qsDisplayMode& mode : device->adapters[0].modes) {
        if (mode.height == 480 && mode.refresh_rate == 60 && mode.flags == qsDisplayMode::kProgressive) {
            device->SetDisplayMode(mode);
        }
    }
    if (!device->Open()) {
        state.SkipWithError(device->GetLastError().c_str());
        device->Shutdown();
        DestroyDevice(made, "FGraphicsDeviceXbox");
        return;
    }
    FcTestCard card;
    u32 frame = 0;
    for (auto _ : state) {
        device->BeginFrame();
        card.Draw(*device, frame++);
        device->EndFrame();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(device->GetWidth()) + " x " + std::to_string(device->GetHeight()));
    card.Release();
    device->Close();
    device->Shutdown();
    DestroyDevice(made, "FGraphicsDeviceXbox");
}

} // namespace

BENCHMARK(TestCardFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
