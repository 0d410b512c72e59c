// Replays: recording a race frame of eight blades into the ring (quantising
// and, past the first frame of a group, rebuilding the chain to make the
// delta), decoding a frame as playback does (a key and up to five deltas per
// blade), and saving and loading a full 3,000-frame recording.
#include "client/replay/qcRaceReplay.h"
#include "tests/sim/StateTestSupport.h"

#include <benchmark/benchmark.h>

namespace {

// Blades 1 and 5 are sampled with the flag set, the other six without. Blade 3 at time 2 is moved
// by 120 + 40 = 160 along z, so the blades are spread out and move on with time.
qsServerKeyframe EightBlades(float time)
{
    qsServerKeyframe keyframe;
    keyframe.blade_count = 8;
    for (u8 i = 0; i < 8; ++i) {
        keyframe.blades[i] = SampleBladeState(i % 4 == 1);
        keyframe.blades[i].position.z += 40.0f * i + 20.0f * time;
    }
    keyframe.server_time = time;
    return keyframe;
}

// The places run from 1 to 8 in player order; the parameter's type accepts only an array of
// exactly eight.
void EightPlaces(qsReplayPlayerPlace (&places)[8])
{
    for (u32 p = 0; p < 8; ++p) {
        places[p] = {true, 1, p + 1};
    }
}

void BM_RecordFrame(benchmark::State& state)
{
    qsReplayFrameRing ring;
    qsReplayPlayerPlace places[8];
    EightPlaces(places);
    float time = 1.0f;
    for (auto _ : state) {
        // The keyframe is built inside the timed loop, so that cost is included. A step of 0.4
        // moves each blade 8 units between frames, which gives the deltas something to hold.
        ring.Add(EightBlades(time), places);
        time += 0.4f;
    }
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);

void BM_DecodeFrame(benchmark::State& state)
{
    qsReplayFrameRing ring;
    qsReplayPlayerPlace places[8];
    EightPlaces(places);
    for (u32 i = 0; i < 3000; ++i) {
        ring.Add(EightBlades(1.0f + 0.4f * i), places);
    }
    qsServerKeyframe frame;
    qsReplayBladeInfo infos[8];
    u32 index = 0;
    for (auto _ : state) {
        // Setting the index before each read makes it stand alone. Walking through the whole ring
        // and wrapping at its capacity averages keys with the deltas that follow them.
        ring.SetReadIndex(index);
        ring.ReadNext(frame, infos, false);
        benchmark::DoNotOptimize(frame);
        index = (index + 1) % ring.GetCapacity();
    }
}
BENCHMARK(BM_DecodeFrame)->Unit(benchmark::kMicrosecond);

qcRaceReplay* FullRecording()
{
    // The caller owns the recording and must destroy it. Its last frame is at 1 + 0.4 * 2,999 =
    // 1,200.6.
    qcRaceReplay* replay = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
    qsReplayPlayerPlace places[8];
    EightPlaces(places);
    for (u32 i = 0; i < 3000; ++i) {
        replay->data.Add(EightBlades(1.0f + 0.4f * i), places);
    }
    replay->track_name = "strip";
    return replay;
}

void BM_SaveFullRecording(benchmark::State& state)
{
    qcRaceReplay* replay = FullRecording();
    for (auto _ : state) {
        // A new array for each pass, so growing the buffer is part of the time.
        FcArray<u8> bytes;
        replay->Save(bytes);
        benchmark::DoNotOptimize(bytes.items);
    }
    replay->Destroy();
}
BENCHMARK(BM_SaveFullRecording)->Unit(benchmark::kMillisecond);

void BM_LoadFullRecording(benchmark::State& state)
{
    qcRaceReplay* replay = FullRecording();
    FcArray<u8> bytes;
    replay->Save(bytes);
    // The loop needs only the saved bytes, so the recording can go before timing starts.
    replay->Destroy();
    for (auto _ : state) {
        FcString reason;
        qcRaceReplay* loaded = qcRaceReplay::Load(bytes.items, bytes.count, "replay.dat", reason);
        benchmark::DoNotOptimize(loaded);
        // Load can give null; a loaded recording is destroyed within the timed loop, so that cost
        // counts too.
        if (loaded != nullptr) {
            loaded->Destroy();
        }
    }
}
BENCHMARK(BM_LoadFullRecording)->Unit(benchmark::kMillisecond);

}  // namespace
