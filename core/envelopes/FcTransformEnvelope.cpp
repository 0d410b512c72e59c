/*
 * Evaluates a set of keyed channels at a given time, converts the result to a transform, and
 * stores the envelope in archives. Evaluate brings the time into the key range, FindSegment picks
 * the two keys around it, and LerpChannels or CurveChannels blends the channels. Values holds only
 * the animated channels, packed key after key with channel_count floats each; the other channels
 * take their InitialChannel. Curved segments read one shared Hermite table, which the constructors
 * here build ahead of the first evaluation.
 */
#include "core/envelopes/FcTransformEnvelope.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "core/maths/FcQuaternion.h"

#include <cmath>

namespace {

// Filling the rows in a constructor lets the function's static object do it exactly once, even
// when several threads ask first.
struct TransformHermiteRows {
    FcHermiteTable rows;
    TransformHermiteRows() { FillHermiteTable(rows); }
};

} // namespace

const FcHermiteTable& TransformEnvelopeHermiteTable()
{
    static const TransformHermiteRows table;
    return table.rows;
}

void BuildTransformEnvelopeHermiteTable()
{
    TransformEnvelopeHermiteTable();
}

// Starts with one default key, so Evaluate takes its single-key path until more keys are there.
FcTransformEnvelope::FcTransformEnvelope()
{
    BuildTransformEnvelopeHermiteTable();
    // Without memory for it the envelope has no key and evaluates to zeros.
    keyframes.Add(sKeyframeHeader{});
}

FcTransformEnvelope::FcTransformEnvelope(const FcTransformEnvelope& other)
    : keyframes(other.keyframes),
      end_behaviour(other.end_behaviour),
      Values(other.Values),
      channel_count(other.channel_count),
      channel_mask(other.channel_mask)
{
    BuildTransformEnvelopeHermiteTable();
    for (u32 k = 0; k < kChannels; ++k) {
        InitialChannel[k] = other.InitialChannel[k];
    }
}

bool FcTransformEnvelope::Assign(const FcTransformEnvelope& other)
{
    if (this == &other) {
        return true;
    }
    if (!keyframes.Assign(other.keyframes) || !Values.Assign(other.Values)) {
        return false;
    }
    end_behaviour = other.end_behaviour;
    channel_count = other.channel_count;
    channel_mask = other.channel_mask;
    for (u32 k = 0; k < kChannels; ++k) {
        InitialChannel[k] = other.InitialChannel[k];
    }
    return true;
}

// Here m counts animated channels only and is not the channel number. With channel_count 3, key 2
// and m 1 read Values[2 * 3 + 1], which is item 7.
float FcTransformEnvelope::StoredValue(u32 key, u32 m, float fallback) const
{
    // The 64-bit product cannot wrap round to a small index that would pass the range test.
    const u64 index = u64(key) * channel_count + m;
    // The test on m keeps a read from spilling into the next key's values; the test on index
    // covers a Values array too short for the keys.
    if (m >= channel_count || index >= Values.count) {
        return fallback;
    }
    return Values.items[index];
}

void FcTransformEnvelope::KeyChannels(u32 key, float (&channels)[kChannels]) const
{
    u32 m = 0;
    for (u32 k = 0; k < kChannels; ++k) {
        // The slot m moves on only for animated channels: if just channels 1 and 4 animate, they
        // use slots 0 and 1. LerpChannels and CurveChannels must count in the same way.
        channels[k] = Animates(k) ? StoredValue(key, m++, InitialChannel[k]) : InitialChannel[k];
    }
}

void FcTransformEnvelope::KeySample(u32 key, sSample& out) const
{
    out.header = keyframes[key];
    KeyChannels(key, out.channels);
}

// The binary search needs at least two keys, so a single key gives 0 for both results. After the
// last key, next goes back to 0.
void FcTransformEnvelope::FindSegment(float time, u32& key, u32& next) const
{
    const u32 n = keyframes.count;
    key = n >= 2 ? FindLastKeyAtOrBefore(keyframes.items, n, time) : 0;
    next = key + 1 < n ? key + 1 : 0;
}

// Blends in a straight line, so s 0.25 between 10 and 20 gives 12.5. The header of out is left
// untouched.
void FcTransformEnvelope::LerpChannels(float s, u32 key, u32 next, sSample& out) const
{
    u32 m = 0;
    for (u32 k = 0; k < kChannels; ++k) {
        if (Animates(k)) {
            const float from = StoredValue(key, m, InitialChannel[k]);
            const float to = StoredValue(next, m, InitialChannel[k]);
            out.channels[k] = (1.0f - s) * from + s * to;
            ++m;
        } else {
            out.channels[k] = InitialChannel[k];
        }
    }
}

void FcTransformEnvelope::CurveChannels(float s, u32 key, u32 next, u32 previous, u32 following,
                                        sSample& out) const
{
    // The basis is blended between the two rows around 998·s.
    float position = 998.0f * s;
    // Written as a negated comparison so that a NaN also becomes 0; converting it to a row number
    // would be undefined.
    if (!(position >= 0.0f)) {
        position = 0.0f;
    } else if (position > 998.0f) {
        // Stopping at 998 keeps row + 1 within the table, whose last row is 999.
        position = 998.0f;
    }
    const float r = std::floor(position);
    const float f = position - r;
    const FcHermiteTable& table = TransformEnvelopeHermiteTable();
    const u32 row = u32(r);
    float h[4];
    for (u32 c = 0; c < 4; ++c) {
        // For s 0.25 the position is 249.5, so each weight is the mean of rows 249 and 250.
        h[c] = (1.0f - f) * table[row][c] + f * table[row + 1][c];
    }

    const sKeyframeHeader& k0 = keyframes[key];
    const sKeyframeHeader& k1 = keyframes[next];
    // The weights depend on the two keys and not on the channel, so one set serves the whole loop.
    const FsTcbWeights w = TcbWeights(k0.type, k0.tension, k0.continuity, k0.bias, k1.tension, k1.continuity, k1.bias);
    const bool hasPrevious = previous != kNoKey;
    const bool hasFollowing = following != kNoKey;
    u32 m = 0;
    for (u32 k = 0; k < kChannels; ++k) {
        if (!Animates(k)) {
            out.channels[k] = InitialChannel[k];
            continue;
        }
        const float initial = InitialChannel[k];
        const float vK = StoredValue(key, m, initial);
        const float vN = StoredValue(next, m, initial);
        const float vP = hasPrevious ? StoredValue(previous, m, initial) : 0.0f;
        const float vA = hasFollowing ? StoredValue(following, m, initial) : 0.0f;
        ++m;
        const float rise = vN - vK;
        // The keys carry the time scaling in adj1 and adj2, hence the divisor of 1. With vP 1, vK
        // 3, vN 4, both weights 1 and adj1 0.5, the tangent is (2 + 1) * 0.5 = 1.5. Without a
        // neighbour the factor is not used.
        const float outTangent = TcbTangent(hasPrevious, vK - vP, rise, w.a0, w.a1, k0.adj1, 1.0f);
        const float inTangent = TcbTangent(hasFollowing, vA - vN, rise, w.b1, w.b0, k0.adj2, 1.0f);
        out.channels[k] = HermiteValue(h, vK, outTangent, inTangent, vN);
    }
    // Only the type is set; the other header fields keep what the caller had in them.
    out.header.type = k0.type;
}

void FcTransformEnvelope::Evaluate(float time, sSample& out) const
{
    const u32 n = keyframes.count;
    if (n == 0) {
        out = sSample{};
        return;
    }
    if (n == 1) {
        KeySample(0, out);
        return;
    }
    const float first = keyframes[0].time;
    const float last = keyframes[n - 1].time;
    const float length = last - first;
    // A repeat range of no length (or keys out of order) has no period to
    // step by: such an envelope holds its ends, as does an unknown behaviour.
    const bool repeat = end_behaviour == kRepeat && length > 0.0f;
    float t = time;
    if (repeat) {
        if (time < first) {
            // With keys from 2 to 6, time -3 lies 5 below the start, which takes two periods of 4
            // and gives 5.
            t = std::ceil((first - time) / length) * length + time;
        } else if (time > last) {
            t = time - std::ceil((time - last) / length) * length;
        } else if (time == last) {
            t = first;
        }
    }
    // A repeated time can land exactly on the first key and then starts the first segment with s
    // 0. A held time at the first key takes that key's sample instead, with its whole header.
    const bool inside = repeat ? first <= t && t < last : first < t && t < last;
    if (!inside) {
        // The first key below the range (and for a NaN time), the last above it.
        KeySample(!(t <= first) && t >= last ? n - 1 : 0, out);
        return;
    }
    u32 key = 0;
    u32 next = 0;
    FindSegment(t, key, next);
    // Strictly inside the range the search ends between two keys of which
    // the later lies beyond t, so the keys' times differ.
    const sKeyframeHeader& k0 = keyframes[key];
    const float s = (t - k0.time) / (keyframes[next].time - k0.time);
    if (k0.type == FcEnvelope::kCurved || k0.type == FcEnvelope::kCurvedTcb) {
        // Neighbours are not taken across the repeat seam: the first segment has no previous key
        // and the last no following one, so that tangent comes from the segment alone.
        const u32 previous = key > 0 ? key - 1 : kNoKey;
        const u32 following = next + 1 < n ? next + 1 : kNoKey;
        CurveChannels(s, key, next, previous, following, out);
    } else {
        // Linear, and any shape this code does not know.
        LerpChannels(s, key, next, out);
    }
}

void FcTransformEnvelope::EvaluateTransform(float time, FcTransform& out) const
{
    sSample sample;
    Evaluate(time, sample);
    SampleToTransform(sample, out);
}

// Fixes the meaning of the channels: 0 to 2 are translation, 3 to 5 scaling and 6 to 8 Euler
// angles, which become a matrix by way of a quaternion. Stored envelopes depend on this order.
void SampleToTransform(const FcTransformEnvelope::sSample& sample, FcTransform& out)
{
    const float* c = sample.channels;
    out.translation = {c[0], c[1], c[2]};
    out.scaling = {c[3], c[4], c[5]};
    FcQuaternion rotation;
    rotation.SetFromEuler(c[6], c[7], c[8]);
    rotation.ToMatrix(out.rotation);
}

void FcTransformEnvelope::WriteKeyframes(FiOutputArchive& archive) const
{
    keyframes.Write(archive);
}

void FcTransformEnvelope::ReadKeyframes(FiInputArchive& archive)
{
    keyframes.Read(archive);
}

// The order of the calls is the stored form, and Read must take the fields in the same order.
FiOutputArchive& FcTransformEnvelope::Write(FiOutputArchive& archive) const
{
    archive.BeginBlock("FcTransformEnvelope");
    WriteKeyframes(archive);
    archive.Nat8(end_behaviour);
    // No count is written before these floats, so the number of channels is itself part of the
    // stored form.
    for (float initial : InitialChannel) {
        archive.Float32(initial);
    }
    Values.Write(archive);
    archive.Nat8(channel_count);
    archive.Nat16(channel_mask);
    archive.EndBlock();
    return archive;
}

FiInputArchive& FcTransformEnvelope::Read(FiInputArchive& archive)
{
    // Reading on after an absent block would take the values of whatever
    // follows and end a block that was never begun.
    if (!archive.BeginBlock("FcTransformEnvelope")) {
        return archive;
    }
    archive.FieldName("keyframes");
    ReadKeyframes(archive);
    archive.FieldName("end_behaviour");
    archive.Nat8(&end_behaviour);
    for (float& initial : InitialChannel) {
        archive.FieldName("InitialChannel");
        archive.Float32(&initial);
    }
    archive.FieldName("Values");
    Values.Read(archive);
    archive.FieldName("channel_count");
    // The count is taken as read. Where it points past the end of Values, StoredValue falls back
    // to the initial channel value.
    archive.Nat8(&channel_count);
    archive.FieldName("channel_mask");
    archive.Nat16(&channel_mask);
    archive.EndBlock();
    return archive;
}

// One field list serves both writing and reading, which keeps their order the same. Unlike the
// keys of FcEnvelope, these store tension, continuity and bias.
constexpr auto kKeyframeHeaderFields = [](auto& io, auto& key) {
    io("time", key.time);
    io("adj1", key.adj1);
    io("adj2", key.adj2);
    io("tension", key.tension);
    io("continuity", key.continuity);
    io("bias", key.bias);
    io("type", key.type);
};

FiOutputArchive& Write(FiOutputArchive& archive, const FcTransformEnvelope::sKeyframeHeader& key)
{
    return FcWriteRecord(archive, "FcTransformEnvelope::sKeyframeHeader", key, kKeyframeHeaderFields);
}

FiInputArchive& Read(FiInputArchive& archive, FcTransformEnvelope::sKeyframeHeader& key)
{
    return FcReadRecord(archive, "FcTransformEnvelope::sKeyframeHeader", key, kKeyframeHeaderFields);
}

FiOutputArchive& Write(FiOutputArchive& archive, const FcTransformEnvelope& envelope)
{
    return envelope.Write(archive);
}

FiInputArchive& Read(FiInputArchive& archive, FcTransformEnvelope& envelope)
{
    return envelope.Read(archive);
}
