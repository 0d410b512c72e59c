// The cost of one blade's server step: the race logic, the drive train and
// handling words, the midpoint sub-steps with two force evaluations each.
#include "core/random/FcRandomGenerator.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/physics/qcPhysicsModel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A blade flying over a flat floor at full throttle with a weaving steer,
// the floor reported to it as the ground probe would.
void BladeUpdate(benchmark::State& state)
{
    const float dt = 1.0f / static_cast<float>(state.range(0));
    const qsSimFrame frame = qsSimFrame::FromSeconds(dt);
    FcRandomGenerator::Shared().Reset(5);
    qcBladeSim* blade = qcBladeSim::Create();
    blade->PostLoad();
    blade->held_last_step = false;
    blade->drop_stage = 3;
    qsSimState s;
    blade->GetState(s);
    s.position = {0.0f, 6.0f, 0.0f};
    s.ground_distance = 6.0f;
    blade->SetState(s);
    blade->yoke.Reset();
    blade->yoke.throttle.value = 1.0f;

    u32 step = 0;
    for (auto _ : state) {
        blade->yoke.steer.value = std::sin(static_cast<float>(step++) * 0.02f);
        blade->ground_distance = blade->position.y;
        blade->Update(frame, false);
        benchmark::DoNotOptimize(blade->position);
    }
    state.counters["substeps"] = static_cast<double>(qcBladeSim::SubStepCount(dt));
    blade->Destroy();
}
// 60 Hz frames (one sub-step) and the clock's longest frame, 100 ms (four).
BENCHMARK(BladeUpdate)->Arg(60)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
