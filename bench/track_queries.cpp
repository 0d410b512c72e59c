// The cost of one of the track's ray queries as the server frame makes them:
// a blade's ground probes (20 units down from a pad) and sweeps (short rays
// along its way) against the triangles of its segment, through the segment's
// grid and by the full scan, on the generated oval at the default detail and
// at eight times the detail.
#include "bench/support/LoadedOval.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/random/FcRandomGenerator.h"
#include "platform/files/HostFile.h"
#include "sim/ai/qcAISegment.h"
#include "sim/geometry/qcTriangleGrid.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct sQuery {
    qcTrackSegment* segment;
    FsRay ray;
};

float Uniform(FcRandomGenerator& random, float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(random.NextU32() >> 8) * (1.0f / 16777216.0f);
}

// The rays of blades at random places: anywhere across the floor, up to a
// hull's height above it, along any segment; each blade's rays together, as
// the server frame casts them (eight short sweeps from its hull points and
// three probes down from its pads).
std::vector<sQuery> MakeQueries(const qcCommonTrack& track)
{
    FcRandomGenerator random;
    random.Reset(17);
    std::vector<sQuery> queries;
    for (u32 blade = 0; blade < 512; ++blade) {
        qcTrackSegment* segment = track.segments[random.NextU32() % track.segments.count];
        const qcAISegment& section = *segment->ai_segments[random.NextU32() % segment->ai_segments.count];
        const float u = Uniform(random, 0.1f, 0.9f);
        const float t = Uniform(random, 0.0f, 1.0f);
        FcVector heading{Uniform(random, -0.3f, 0.3f), Uniform(random, -0.1f, 0.1f), 1.0f};
        heading.Normalise();
        const FcVector& up = section.planes[qcAISegment::kFloor].n;
        for (u32 ray = 0; ray < 11; ++ray) {
            FcVector at;
            section.EvaluatePoint(u + Uniform(random, -0.1f, 0.1f), Uniform(random, 0.8f, 0.95f), t, at);
            sQuery query{segment, {}};
            if (ray < 8) {
                query.ray.SetFromPoints(at, at + heading * 1.5f);
            } else {
                query.ray.SetFromPoints(at, at - up * 20.0f);
            }
            queries.push_back(query);
        }
    }
    return queries;
}

// range(0): 1 through the grids, 0 by the full scan; range(1): the detail.
void TrackRayQuery(benchmark::State& state)
{
    const bool grid = state.range(0) != 0;
    const std::string folder = state.range(1) == 1 ? "/content" : "/content-detail" + std::to_string(state.range(1));
    LoadedOval oval(BuildFolder() + folder);
    if (oval.Track() == nullptr) {
        state.SkipWithError(("no oval in " + BuildFolder() + folder).c_str());
        return;
    }
    const std::vector<sQuery> queries = MakeQueries(*oval.Track());
    qcTriangleGrid::SetFullScan(!grid);
    u32 hits = 0;
    size_t next = 0;
    for (auto _ : state) {
        const sQuery& query = queries[next];
        next = next + 1 == queries.size() ? 0 : next + 1;
        qsTrackContact contact;
        hits += oval.Track()->QueryContact(contact, query.ray, query.segment, false) ? 1u : 0u;
    }
    qcTriangleGrid::SetFullScan(false);
    benchmark::DoNotOptimize(hits);
    state.counters["triangles_per_segment"] =
        static_cast<double>(oval.Track()->segments[0]->collision_tris.count);
}
BENCHMARK(TrackRayQuery)
    ->ArgNames({"grid", "detail"})
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->Unit(benchmark::kNanosecond);

}  // namespace
