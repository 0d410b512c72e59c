#include "core/envelopes/FcEnvelope.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "core/maths/ScalarHelpers.h"

#include <cmath>

void FillHermiteTable(FcHermiteTable& table)
{
    // The parameter is accumulated in single precision, as the rows have
    // always been laid out; the last row comes to 0.99999946, not 1.
    const float step = 1.0f / 999.0f;
    float s = 0.0f;
    for (u32 k = 0; k < kHermiteTableRows; ++k) {
        const float s2 = s * s;
        const float s3 = s2 * s;
        table[k][0] = 1.0f - (3.0f * s2 - 2.0f * s3);
        table[k][1] = s3 - 2.0f * s2 + s;
        table[k][2] = s3 - s2;
        table[k][3] = 3.0f * s2 - 2.0f * s3;
        s += step;
    }
}

namespace {

struct EnvelopeHermiteRows {
    FcHermiteTable rows;
    EnvelopeHermiteRows() { FillHermiteTable(rows); }
};

// Built before main runs, so that no frame pays for it.
[[maybe_unused]] const bool g_envelopeTableAtStart = (BuildEnvelopeHermiteTable(), true);

} // namespace

const FcHermiteTable& EnvelopeHermiteTable()
{
    static const EnvelopeHermiteRows table;
    return table.rows;
}

void BuildEnvelopeHermiteTable()
{
    EnvelopeHermiteTable();
}

s8 StoreTcb(float value)
{
    const float scaled = value * 128.0f;
    if (std::isnan(scaled)) {
        return 0;
    }
    // Converting a float beyond the range of s8 would be undefined.
    if (scaled >= 127.0f) {
        return 127;
    }
    if (scaled <= -128.0f) {
        return -128;
    }
    return s8(s32(scaled));
}

FsTcbWeights TcbWeights(u32 interpolation, s8 tensionK, s8 continuityK, s8 biasK, s8 tensionN, s8 continuityN,
                        s8 biasN)
{
    FsTcbWeights w;
    if (interpolation != FcEnvelope::kCurvedTcb) {
        return w;
    }
    const float tK = tensionK / 128.0f;
    const float cK = continuityK / 128.0f;
    const float bK = biasK / 128.0f;
    const float tN = tensionN / 128.0f;
    const float cN = continuityN / 128.0f;
    const float bN = biasN / 128.0f;
    w.a0 = (1.0f + bK) * (1.0f + cK) * (1.0f - tK);
    w.a1 = (1.0f - bK) * (1.0f - cK) * (1.0f - tK);
    w.b0 = (1.0f + bN) * (1.0f - cN) * (1.0f - tN);
    w.b1 = (1.0f - bN) * (1.0f + cN) * (1.0f - tN);
    return w;
}

float EvaluateTcbSegment(const FcEnvelope::sKeyframe* previous, const FcEnvelope::sKeyframe& k,
                         const FcEnvelope::sKeyframe& n, const FcEnvelope::sKeyframe* following, float s,
                         u32 interpolation)
{
    const float position = 999.0f * s;
    s32 row = RoundHalfDown(position);
    // A fraction outside [0, 1] (keys out of order, a NaN time) stays on the table.
    if (row < 0) {
        row = 0;
    } else if (row > s32(kHermiteTableRows - 1)) {
        row = s32(kHermiteTableRows - 1);
    }
    const FsTcbWeights w = TcbWeights(interpolation, k.tension, k.continuity, k.bias, n.tension, n.continuity, n.bias);
    const float rise = n.value - k.value;
    const float span = n.time - k.time;
    // A neighbour at the time of the segment's far end spans no time and
    // carries no slope; the tangent then comes from the segment alone.
    const bool hasPrevious = previous != nullptr && n.time - previous->time != 0.0f;
    const bool hasFollowing = following != nullptr && following->time - k.time != 0.0f;
    const float outTangent = TcbTangent(hasPrevious, hasPrevious ? k.value - previous->value : 0.0f, rise, w.a0, w.a1,
                                        span, hasPrevious ? n.time - previous->time : 1.0f);
    const float inTangent = TcbTangent(hasFollowing, hasFollowing ? following->value - n.value : 0.0f, rise, w.b1,
                                       w.b0, span, hasFollowing ? following->time - k.time : 1.0f);
    return HermiteValue(EnvelopeHermiteTable()[row], k.value, outTangent, inTangent, n.value);
}

bool FcEnvelope::Assign(const FcEnvelope& other)
{
    if (this == &other) {
        return true;
    }
    if (!keyframes.Assign(other.keyframes)) {
        return false;
    }
    wrap_mode = other.wrap_mode;
    changed = other.changed;
    return true;
}

FcEnvelope::sKeyframe* FcEnvelope::AddKeyframe(float time, float value, u32 interpolation, float tension,
                                               float continuity, float bias)
{
    sKeyframe key;
    key.time = time;
    key.value = value;
    key.interpolation = interpolation;
    key.tension = StoreTcb(tension);
    key.continuity = StoreTcb(continuity);
    key.bias = StoreTcb(bias);
    sKeyframe* added = keyframes.Add(key);
    if (added != nullptr) {
        changed = true;
    }
    return added;
}

FcEnvelope::sKeyframe* FcEnvelope::AppendKeyframe(const sKeyframe& key)
{
    return keyframes.Add(key);
}

FcEnvelope::sKeyframeSearch FcEnvelope::FindKeyframe(float time) const
{
    sKeyframeSearch found;
    const u32 n = keyframes.count;
    if (n == 0) {
        return found;
    }
    if (n == 1) {
        found.time = keyframes[0].time;
        return found;
    }
    const float first = keyframes[0].time;
    const float last = keyframes[n - 1].time;
    const float length = last - first;
    // A repeat range of no length (or keys out of order) has no period to
    // step by: such an envelope holds its ends, as does an unknown wrap mode.
    if (wrap_mode == kRepeat && length > 0.0f) {
        if (time < first) {
            found.time = time + std::ceil((first - time) / length) * length;
        } else if (time > last) {
            found.time = time - std::ceil((time - last) / length) * length;
            // The end of the range belongs to the next period, which starts at the first key.
            const float limit = last - 0.000001f;
            if (found.time > limit) {
                found.time = limit;
            }
        } else if (time == last) {
            found.time = first;
        } else {
            found.time = time;
        }
    } else if (time <= first) {
        found.time = first;
        return found;
    } else if (time >= last) {
        found.time = last;
        found.index = n - 1;
        return found;
    } else {
        found.time = time;
    }
    found.between = true;
    found.index = FindLastKeyAtOrBefore(keyframes.items, n, found.time);
    return found;
}

float FcEnvelope::Evaluate(float time) const
{
    const u32 n = keyframes.count;
    if (n == 0) {
        return 0.0f;
    }
    if (n == 1) {
        return keyframes[0].value;
    }
    const sKeyframeSearch found = FindKeyframe(time);
    if (!found.between) {
        return keyframes[found.index].value;
    }
    return EvaluateSegment(found.index, found.time);
}

bool FcEnvelope::KeysAscending() const
{
    const u32 n = keyframes.count;
    const sKeyframe* keys = keyframes.items;
    if (n != 0 && keys[0].time != keys[0].time) {
        return false;
    }
    for (u32 i = 1; i < n; ++i) {
        // Fails on a time that is not a number too.
        if (!(keys[i].time >= keys[i - 1].time)) {
            return false;
        }
    }
    return true;
}

void FcEnvelope::WriteKeyframes(FiOutputArchive& archive) const
{
    keyframes.Write(archive);
}

void FcEnvelope::ReadKeyframes(FiInputArchive& archive)
{
    keyframes.Read(archive);
}

FiOutputArchive& FcEnvelope::Write(FiOutputArchive& archive) const
{
    archive.BeginBlock("FcEnvelope");
    const bool oneKeyframeOnly = keyframes.count == 1;
    archive.Bool(oneKeyframeOnly);
    if (oneKeyframeOnly) {
        archive.Float32(keyframes[0].value);
    } else {
        archive.Int32(wrap_mode);
        WriteKeyframes(archive);
    }
    archive.EndBlock();
    return archive;
}

FiInputArchive& FcEnvelope::Read(FiInputArchive& archive)
{
    // Reading on after an absent block would take the values of whatever
    // follows and end a block that was never begun.
    if (!archive.BeginBlock("FcEnvelope")) {
        return archive;
    }
    bool oneKeyframeOnly = false;
    archive.FieldName("one_keyframe_only");
    archive.Bool(&oneKeyframeOnly);
    if (oneKeyframeOnly) {
        sKeyframe key;
        archive.FieldName("value");
        archive.Float32(&key.value);
        keyframes.FreeItems();
        wrap_mode = kClamp;
        if (AppendKeyframe(key) == nullptr) {
            archive.Fail("out of memory for an envelope's key");
        }
        changed = false;
    } else {
        archive.FieldName("wrap_mode");
        archive.Int32(&wrap_mode);
        archive.FieldName("keyframes");
        ReadKeyframes(archive);
    }
    archive.EndBlock();
    return archive;
}

constexpr auto kKeyframeFields = [](auto& io, auto& key) {
    io("time", key.time);
    io("value", key.value);
    io("interpolation", FcStoredAs<u8>(key.interpolation));
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcEnvelope::sKeyframe& key)
{
    return FcWriteRecord(archive, "FcEnvelope::sKeyframe", key, kKeyframeFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcEnvelope::sKeyframe& key)
{
    if (FcReadBlock(archive, "FcEnvelope::sKeyframe", key, kKeyframeFields)) {
        // The stored form has no tension, continuity or bias: zero is the
        // plain curve, never what the slot happened to hold.
        key.tension = 0;
        key.continuity = 0;
        key.bias = 0;
    }
    return archive;
}

FiOutputArchive& Write(FiOutputArchive& archive, const FcEnvelope& envelope)
{
    return envelope.Write(archive);
}

FiInputArchive& Read(FiInputArchive& archive, FcEnvelope& envelope)
{
    return envelope.Read(archive);
}
