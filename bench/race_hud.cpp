// The race HUD of four split-screen views drawn in one frame, headless at
// 640 x 480 on the software renderer: each view's dial rendered into its
// texture and pasted, the information block, markers, message and the
// blade-behind arrow, with the generated art and fonts.
#include "bench/support/BenchDevice.h"
#include "blades/qcBladeProxy.h"
#include "client/hud/qcRaceHud.h"
#include "client/session/qcClientPlayer.h"
#include "client/session/qsViewLayout.h"
#include "core/files/FcHostFolderMount.h"
#include "graphics/camera/FsCameraFrame.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "gui/qsGameFonts.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"
#include "services/locale/FcLocalisedStringRegistry.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Draws a four-way split-screen HUD over and over and reports the wall time of a finished frame.
// Setup goes from the outside in: content and device, then the application-wide device pointer,
// the strings and the fonts, and last the eight players with their blades. The HUD is updated once
// and then drawn once for each view between BeginFrame and EndFrame. Teardown runs the other way.
void RaceHudFourViews(benchmark::State& state)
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
    SetApplicationGraphicsDevice(device);
    // Called for its effect alone, since the result is dropped; any work of a first call then
    // falls outside the timed loop.
    FcPrimitiveBatch::Get();
    GetLocalisedStringRegistry().Load(FcString("text/english.csv"));
    qsGameFonts& fonts = GetGameFonts();
    LoadGameFonts(fonts);
    {
        // The HUD lives in this inner block, so it is gone before the fonts are released and the
        // device pointer is cleared.
        qcClientPlayer* players[8] = {};
        qcBladeProxy* proxies[8] = {};
        qcClientPlayer* views[4] = {};
        for (u32 i = 0; i < 8; ++i) {
            players[i] = qcClientPlayer::Create();
            proxies[i] = qcBladeProxy::Create();
            players[i]->proxy = proxies[i];
            players[i]->state = qiPlayer::kStateRacing;
            players[i]->profile.character = i;
            players[i]->profile.name = "racer";
            players[i]->lap_data.lap_count = 1;
            players[i]->lap_data.overall_position = static_cast<u8>(i + 1);
            qsBladeState& b = proxies[i]->display_state;
            // Spreads the blades sideways and ahead: the first is at x = -70, z = 150 and the last
            // at x = 70, z = 430.
            b.position = FcVector{static_cast<float>(i) * 20.0f - 70.0f, 0.0f, 150.0f + 40.0f * static_cast<float>(i)};
            b.velocity = FcVector{0.0f, 0.0f, 120.0f};
            b.rpm = 0.7f;
            b.damage = 0.3f;
            b.power_level = 0.5f;
        }
        for (u32 k = 0; k < 4; ++k) {
            // The views borrow the first four players. They own nothing, so the cleanup goes
            // through the players array alone.
            views[k] = players[k];
        }
        qcRaceHud hud;
        hud.BeginRace(3, nullptr, 0, 0);
        // An update before timing, with the same arguments as in the loop, so the first timed
        // frame does not meet a HUD that has never been updated.
        hud.Update(players, 0.016f, views, 4, 8, 0.0f, -1, FcString());
        const qsDisplayMode mode = device->display_mode;
        FsViewport viewports[4];
        for (u32 k = 0; k < 4; ++k) {
            qsViewLayout::PlaceView(4, k, mode.width, mode.height, 5000.0f, viewports[k]);
        }
        FsCameraFrame camera;
        for (auto _ : state) {
            device->BeginFrame();
            hud.Update(players, 0.016f, views, 4, 8, 0.0f, -1, FcString());
            for (u32 k = 0; k < 4; ++k) {
                hud.Draw(k, mode, viewports[k], camera, 3, 1, 0, 0.0f);
            }
            device->EndFrame();
            // Wait for the processor, so the time is the frame's.
            device->GetPlatformDevice()->BlockOnFence(device->GetPlatformDevice()->InsertFence());
        }
        for (u32 i = 0; i < 8; ++i) {
            // Each player goes before its proxy, because the player holds a pointer to it.
            players[i]->Destroy();
            proxies[i]->Destroy();
        }
    }
    // Iterations times 0.001 over seconds, inverted, gives milliseconds a frame: 200 frames in 3 s
    // give 0.2 / 3, which inverts to 15.
    state.counters["ms_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 0.001, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The fonts are released while the application still has its device; the device itself closes
    // later, when the function returns.
    ReleaseGameFonts(fonts);
    SetApplicationGraphicsDevice(nullptr);
}

}  // namespace

BENCHMARK(RaceHudFourViews)->Unit(benchmark::kMillisecond)->UseRealTime();
