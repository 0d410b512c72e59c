// Milliseconds a frame of the particle renderables drawn headless at 640 x 480
// on the software renderer: the pool's most particles (9,801) as billboards
// of one emitter (sparks 0.1 units across), and 64 ribbon trails of 64
// points each (0.1 units wide). Each frame builds
// every quad on the processor and sends them in batches of 128.
#include "bench/support/BenchDevice.h"
#include "graphics/camera/FcCameraState.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/particles/FcEmitter.h"
#include "graphics/particles/FsBillboardSettings.h"
#include "graphics/particles/FsTrailSettings.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/particles/fcParticleBillboardRenderableXbox.h"
#include "graphics/xbox/particles/fcParticlePreview.h"
#include "graphics/xbox/particles/fcParticleTrailRenderableXbox.h"
#include "platform/settings/PlatformSettings.h"
#include "services/device/TcDeviceHolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// An emitter over count particles laid out by the caller (not the pool's).
struct bsRing {
    // One slot more than the live particles: those fill 0 to count - 1, and tail and ring_last
    // point at the extra one.
    std::vector<FsParticle> slots;
    FcEmitter* emitter = FcEmitter::Create();

    explicit bsRing(u32 count) : slots(count + 1)
    {
        emitter->p_settings = FsEmitterSettings::Create();
        // Above every age the benchmarks set (at most 0.999 for billboards and 6.3 for trails).
        emitter->p_settings->age_limit = 10.0f;
        emitter->ring_start = emitter->head = &slots[0];
        emitter->ring_last = emitter->tail = &slots[count];
        emitter->live_count = count;
    }
    ~bsRing()
    {
        // The slots belong to the vector, so the emitter lets go of them before it is destroyed.
        emitter->ring_start = emitter->ring_last = emitter->head = emitter->tail = nullptr;
        emitter->Destroy();
    }
};

// The first renderable is drawn through the preview and the others are rendered after it in the
// same frame, under the camera set for it. The list must hold at least one.
template <typename T>
void DrawFrames(benchmark::State& state, fcGraphicsDeviceXbox& device, std::vector<T*>& renderables)
{
    fcParticlePreview preview;
    u64 quads = 0;
    for (auto _ : state) {
        device.BeginFrame();
        preview.SetCamera(device, {0.0f, 0.0f, -12.0f}, {0.0f, 0.0f, 0.0f});
        preview.Draw(device, *renderables[0], 0xFF000000u);
        // Read straight after each draw and added up over all frames; the counter then divides by
        // the frames, with 1 in place of 0 if none ran.
        quads += renderables[0]->quads_drawn;
        for (size_t i = 1; i < renderables.size(); ++i) {
            renderables[i]->Render(nullptr);
            quads += renderables[i]->quads_drawn;
        }
        device.EndFrame();
    }
    state.counters["quads_per_frame"] =
        static_cast<double>(quads) / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
}

void BillboardFrames(benchmark::State& state)
{
    BenchDevice open("headless", true);
    if (open.Get() == nullptr) {
        state.SkipWithError(open.Error());
        return;
    }
    constexpr u32 kSide = 99; // 9,801 particles, the pool's most
    bsRing ring(kSide * kSide);
    for (u32 i = 0; i < kSide * kSide; ++i) {
        // A 99 by 99 grid centred on the point the camera looks at, from -4.9 to 4.9 each way: i =
        // 100 is column 1, row 1, at (-4.8, -4.8).
        ring.slots[i].position = {0.1f * static_cast<float>(i % kSide) - 4.9f,
                                  0.1f * static_cast<float>(i / kSide) - 4.9f, 0.0f};
        // Ages repeat every 1,000 particles, from 0 to 0.999, so the quads are built from
        // differing ages.
        ring.slots[i].age = 0.001f * static_cast<float>(i % 1000);
    }
    fcParticleBillboardRenderableXbox* billboard = fcParticleBillboardRenderableXbox::Create();
    billboard->emitter = ring.emitter;
    billboard->LoadSettings("particles/appearance/none");
    // Sparks a tenth of a unit across (the default unit quads would only
    // measure the software renderer's fill of their overlap).
    FsBillboardSettings* settings = CastObject<FsBillboardSettings>(billboard->settings);
    settings->width.Set(0.05f, 0.05f, 0.05f, 0.05f, 0.0f, 1.0f);
    settings->height = settings->width;
    std::vector<fcParticleBillboardRenderableXbox*> list{billboard};
    DrawFrames(state, *open.Get(), list);
    // Destroyed while ring is still alive, since the renderable holds a pointer to its emitter.
    // The device, declared first, goes last.
    billboard->Destroy();
}

void TrailFrames(benchmark::State& state)
{
    BenchDevice open("headless", true);
    if (open.Get() == nullptr) {
        state.SkipWithError(open.Error());
        return;
    }
    constexpr u32 kTrails = 64;
    constexpr u32 kPoints = 64;
    // Held by pointer because a bsRing must not be copied: two would share one emitter and both
    // destroy it.
    std::vector<std::unique_ptr<bsRing>> rings;
    std::vector<fcParticleTrailRenderableXbox*> trails;
    for (u32 t = 0; t < kTrails; ++t) {
        rings.push_back(std::make_unique<bsRing>(kPoints));
        for (u32 p = 0; p < kPoints; ++p) {
            // Trails stand side by side 0.15 apart, x from -4.8 to 4.65. Along each one y climbs
            // from -3.2 to 3.1 while z moves from 0 to 3.15, and the ages below rise by 0.1 a
            // point.
            rings.back()->slots[p].position = {0.15f * static_cast<float>(t) - 4.8f,
                                               0.1f * static_cast<float>(p) - 3.2f, 0.05f * static_cast<float>(p)};
            rings.back()->slots[p].age = 0.1f * static_cast<float>(p);
        }
        fcParticleTrailRenderableXbox* trail = fcParticleTrailRenderableXbox::Create();
        trail->emitter = rings.back()->emitter;
        trail->LoadSettings("particles/appearance/none");
        // Set after LoadSettings, which has to provide the settings object first.
        CastObject<FsTrailSettings>(trail->settings)->scale.Set(0.05f, 0.05f, 0.05f, 0.05f, 0.0f, 1.0f);
        trails.push_back(trail);
    }
    DrawFrames(state, *open.Get(), trails);
    // The trails go before rings does, as each points at an emitter that its ring destroys.
    for (fcParticleTrailRenderableXbox* trail : trails) {
        trail->Destroy();
    }
}

} // namespace

// Wall time also covers drawing done away from this thread, which the thread's own processor time
// would miss.
BENCHMARK(BillboardFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TrailFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
