// Compact state samples and keyframes arrive from the network and from saved
// replays. Whatever the bytes, reading and decoding them must stay within the
// records (at most eight states, one collision) and give values inside the
// records' ranges: finite positions and velocities, codes within their fields.
// The first byte picks the form; the rest is its binary archive form.
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "sim/state/qsBladeDeltaSample.h"
#include "sim/state/qsBladeKeySample.h"
#include "sim/state/qsServerKeyframe.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr float kSampleTime = 250.0f;

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool InRange(float value, float lowest, float highest)
{
    return value >= lowest && value <= highest;
}

void CheckFinite(const FcVector& v)
{
    Check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

// A state that came out of a decoder.
void CheckDecoded(const qsBladeState& state)
{
    CheckFinite(state.position);
    CheckFinite(state.velocity);
    for (float component : {state.orientation.w, state.orientation.x, state.orientation.y, state.orientation.z}) {
        Check(InRange(component, -1.0f, 1.0f));
    }
    Check(InRange(state.steer, -1.0f, 1.0f));
    for (float unit : {state.throttle, state.brakes, state.rpm, state.skid, state.slipstream_edge, state.slipstream,
                       state.damage, state.power_level}) {
        Check(InRange(unit, 0.0f, 1.0f));
    }
    Check(state.power_move <= 3 && state.power_uses <= 3 && state.gesture <= 7 && state.ai_target_player <= 15);
    Check(state.collisions.count <= 1);
    if (state.collisions.count == 1) {
        const qsBladeCollisionState& collision = state.collisions.collisions[0];
        CheckFinite(collision.delta);
        CheckFinite(collision.velocity);
        Check(InRange(collision.normal.x, -1.0f, 1.0f) && InRange(collision.normal.y, -1.0f, 1.0f) &&
              InRange(collision.normal.z, -1.0f, 1.0f));
        Check(collision.type <= 7 || collision.type == qsBladeCollisionState::kBladeBladeType);
    }
    Check(InRange(state.accurate_event_timestamp, kSampleTime - 0.5f, kSampleTime));
}

// A sample read whole writes back as the very bytes it came from.
template <typename T, typename WriteFn>
void CheckRewrite(const T& sample, WriteFn write, const std::uint8_t* data, u32 consumed)
{
    FcMemoryOutputArchive out;
    write(out, sample);
    Check(out.Size() == consumed && std::memcmp(out.Data(), data, consumed) == 0);
}

// A state as the race server would hold it: any float, any count in range.
void EncodeAndDecode(const qsBladeState& state)
{
    qsBladeKeySample key;
    QuantiseBladeStateForReplay(key, state, kSampleTime);
    qsBladeState expanded;
    ExpandKeySample(expanded, key, kSampleTime);
    CheckDecoded(expanded);

    qsBladeDeltaSample delta;
    MakeDeltaSample(expanded, state, delta, kSampleTime);
    ApplyDeltaSample(expanded, delta, expanded, kSampleTime);
    CheckDecoded(expanded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16) {
        return 0;
    }
    const std::uint8_t* body = data + 1;
    FcMemoryInputArchive in(body, u32(size - 1));
    switch (data[0] % 3) {
    case 0: {
        qsBladeKeySample key;
        ReadKeySample(in, key);
        if (!in.Failed()) {
            CheckRewrite(key, WriteKeySample, body, in.Position());
        }
        qsBladeState state;
        ExpandKeySample(state, key, kSampleTime);
        CheckDecoded(state);
        EncodeAndDecode(state);
        break;
    }
    case 1: {
        qsBladeDeltaSample delta;
        ReadDeltaSample(in, delta);
        if (!in.Failed()) {
            CheckRewrite(delta, WriteDeltaSample, body, in.Position());
        }
        qsBladeState reference;
        ApplyDeltaSample(reference, delta, reference, kSampleTime);
        CheckDecoded(reference);
        break;
    }
    default: {
        qsServerKeyframe keyframe;
        ReadServerKeyframe(in, keyframe);
        Check(keyframe.blade_count <= qsServerKeyframe::kMaxBlades);
        for (const qsBladeState& state : keyframe.blades) {
            Check(state.collisions.count <= 1);
            EncodeAndDecode(state);
        }
        break;
    }
    }
    return 0;
}
