// The per-tick traffic of a networked race: the race server's keyframe of
// eight blades as one message to a console, and the full keyframe that
// starts a race. Encoding is quantising and writing into the proxy's reused
// message; decoding is reading the body and building the keyframe.
#include "server/remote/qsConnectionMessage.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"
#include "tests/sim/StateTestSupport.h"

#include <benchmark/benchmark.h>

namespace {

using M = qsConnectionMessage;

// Eight racing blades, two of them in a collision.
qsServerKeyframe EightBlades()
{
    qsServerKeyframe keyframe;
    keyframe.blade_count = 8;
    for (u8 i = 0; i < 8; ++i) {
        keyframe.blades[i] = SampleBladeState(i % 4 == 1);
        keyframe.blades[i].position.z += 40.0f * i;
    }
    keyframe.server_time = 75.5f;
    return keyframe;
}

void BM_CompactKeyframeEncode(benchmark::State& state)
{
    const qsServerKeyframe keyframe = EightBlades();
    const u32 latched[8] = {0, 1, 0, 0, 2, 0, 0, 3};
    M message;
    message.id = u8(qeClientMessage::UpdateKeyframe);
    FcNetworkMessage out;
    for (auto _ : state) {
        QuantiseKeyframe(message.compact, keyframe, latched);
        message.Write(M::kToClient, out);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.counters["bytes"] = out.GetSize();
}
BENCHMARK(BM_CompactKeyframeEncode);

void BM_CompactKeyframeDecode(benchmark::State& state)
{
    const u32 latched[8] = {0, 1, 0, 0, 2, 0, 0, 3};
    M sent;
    sent.id = u8(qeClientMessage::UpdateKeyframe);
    QuantiseKeyframe(sent.compact, EightBlades(), latched);
    FcNetworkMessage out;
    sent.Write(M::kToClient, out);
    M received;
    qsServerKeyframe keyframe;
    for (auto _ : state) {
        fcNetworkMessageReader reader(out.GetData() + 1, out.GetSize() - 1);
        received.Read(M::kToClient, sent.id, reader);
        ExpandCompactKeyframe(keyframe, received.compact);
        benchmark::DoNotOptimize(keyframe.blades[7].position);
    }
}
BENCHMARK(BM_CompactKeyframeDecode);

void BM_FullKeyframeEncode(benchmark::State& state)
{
    M message;
    message.id = u8(qeClientMessage::RaceInitialised);
    message.keyframe = EightBlades();
    for (u8 i = 1; i <= 8; ++i) {
        message.places.Add(i);
    }
    FcNetworkMessage out;
    for (auto _ : state) {
        message.Write(M::kToClient, out);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.counters["bytes"] = out.GetSize();
}
BENCHMARK(BM_FullKeyframeEncode);

void BM_FullKeyframeDecode(benchmark::State& state)
{
    M sent;
    sent.id = u8(qeClientMessage::RaceInitialised);
    sent.keyframe = EightBlades();
    for (u8 i = 1; i <= 8; ++i) {
        sent.places.Add(i);
    }
    FcNetworkMessage out;
    sent.Write(M::kToClient, out);
    M received;
    for (auto _ : state) {
        fcNetworkMessageReader reader(out.GetData() + 1, out.GetSize() - 1);
        received.Read(M::kToClient, sent.id, reader);
        benchmark::DoNotOptimize(received.keyframe.blades[7].position);
    }
}
BENCHMARK(BM_FullKeyframeDecode);

} // namespace
