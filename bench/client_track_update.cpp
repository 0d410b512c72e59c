// The client track's update in a race frame with eight blade proxies on the
// generated oval: each takes a keyframe state, the track probes the ground
// under every blade, orders them, publishes its triggers, updates each proxy
// (interpolating between its snapshots) and runs its scene.
#include "bench/support/LoadedOval.h"
#include "blades/qcBladeProxy.h"
#include "core/files/FcMemoryInputFile.h"
#include "platform/files/HostFile.h"
#include "scene/nodes/FcVelocityNode.h"
#include "sim/ai/qcAISegment.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "track/ClientTrackFiles.h"
#include "track/qcClientTrack.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

void ClientTrackUpdateWithEightProxies(benchmark::State& state)
{
    std::vector<u8> bytes = ReadHostBytes(BuildFolder() + "/content/tracks/oval/oval.fab");
    FcMemoryInputFile input(bytes.data(), static_cast<u32>(bytes.size()));
    FcString error;
    qcClientTrack* track = bytes.empty() ? nullptr : ReadClientTrack(&input, "oval", error);
    if (track == nullptr) {
        state.SkipWithError("the generated oval's client track is not there");
        return;
    }
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    const u32 segments = common->segments.count;
    qcBladeProxy* blades[8] = {};
    for (u32 i = 0; i < 8; ++i) {
        blades[i] = qcBladeProxy::Create();
        blades[i]->p_avatar = FcVelocityNode::Create();
        blades[i]->player_index = static_cast<u8>(i);
        track->AddProxy(blades[i]);
    }
    const float dt = 1.0f / 60.0f;
    float time = 0.0f;
    u32 frame = 0;
    for (auto _ : state) {
        // Each blade a little further round the ring every frame, a segment
        // every 30 frames, above the centre of its segment.
        for (u32 i = 0; i < 8; ++i) {
            const qcTrackSegment* segment = common->segments[(frame / 30 + i * segments / 8) % segments];
            qsBladeState s;
            s.position = segment->bounding_sphere.position + FcVector{0.0f, 3.0f, 0.0f};
            s.velocity = {0.0f, 0.0f, 80.0f};
            s.throttle = 1.0f;
            s.rpm = 0.8f;
            blades[i]->ReceiveState(s, time);
        }
        track->Update(dt);
        time += dt;
        ++frame;
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kInvert);
    track->Destroy();
    ReleaseCommonTrack();
}

} // namespace

BENCHMARK(ClientTrackUpdateWithEightProxies)->Unit(benchmark::kMicrosecond);
