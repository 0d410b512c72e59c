// The cost of posing the pilots of a race: eight characters evaluated in one
// frame (layers, aiming, idle behaviour, the arm solve, morph weights and
// skin transforms), as the first view that draws them large enough does.
#include "blades/CharacterFiles.h"
#include "blades/qcCharacter.h"
#include "blades/qiProxy.h"
#include "core/random/FcRandomGenerator.h"
#include "core/time/FcFrameClock.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

class BenchProxy : public qiProxy {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(const float*) override {}
    const qsCameraContext* GetCameraContext() const override { return nullptr; }
    const FcVector* GetVelocity() const override { return &zero; }
    const FcVector* GetPosition() const override { return &zero; }
    const FcQuaternion* GetOrientation() const override { return &orientation; }
    qsAISegmentCursor* GetTrackPosition() override { return &cursor; }
    void UpdateHover() override {}
    qiCameraItem* FindCamera(const FcString&, FiClass*, qiProxy*) override { return nullptr; }

    FcVector zero;
    FcQuaternion orientation{0.98f, 0.0f, 0.0f, 0.2f};
    qsAISegmentCursor cursor;
};

void EightPilotsAFrame(benchmark::State& state)
{
    FcRandomGenerator::Shared().Reset(5);
    constexpr int kPilots = 8;
    qcCharacter* pilots[kPilots];
    BenchProxy proxies[kPilots];
    for (int i = 0; i < kPilots; ++i) {
        pilots[i] = MakeSamplePilot(nullptr);
    }
    u32 frame = 0;
    for (auto _ : state) {
        FcFrameClock::Global().game_total += 16;
        FcFrameClock::Global().application_total += 16;
        for (int i = 0; i < kPilots; ++i) {
            qsCharacterInputs in;
            in.proxy = &proxies[i];
            in.steer = std::sin(static_cast<float>(frame + i) * 0.05f);
            in.glance_yaw = std::sin(static_cast<float>(frame + 3 * i) * 0.01f);
            in.acceleration = {40.0f * std::sin(static_cast<float>(frame) * 0.03f), 0.0f, 30.0f};
            in.velocity = {0.0f, 0.0f, 400.0f};
            // A gesture now and then, so that both paths are timed.
            in.gesture = (frame + 37 * i) % 300 == 0 ? 1 + i % 6 : 0;
            in.dt = 0.016f;
            pilots[i]->SetInputs(in);
            pilots[i]->EvaluatePose();
            benchmark::DoNotOptimize(pilots[i]->GetBoneTransforms());
        }
        ++frame;
    }
    for (qcCharacter* pilot : pilots) {
        pilot->Destroy();
    }
}

} // namespace

BENCHMARK(EightPilotsAFrame)->Unit(benchmark::kMicrosecond);
