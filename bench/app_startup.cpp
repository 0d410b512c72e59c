// The game's start-up to its first frame, headless on the software
// renderer: the thirteen start-up stages (with a complete hard-disk cache
// after the first round), the GUI, one frame of the loop drawn and read
// back, then the stop actions.
#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "platform/settings/PlatformSettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void StartUpToFirstFrame(benchmark::State& state)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const std::string scratch = (std::filesystem::temp_directory_path() / "qv-bench-app-startup").string();
    settings.Set("graphics", "headless");
    settings.Set("audio", "recording");
    settings.Set("pads", "none");
    settings.Set("content-dir", std::string(QV_BINARY_DIR) + "/content");
    settings.Set("cache-dir", scratch + "/z");
    settings.Set("save-dir", scratch + "/u");
    const FcArray<FcString> args;
    for (auto _ : state) {
        qcClientApp* app = qcClientApp::Create();
        app->arguments = &args;
        if (!app->Init()) {
            state.SkipWithError(app->GetFailure().GetChars());
            app->Destroy();
            break;
        }
        app->PumpFrame();
        if (app->BeginFrame()) {
            qcClient::DrawLoadingScreen(FcString(), true, 1);
            app->EndFrame();
        }
        app->Shutdown();
        app->arguments = nullptr;
        app->Destroy();
    }
    std::filesystem::remove_all(scratch);
}

}  // namespace

BENCHMARK(StartUpToFirstFrame)->Unit(benchmark::kMillisecond);
