// One frame of controller input for four players: each controller maps its
// 30 bindings into a qcYoke (Update), then applies key repeat. Nothing is
// allocated per frame and controls are never looked up by name.
#include "client/input/qcXboxController.h"
#include "core/time/FcFrameClock.h"
#include "services/input/FsInputPortRecord.h"
#include "services/input/fcGamepadXbox.h"
#include "sim/controls/qcYoke.h"

#include <benchmark/benchmark.h>

#include <new>
#include <string>

namespace {

struct Player {
    FsInputPortRecord record;
    fcGamepadXbox* pad = nullptr;
    qcXboxController* controller = nullptr;
    qcYoke yoke;
};

void FourPlayersOneFrame(benchmark::State& state)
{
    Player players[4];
    for (u32 i = 0; i < 4; ++i) {
        Player& p = players[i];
        const std::string name = "XBox Gamepad" + std::to_string(i);
        p.pad = new (std::nothrow) fcGamepadXbox(&p.record, FiInputController::kTypeGamepad,
                                                 FcString(name.c_str()), i, fcGamepadXbox::kInstanceGuids[i]);
        p.controller = qcXboxController::Create();
        p.controller->AttachDevice(p.pad);
        p.controller->SelectConfiguration(i % 3);
    }
    FcFrameClock& clock = FcFrameClock::Global();
    u32 frame = 0;
    for (auto _ : state) {
        ++frame;
        clock.application_total += 16;
        clock.application_frame_ms = 16;
        for (Player& p : players) {
            // Sticks and buttons that change every few frames.
            p.record.normalised[0] = (frame & 8) != 0 ? 0.9f : -0.1f;
            p.record.normalised[2] = (frame & 16) != 0 ? -0.6f : 0.0f;
            p.record.analog[0] = (frame & 4) != 0 ? 255 : 0;
            p.record.buttons = static_cast<u16>(frame & 0x1F);
            p.controller->Update(p.yoke);
            p.controller->ApplyRepeat(p.yoke);
            benchmark::DoNotOptimize(p.yoke);
        }
    }
    for (Player& p : players) {
        p.controller->Destroy();
        delete p.pad;
    }
}
BENCHMARK(FourPlayersOneFrame);

} // namespace
