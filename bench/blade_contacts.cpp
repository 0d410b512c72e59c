// The cost of a blade's contact queries in one step, as the server's
// sim-track pass makes them against the grid of the blade's segment: the
// eight sweep rays of its hull (together through CastRays, or one by one
// through RayCast), and the three ground probes down from its pads, each
// looked for first near the ground (RayCastWithin). Blades stand at random
// places over the generated oval's floor, at the default detail and at
// eight times it.
#include "bench/support/LoadedOval.h"
#include "core/random/FcRandomGenerator.h"
#include "sim/ai/qcAISegment.h"
#include "sim/geometry/qcTriangleGrid.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct sBladeQueries {
    const qcTriangleGrid* grid = nullptr;
    FsRay sweep[8];
    FsRay probes[3];
    float reach = 0.0f;
};

class Sampler {
public:
    explicit Sampler(u32 seed) { m_random.Reset(seed); }
    float Between(float lo, float hi)
    {
        return lo + (hi - lo) * static_cast<float>(m_random.NextU32() >> 8) * (1.0f / 16777216.0f);
    }
    u32 Below(u32 n) { return m_random.NextU32() % n; }

private:
    FcRandomGenerator m_random;
};

// A blade's hull is a box about 3 long, 2 wide and 0.6 high, its pads under
// it; it moves about a unit and a half along the section (with some drift)
// in a step, at most a couple of units over the floor.
std::vector<sBladeQueries> MakeBlades(const qcCommonTrack& track)
{
    Sampler sample(29);
    std::vector<sBladeQueries> blades;
    for (u32 n = 0; n < 1024; ++n) {
        const qcTrackSegment& segment = *track.segments[sample.Below(track.segments.count)];
        if (segment.GetCollisionGrid() == nullptr || segment.ai_segments.count == 0) {
            continue;
        }
        const qcAISegment& section = *segment.ai_segments[sample.Below(segment.ai_segments.count)];
        const float u = sample.Between(0.05f, 0.95f);
        const float t = sample.Between(0.0f, 1.0f);
        FcVector centre;
        section.EvaluatePoint(u, 0.9f, t, centre);
        FcVector behind;
        section.EvaluatePoint(u, 0.9f, t > 0.5f ? t - 0.1f : t + 0.1f, behind);
        const FcVector& up = section.planes[qcAISegment::kFloor].n;
        FcVector forward = t > 0.5f ? centre - behind : behind - centre;
        forward.Normalise();
        const FcVector side = up.Cross(forward);
        centre += up * sample.Between(0.3f, 2.0f);
        const FcVector step = (forward + side * sample.Between(-0.2f, 0.2f)) * sample.Between(0.5f, 2.5f);

        sBladeQueries blade;
        blade.grid = segment.GetCollisionGrid();
        for (u32 corner = 0; corner < 8; ++corner) {
            const FcVector at = centre + forward * ((corner & 1) != 0 ? 1.5f : -1.5f) +
                                side * ((corner & 2) != 0 ? 1.0f : -1.0f) + up * ((corner & 4) != 0 ? 0.3f : -0.3f);
            blade.sweep[corner].SetFromPoints(at, at + step);
        }
        const FcVector pads[3] = {centre + forward * 1.2f, centre - forward * 1.2f + side * 0.8f,
                                  centre - forward * 1.2f - side * 0.8f};
        for (u32 pad = 0; pad < 3; ++pad) {
            blade.probes[pad].SetFromPoints(pads[pad], pads[pad] - up * 20.0f);
        }
        blade.reach = (sample.Between(0.3f, 2.0f) + 1.0f) * (1.25f / 20.0f);
        blades.push_back(blade);
    }
    return blades;
}

std::string Folder(int64_t detail)
{
    return detail == 1 ? BuildFolder() + "/content" : BuildFolder() + "/content-detail" + std::to_string(detail);
}

// Runs query (which answers the hits it found) for each blade in turn, at
// the detail range(0); the share of hits among perBlade a blade.
template <typename Query>
void RunOverBlades(benchmark::State& state, double perBlade, Query query)
{
    LoadedOval oval(Folder(state.range(0)));
    if (oval.Track() == nullptr) {
        state.SkipWithError("no oval");
        return;
    }
    const std::vector<sBladeQueries> blades = MakeBlades(*oval.Track());
    u32 hits = 0;
    size_t next = 0;
    for (auto _ : state) {
        hits += query(blades[next]);
        next = next + 1 == blades.size() ? 0 : next + 1;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_share"] = static_cast<double>(hits) / (perBlade * static_cast<double>(state.iterations()));
}

// range(0): the detail; range(1): 1 for the eight rays together, 0 for
// one by one.
void BladeSweep(benchmark::State& state)
{
    const bool together = state.range(1) != 0;
    RunOverBlades(state, 1.0, [together](const sBladeQueries& blade) {
        float best = 3.0e38f;
        u32 triangle = 0;
        bool hit = false;
        if (together) {
            u32 ray = 0;
            hit = blade.grid->CastRays(blade.sweep, 8, best, triangle, ray);
        } else {
            for (const FsRay& ray : blade.sweep) {
                hit = blade.grid->RayCast(ray, best, triangle) || hit;
            }
        }
        return hit ? 1u : 0u;
    });
}
BENCHMARK(BladeSweep)
    ->ArgNames({"detail", "together"})
    ->ArgsProduct({{1, 8}, {0, 1}})
    ->Unit(benchmark::kNanosecond);

// range(0): the detail.
void BladeGroundProbes(benchmark::State& state)
{
    RunOverBlades(state, 3.0, [](const sBladeQueries& blade) {
        u32 hits = 0;
        for (const FsRay& probe : blade.probes) {
            float t = 3.0e38f;
            u32 triangle = 0;
            hits += blade.grid->RayCastWithin(probe, t, triangle, blade.reach) ? 1u : 0u;
        }
        return hits;
    });
}
BENCHMARK(BladeGroundProbes)->ArgName("detail")->Arg(1)->Arg(8)->Unit(benchmark::kNanosecond);

}  // namespace
