// Frames a second of the console graphics device drawing the test card
// headless at 640 x 480 on the software renderer: BeginFrame (which waits
// for the previous frame and presents it), the card, EndFrame.
#include "bench/support/BenchDevice.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/xbox/device/FcTestCard.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"

#include <benchmark/benchmark.h>

namespace {

void TestCardFrames(benchmark::State& state)
{
    BenchDevice opened("headless", true);
    fcGraphicsDeviceXbox* device = opened.Get();
    if (device == nullptr) {
        state.SkipWithError(opened.Error());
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
}

} // namespace

BENCHMARK(TestCardFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
