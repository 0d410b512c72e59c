// The cost of stepping the particle system per particle: 99 burst emitters
// of 99 particles each (9,801 particles, the most the shared pool holds:
// each ring keeps one slot empty and the pool's last block is never handed
// out), moved with drag and gravity every step, and the same with two
// fields of their group acting on every particle: a containment box that
// also pulls down, and a vortex.
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FcParticleField.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/particles/FsFieldSettings.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times one fixed-step update of a particle scene, with or without fields acting on it.
// ParticleScene does its setup in the constructor, so the timed loop in Run holds nothing but
// calls to Step. The emitters and fields are given the same group name, and that name is what ties
// them together. The particle count is taken once while the emitters start, and the reported rates
// divide by it.
constexpr u32 kEmitters = 99;
constexpr u32 kPerEmitter = 99;
constexpr float kStep = 1.0f / 60.0f;

FcTransform Box(float size)
{
    FcTransform t;
    t.scaling = {size, size, size};
    return t;
}

class ParticleScene {
public:
    explicit ParticleScene(bool fields)
    {
        FcRandom::Global();
        // A fixed seed starts both benchmarks from the same generator state, so their scenes are
        // comparable between runs.
        FcRandomGenerator::Shared().Reset(3);
        const char* group = fields ? "bench" : "";
        if (fields) {
            FsFieldSettings* keep = FsFieldSettings::Create();
            keep->type_containment = true;
            keep->force = {0.0f, -9.81f, 0.0f};
            FsFieldSettings* swirl = FsFieldSettings::Create();
            swirl->type_force = false;
            swirl->type_vortex = true;
            swirl->angular_velocity = 90.0f;
            for (FsFieldSettings* settings : {keep, swirl}) {
                FcParticleField* field = new (std::nothrow) FcParticleField();
                // Register comes before the swap, because the settings object the field holds at
                // that point is destroyed and replaced by the one prepared above.
                field->Register(group, Box(40.0f), "");
                field->settings->Destroy();
                field->settings = settings;
                m_fields.push_back(field);
            }
        }
        for (u32 i = 0; i < kEmitters; ++i) {
            FsEmitterSettings* settings = FsEmitterSettings::Create();
            settings->age_limit = 0.0f;
            settings->fixed_count = kPerEmitter;
            settings->direction_cone_angle = 360.0f;
            settings->speed_initial = 8.0f;
            settings->speed_variance = 4.0f;
            settings->drag = 0.2f;
            FcEmitter* emitter = FcEmitter::Create();
            FcTransform at = Box(2.0f);
            // Lays the emitters on a grid ten wide with a spacing of 3, using integer division for
            // the row: i = 57 gives x = 7 * 3 - 15 = 6 and z = 5 * 3 - 15 = 0.
            at.translation = {float(i % 10) * 3.0f - 15.0f, 0.0f, float(i / 10) * 3.0f - 15.0f};
            emitter->Start(group, settings, at);
            m_particles += emitter->live_count;
            m_emitters.push_back(emitter);
        }
    }
    ~ParticleScene()
    {
        // Emitters go first, while the fields of their group are still registered; each field is
        // then unregistered before its memory is freed.
        for (FcEmitter* emitter : m_emitters) {
            emitter->Destroy();
        }
        for (FcParticleField* field : m_fields) {
            field->Unregister();
            delete field;
        }
    }

    // Steps the emitters alone, so whatever the fields cost is paid inside the emitters' own step.
    void Step()
    {
        for (FcEmitter* emitter : m_emitters) {
            emitter->Step(kStep);
        }
    }
    u32 Particles() const { return m_particles; }

private:
    std::vector<FcEmitter*> m_emitters;
    std::vector<FcParticleField*> m_fields;
    u32 m_particles = 0;
};

void Run(benchmark::State& state, bool fields)
{
    ParticleScene scene(fields);
    // Sixty steps of 1/60 s make one simulated second, run outside the timed loop.
    for (int i = 0; i < 60; ++i) {
        scene.Step(); // spread out first
    }
    for (auto _ : state) {
        scene.Step();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * scene.Particles());
    state.counters["particles"] = scene.Particles();
    // The rate is particles times iterations over time, and inverting it gives seconds per
    // particle: a step of 980.1 microseconds over 9,801 particles shows as 100 ns.
    state.counters["per_particle"] = benchmark::Counter(static_cast<double>(scene.Particles()),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void BM_StepParticles(benchmark::State& state)
{
    Run(state, false);
}

void BM_StepParticlesWithTwoFields(benchmark::State& state)
{
    Run(state, true);
}

} // namespace

BENCHMARK(BM_StepParticles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepParticlesWithTwoFields)->Unit(benchmark::kMicrosecond);
