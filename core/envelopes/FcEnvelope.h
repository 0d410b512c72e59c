#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"

// Rows of the Hermite tables that curved envelope segments read.
inline constexpr u32 kHermiteTableRows = 1000;
using FcHermiteTable = float[kHermiteTableRows][4];

// Fills a Hermite table: row k at the parameter s_k (s_0 = 0, each next one
// the single-precision sum s_k + the float nearest 1/999) holds the weights
// of a segment's start value, outgoing tangent, incoming tangent and end
// value: 1 - (3s² - 2s³), s³ - 2s² + s, s³ - s², 3s² - 2s³.
void FillHermiteTable(FcHermiteTable& table);

// The one table of FcEnvelope; built on first use, and by a start-up
// initialiser, so that per-frame code never pays for the cubics.
void BuildEnvelopeHermiteTable();
const FcHermiteTable& EnvelopeHermiteTable();

// Stores a tension, continuity or bias in [-1, 1) as its stored s8 (x·128,
// truncated towards zero). Values outside the range saturate and NaN is 0:
// the stored form cannot hold them.
s8 StoreTcb(float value);

// The four tangent weights of a curved segment from key K to key N: a0, a1
// for the outgoing tangent at K, b0, b1 for the incoming one at N. A plain
// curve (interpolation 1) has all four at 1; interpolation 2 takes them from
// the two keys' tension, continuity and bias.
struct FsTcbWeights {
    float a0 = 1.0f;
    float a1 = 1.0f;
    float b0 = 1.0f;
    float b1 = 1.0f;
};
FsTcbWeights TcbWeights(u32 interpolation, s8 tensionK, s8 continuityK, s8 biasK, s8 tensionN, s8 continuityN,
                        s8 biasN);

// One tangent of a curved segment whose own rise is rise. With a neighbour
// beyond the segment's end it blends the neighbour's rise (weight
// neighbourWeight) with the segment's (weight riseWeight), scaled by
// scale / divisor; without one it is the mean weight times the rise.
inline float TcbTangent(bool hasNeighbour, float neighbourRise, float rise, float neighbourWeight, float riseWeight,
                        float scale, float divisor)
{
    if (hasNeighbour) {
        return (neighbourRise * neighbourWeight + rise * riseWeight) * scale / divisor;
    }
    return (neighbourWeight + riseWeight) * rise * 0.5f;
}

// The curved value from one row of Hermite weights.
inline float HermiteValue(const float (&h)[4], float startValue, float outTangent, float inTangent, float endValue)
{
    return h[0] * startValue + h[1] * outTangent + h[2] * inTangent + h[3] * endValue;
}

// The last key whose time is at most time, by binary search over keys in
// ascending time order (count at least 2). The last key itself is never
// compared, so the index is count - 1 only for two keys of which the second
// is at or before the time; a time before the first key gives 0.
template <typename Key>
u32 FindLastKeyAtOrBefore(const Key* keys, u32 count, float time)
{
    u32 lo = 0;
    u32 hi = count - 1;
    u32 mid = count / 2;
    do {
        if (keys[mid].time > time) {
            hi = mid;
        } else {
            lo = mid;
        }
        mid = (lo + hi) / 2;
    } while (mid != lo);
    return lo;
}

// A float animated over time: keys in ascending time order with straight or
// curved segments between them, held (wrap_mode 0) or repeated (wrap_mode 1)
// outside the key range.
class FcEnvelope {
public:
    enum : s32 {
        kClamp = 0,
        kRepeat = 1,
    };
    enum : u32 {
        kLinear = 0,
        kCurved = 1,
        kCurvedTcb = 2,
    };

    struct sKeyframe {
        float time = 0.0f;
        float value = 0.0f;
        // Shape of the segment that starts at this key.
        u32 interpolation = kLinear;
        // Each times 128, truncated towards zero.
        s8 tension = 0;
        s8 continuity = 0;
        s8 bias = 0;

        bool operator==(const sKeyframe&) const = default;
    };

    // Where a time falls among the keys: the time brought into the key range,
    // the last key at or before it, and whether it lies between two keys
    // (otherwise the result is that key's value).
    struct sKeyframeSearch {
        float time = 0.0f;
        u32 index = 0;
        bool between = false;
    };

    FcArray<sKeyframe> keyframes;
    s32 wrap_mode = kClamp;
    // Set when keys are added in code; the owners that add them clear it.
    bool changed = false;

    FcEnvelope() { BuildEnvelopeHermiteTable(); }
    // Deep copies; when memory runs out the keys are left empty (use Assign
    // to know).
    FcEnvelope(const FcEnvelope& other)
    {
        BuildEnvelopeHermiteTable();
        Assign(other);
    }
    FcEnvelope(FcEnvelope&&) noexcept = default;
    FcEnvelope& operator=(const FcEnvelope& other)
    {
        Assign(other);
        return *this;
    }
    FcEnvelope& operator=(FcEnvelope&&) noexcept = default;

    // Copies the keys, wrap_mode and changed; false (and the keys as they
    // were) when memory runs out.
    bool Assign(const FcEnvelope& other);

    // Appends a key (keys must come in ascending time order) and sets changed;
    // the new key, or null when the array could not grow.
    sKeyframe* AddKeyframe(float time, float value, u32 interpolation = kLinear, float tension = 0.0f,
                           float continuity = 0.0f, float bias = 0.0f);
    sKeyframe* AppendKeyframe(const sKeyframe& key);

    float Evaluate(float time) const;
    // With no key, nothing is found (between false, index 0).
    sKeyframeSearch FindKeyframe(float time) const;
    // The value at a time on the segment from key index to the next one
    // (the first after the last), as Evaluate gives it between two keys.
    float EvaluateSegment(u32 index, float time) const;

    // Whether every key's time is a number at or after the one before.
    bool KeysAscending() const;
    // Evaluate's value for keys that are ascending (the caller has checked
    // KeysAscending). A time strictly between the first and last of three or
    // more keys is looked for from key hint and the next one before the
    // binary search; hint becomes the key found there. For callers that ask
    // at nearby times in turn.
    float EvaluateNear(float time, u32& hint) const;

    // Value form: block "FcEnvelope"; a one-key envelope keeps only its value.
    FiOutputArchive& Write(FiOutputArchive& archive) const;
    // Leaves the envelope as it was when its block is absent.
    FiInputArchive& Read(FiInputArchive& archive);
    void WriteKeyframes(FiOutputArchive& archive) const;
    void ReadKeyframes(FiInputArchive& archive);
};

// The curved value at fraction s of the segment from key k to key n, with the
// keys before and after the segment when there are any. The parameter takes
// the nearest table row.
float EvaluateTcbSegment(const FcEnvelope::sKeyframe* previous, const FcEnvelope::sKeyframe& k,
                         const FcEnvelope::sKeyframe& n, const FcEnvelope::sKeyframe* following, float s,
                         u32 interpolation);

// Value form: block "FcEnvelope::sKeyframe" with time, value and the
// interpolation as a Nat8. Tension, continuity and bias are not stored: a key
// read has them zero (the plain curve).
inline float FcEnvelope::EvaluateSegment(u32 index, float time) const
{
    const u32 n = keyframes.count;
    const sKeyframe& k = keyframes[index];
    const u32 nextIndex = index + 1 < n ? index + 1 : 0;
    const sKeyframe& next = keyframes[nextIndex];
    const float span = next.time - k.time;
    // Keys at one time have no fraction between them: the later one holds.
    if (span == 0.0f) {
        return next.value;
    }
    const float s = (time - k.time) / span;
    if (k.interpolation == kCurved || k.interpolation == kCurvedTcb) {
        const sKeyframe* previous = index > 0 ? &keyframes[index - 1] : nullptr;
        const sKeyframe* following = nextIndex + 1 < n ? &keyframes[nextIndex + 1] : nullptr;
        return EvaluateTcbSegment(previous, k, next, following, s, k.interpolation);
    }
    // Linear, and any shape this code does not know.
    return (1.0f - s) * k.value + s * next.value;
}

inline float FcEnvelope::EvaluateNear(float time, u32& hint) const
{
    const u32 n = keyframes.count;
    const sKeyframe* keys = keyframes.items;
    // Strictly inside the range every wrap mode takes the time as it is and
    // the key found is the one before it (never the last).
    if (n < 3 || !(time > keys[0].time && time < keys[n - 1].time)) {
        return Evaluate(time);
    }
    u32 k = hint < n - 2 ? hint : n - 2;
    if (!(keys[k].time <= time && time < keys[k + 1].time)) {
        k += 1;
        if (!(k < n - 1 && keys[k].time <= time && time < keys[k + 1].time)) {
            k = FindLastKeyAtOrBefore(keys, n, time);
        }
    }
    hint = k;
    return EvaluateSegment(k, time);
}

FiOutputArchive& Write(FiOutputArchive& archive, const FcEnvelope::sKeyframe& key);
// Leaves the key as it was when its block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcEnvelope::sKeyframe& key);

FiOutputArchive& Write(FiOutputArchive& archive, const FcEnvelope& envelope);
FiInputArchive& Read(FiInputArchive& archive, FcEnvelope& envelope);
