/*
 * Checks keyframed envelopes that animate nine channels: three for translation, three for scaling
 * and three for rotation angles. A mask says which channels have stored values; these lie key
 * after key in one array, and the others take a fixed initial value. Evaluation brings the time
 * into range by clamping or repeating, finds the two keys around it and blends their channels
 * linearly or along a Hermite curve into a sample, which can then become a transform. The later
 * cases cover copying, the archive form, failed reads and the container types used alongside
 * envelopes.
 */
#include "core/envelopes/FcTransformEnvelope.h"

#include "ArchiveTestSupport.h"
#include "core/containers/FcMap.h"
#include "core/memory/FcHeap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

using Header = FcTransformEnvelope::sKeyframeHeader;
using Sample = FcTransformEnvelope::sSample;

// An envelope with the given keys and mask whose channel_count matches the
// mask; values holds the animated channels key after key.
FcTransformEnvelope MakeEnvelope(std::initializer_list<Header> keys, u16 mask, std::initializer_list<float> values,
                                 u8 endBehaviour = FcTransformEnvelope::kClamp)
{
    FcTransformEnvelope envelope;
    // A default envelope already holds one key, which would otherwise stay in front of the given
    // ones and shift the values.
    envelope.keyframes.count = 0;
    for (const Header& key : keys) {
        envelope.keyframes.Add(key);
    }
    envelope.channel_mask = mask;
    // The count is also the step from one key's values to the next: mask 0x121 has three bits set,
    // so key 1 starts at Values[3].
    envelope.channel_count = u8(std::popcount(mask));
    for (float v : values) {
        envelope.Values.Add(v);
    }
    envelope.end_behaviour = endBehaviour;
    for (u32 k = 0; k < FcTransformEnvelope::kChannels; ++k) {
        // Each channel gets its own recognisable value, so a result of 105 can only be the
        // unanimated channel 5.
        envelope.InitialChannel[k] = 100.0f + float(k);
    }
    return envelope;
}

// The fields not given here keep their defaults; the archive test below shows them as zeros.
Header Key(float time, u8 type = FcEnvelope::kLinear)
{
    Header key;
    key.time = time;
    key.type = type;
    return key;
}

// A sample whose header tells whether an evaluation wrote it.
Sample Untouched()
{
    Sample sample;
    // No key in these tests lies at -42, so finding it afterwards means that the header was not
    // written.
    sample.header.time = -42;
    sample.header.adj1 = -42;
    return sample;
}

void ExpectSameEnvelope(const FcTransformEnvelope& a, const FcTransformEnvelope& b)
{
    // The counts are asserted first because the loop indexes both arrays. A failed assertion
    // leaves only this helper, not the calling test. Capacities are not compared, so tests that
    // care about them check them separately.
    ASSERT_EQ(a.keyframes.count, b.keyframes.count);
    for (u32 i = 0; i < a.keyframes.count; ++i) {
        EXPECT_EQ(a.keyframes[i], b.keyframes[i]) << "key " << i;
    }
    EXPECT_EQ(a.end_behaviour, b.end_behaviour);
    for (u32 k = 0; k < FcTransformEnvelope::kChannels; ++k) {
        EXPECT_EQ(a.InitialChannel[k], b.InitialChannel[k]) << "channel " << k;
    }
    ASSERT_EQ(a.Values.count, b.Values.count);
    for (u32 i = 0; i < a.Values.count; ++i) {
        EXPECT_EQ(a.Values[i], b.Values[i]) << "value " << i;
    }
    EXPECT_EQ(a.channel_count, b.channel_count);
    EXPECT_EQ(a.channel_mask, b.channel_mask);
}

TEST(FcTransformEnvelope, ItsHermiteTableHasTheEnvelopeTablesContent)
{
    EXPECT_EQ(std::memcmp(TransformEnvelopeHermiteTable(), EnvelopeHermiteTable(), sizeof(FcHermiteTable)), 0);
    // The content is equal but the two tables are separate objects at different addresses.
    EXPECT_NE(&TransformEnvelopeHermiteTable()[0][0], &EnvelopeHermiteTable()[0][0]);
}

TEST(FcTransformEnvelope, ADefaultEnvelopeIsItsOneKeyAtEveryTime)
{
    FcTransformEnvelope envelope;
    ASSERT_EQ(envelope.keyframes.count, 1u);
    EXPECT_EQ(envelope.keyframes[0], Header{});
    EXPECT_EQ(envelope.end_behaviour, FcTransformEnvelope::kClamp);
    EXPECT_EQ(envelope.Values.count, 0u);
    EXPECT_EQ(envelope.Values.items, nullptr);
    // These times lie before, on and after the single key at time 0.
    for (float t : {-3.0f, 0.0f, 12.5f}) {
        Sample sample = Untouched();
        envelope.Evaluate(t, sample);
        EXPECT_EQ(sample.header, Header{});
        for (float c : sample.channels) {
            EXPECT_EQ(c, 0.0f);
        }
        FcTransform transform;
        envelope.EvaluateTransform(t, transform);
        // The initial channels default to 0, so a default envelope scales everything to nothing
        // until channels 3 to 5 are set, as is done below.
        EXPECT_EQ(transform.scaling, (FcVector{0, 0, 0}));
        EXPECT_EQ(transform.translation, (FcVector{0, 0, 0}));
        ExpectNear(transform.rotation, FcMatrix3x3{});
    }
    envelope.InitialChannel[3] = envelope.InitialChannel[4] = envelope.InitialChannel[5] = 1;
    FcTransform transform;
    envelope.EvaluateTransform(1, transform);
    EXPECT_EQ(transform.scaling, (FcVector{1, 1, 1}));

    // With no key at all every field of the sample is zero.
    envelope.keyframes.count = 0;
    Sample sample = Untouched();
    // The 9 shows that the channel is really overwritten. Its initial value is 1 at this point, so
    // the expected 0 also shows that initial values are not used when there are no keys.
    sample.channels[4] = 9;
    envelope.Evaluate(1, sample);
    EXPECT_EQ(sample.header, Header{});
    EXPECT_EQ(sample.channels[4], 0.0f);
}

TEST(FcTransformEnvelope, OnlyMaskedChannelsTakeStoredValues)
{
    // Channels 0, 5 and 8: key i's values are Values[3i], [3i + 1], [3i + 2].
    const FcTransformEnvelope envelope = MakeEnvelope({Key(0), Key(1)}, 0x121, {1, 2, 3, 4, 5, 6});
    for (u32 i = 0; i < 2; ++i) {
        float channels[FcTransformEnvelope::kChannels];
        envelope.KeyChannels(i, channels);
        for (u32 k = 0; k < FcTransformEnvelope::kChannels; ++k) {
            float expected = 100.0f + float(k);
            // The masked channels 0, 5 and 8 take stored slots 0, 1 and 2 of the key: a channel's
            // slot is the number of mask bits below it, not its own index.
            if (k == 0) {
                expected = envelope.Values[3 * i];
            } else if (k == 5) {
                expected = envelope.Values[3 * i + 1];
            } else if (k == 8) {
                expected = envelope.Values[3 * i + 2];
            }
            EXPECT_EQ(channels[k], expected) << "key " << i << " channel " << k;
        }
    }
    Sample sample;
    envelope.Evaluate(0.25f, sample);
    // A quarter of the way from key 0 to key 1: 1 + 0.25 * (4 - 1) = 1.75. The other two animated
    // channels also rise by 3.
    EXPECT_FLOAT_EQ(sample.channels[0], 1.75f);
    EXPECT_FLOAT_EQ(sample.channels[5], 2.75f);
    EXPECT_FLOAT_EQ(sample.channels[8], 3.75f);
    EXPECT_EQ(sample.channels[4], 104.0f);
}

TEST(FcTransformEnvelope, ClampGivesTheEndKeysSamplesAndInterpolatesBetween)
{
    // The end keys get different header fields, so the test can tell which header was copied into
    // the sample.
    Header first = Key(0);
    first.adj1 = 0.5f;
    first.tension = 7;
    Header last = Key(3);
    last.adj2 = 0.25f;
    const FcTransformEnvelope envelope = MakeEnvelope({first, Key(1), last}, 0x2, {10, 20, 0});
    struct Case {
        float time;
        float channel1;
        const Header* header; // null: the header is not written
    };
    // Mask 0x2 animates channel 1 alone. Time 2 is halfway between the keys at 1 and 3, so 20
    // falls halfway to 0 and gives 10. The header is copied at or beyond an end key, but not on
    // the inner key at time 1.
    const Case cases[] = {
        {-5, 10, &first}, {0, 10, &first}, {0.5f, 15, nullptr}, {1, 20, nullptr},
        {2, 10, nullptr}, {3, 0, &last},   {40, 0, &last},
    };
    for (const Case& c : cases) {
        Sample sample = Untouched();
        envelope.Evaluate(c.time, sample);
        EXPECT_FLOAT_EQ(sample.channels[1], c.channel1) << c.time;
        EXPECT_EQ(sample.channels[0], 100.0f) << c.time;
        EXPECT_EQ(sample.header, c.header ? *c.header : Untouched().header) << c.time;
    }
}

TEST(FcTransformEnvelope, RepeatStepsByWholePeriodsWithoutALimitBelowTheEnd)
{
    const FcTransformEnvelope envelope =
        MakeEnvelope({Key(0), Key(1), Key(2)}, 0x1, {0, 10, 20}, FcTransformEnvelope::kRepeat);
    struct Case {
        float time;
        float channel0;
        bool keySample; // the header is that of the key evaluated
    };
    // The period is 2, from the first key to the last. Time 5.5 goes down to 1.5 and gives 15;
    // -7.25 goes up by four periods to 0.75 and gives 7.5. Unlike with clamping, time 0 is treated
    // as an ordinary segment, so no header is written.
    const Case cases[] = {
        {0, 0, false},     {0.5f, 5, false}, {1, 10, false}, {1.5f, 15, false},
        {2, 0, false},     // the segment from key 0 at fraction 0
        {4, 20, true},     // brought to 2 exactly: the last key's sample
        {2.5f, 5, false},  {5.5f, 15, false}, {-0.5f, 15, false}, {-3, 10, false}, {-7.25f, 7.5f, false},
    };
    for (const Case& c : cases) {
        Sample sample = Untouched();
        envelope.Evaluate(c.time, sample);
        EXPECT_FLOAT_EQ(sample.channels[0], c.channel0) << c.time;
        if (c.keySample) {
            EXPECT_EQ(sample.header, envelope.keyframes[2]) << c.time;
        } else {
            EXPECT_EQ(sample.header, Untouched().header) << c.time;
        }
    }
    // The 9s are not valid key indices, so an output left unwritten would show.
    u32 key = 9;
    u32 next = 9;
    envelope.FindSegment(1.5f, key, next);
    EXPECT_EQ(key, 1u);
    EXPECT_EQ(next, 2u);
    // Asked for the end time itself, FindSegment answers with the last segment and never names a
    // key past the end. Evaluate at the same time gave the value of key 0 above.
    envelope.FindSegment(2, key, next);
    EXPECT_EQ(key, 1u);
    EXPECT_EQ(next, 2u);
}

TEST(FcTransformEnvelope, CurvedChannelsBlendTwoTableRows)
{
    // At s = 1 the rows 998 and 999 blend to row 998 (parameter 998/999).
    FcTransformEnvelope envelope = MakeEnvelope({Key(0, FcEnvelope::kCurved), Key(1)}, 0x1, {2, 12});
    Sample sample = Untouched();
    // kNoKey says that there is no neighbour before or after the segment, so both tangents are
    // simply the rise from 2 to 12, which is 10.
    envelope.CurveChannels(1, 0, 1, FcTransformEnvelope::kNoKey, FcTransformEnvelope::kNoKey, sample);
    const float(&row)[4] = TransformEnvelopeHermiteTable()[998];
    // The columns weigh the start value, the start tangent, the end tangent and the end value, in
    // this order.
    EXPECT_FLOAT_EQ(sample.channels[0], row[0] * 2 + row[1] * 10 + row[2] * 10 + row[3] * 12);
    // With both tangents equal to the rise the curve is a straight line, so 998/999 of the way
    // gives about 11.99. The end value is therefore approached and not met exactly.
    EXPECT_NEAR(sample.channels[0], 12.0f, 0.011f);
    // CurveChannels writes the shape into the header but leaves its time alone.
    EXPECT_EQ(sample.header.type, FcEnvelope::kCurved);
    EXPECT_EQ(sample.header.time, -42.0f);
    EXPECT_EQ(sample.channels[1], 101.0f);

    // Between rows the basis is interpolated: 998 · 0.25 = 249.5.
    envelope.CurveChannels(0.25f, 0, 1, FcTransformEnvelope::kNoKey, FcTransformEnvelope::kNoKey, sample);
    const FcHermiteTable& table = TransformEnvelopeHermiteTable();
    float h[4];
    for (int c = 0; c < 4; ++c) {
        // Row position 249.5 lies midway between rows 249 and 250, so each contributes half.
        h[c] = 0.5f * table[249][c] + 0.5f * table[250][c];
    }
    EXPECT_FLOAT_EQ(sample.channels[0], h[0] * 2 + h[1] * 10 + h[2] * 10 + h[3] * 12);
}

TEST(FcTransformEnvelope, StoredTangentFactorsStandInForTheTimeRatios)
{
    // The same curve as an FcEnvelope: adj1 and adj2 of each key are the time
    // ratios that the envelope computes from its neighbours.
    struct Point {
        float time;
        float value;
        u32 interpolation;
        float tension, continuity, bias;
    };
    const Point points[] = {
        {0, 0, FcEnvelope::kCurved, 0, 0, 0},
        {1, 2, FcEnvelope::kCurvedTcb, 0.5f, -0.25f, 0.25f},
        {2.5f, -1, FcEnvelope::kCurvedTcb, -0.5f, 0.5f, 0},
        {3, 1, FcEnvelope::kCurved, 0, 0, 0},
        {5, 4, FcEnvelope::kLinear, 0, 0, 0},
    };
    const u32 n = sizeof(points) / sizeof(points[0]);
    FcEnvelope reference;
    // Mask 0x40 animates channel 6 alone and makes channel_count 1, so the loop below must add
    // exactly one value for each key.
    FcTransformEnvelope envelope = MakeEnvelope({}, 0x40, {});
    for (u32 i = 0; i < n; ++i) {
        const Point& p = points[i];
        reference.AddKeyframe(p.time, p.value, p.interpolation, p.tension, p.continuity, p.bias);
        Header key = Key(p.time, u8(p.interpolation));
        key.tension = StoreTcb(p.tension);
        key.continuity = StoreTcb(p.continuity);
        key.bias = StoreTcb(p.bias);
        if (i + 1 < n) {
            const float span = points[i + 1].time - p.time;
            // For key 1 the span is 2.5 - 1 = 1.5, so adj1 = 1.5 / (2.5 - 0) = 0.6 and adj2 = 1.5
            // / (3 - 1) = 0.75. Where the outer neighbour does not exist the factor is 0, and the
            // last key starts no segment and needs neither.
            key.adj1 = i > 0 ? span / (points[i + 1].time - points[i - 1].time) : 0.0f;
            key.adj2 = i + 2 < n ? span / (points[i + 2].time - p.time) : 0.0f;
        }
        envelope.keyframes.Add(key);
        envelope.Values.Add(p.value);
    }
    // The envelope takes the nearest row, the transform envelope blends two.
    for (float t = 0.05f; t < 5.0f; t += 0.1f) {
        Sample sample;
        envelope.Evaluate(t, sample);
        EXPECT_NEAR(sample.channels[6], reference.Evaluate(t), 0.02f) << t;
    }
}

TEST(FcTransformEnvelope, SampleToTransformTakesTranslationScalingAndAngles)
{
    Sample sample;
    // The order is translation in channels 0 to 2, scaling in 3 to 5 and the three angles in 6 to
    // 8.
    const float channels[] = {1.5f, -2, 3.25f, 2, 0.5f, 1.25f, 0.3f, 0.7f, 1.1f};
    std::memcpy(sample.channels, channels, sizeof(channels));
    FcTransform transform;
    SampleToTransform(sample, transform);
    EXPECT_EQ(transform.translation, (FcVector{1.5f, -2, 3.25f}));
    EXPECT_EQ(transform.scaling, (FcVector{2, 0.5f, 1.25f}));
    FcMatrix3x3 expected;
    expected.SetFromAngles(0.3f, 0.7f, 1.1f);
    ExpectNear(transform.rotation, expected);
}

TEST(FcTransformEnvelope, ValuesBeyondTheStoredOnesTakeTheInitialChannel)
{
    // Two animated channels, three keys, but values for one key and a half.
    const FcTransformEnvelope shortValues =
        MakeEnvelope({Key(0), Key(1, FcEnvelope::kCurvedTcb), Key(2)}, 0x3, {1, 2, 3});
    float channels[FcTransformEnvelope::kChannels];
    shortValues.KeyChannels(1, channels);
    // Key 1 owns slots 2 and 3. Slot 2 is the last one stored, so channel 0 reads 3 and channel 1
    // falls back to its initial 101.
    EXPECT_EQ(channels[0], 3.0f);
    EXPECT_EQ(channels[1], 101.0f);
    shortValues.KeyChannels(2, channels);
    EXPECT_EQ(channels[0], 100.0f);
    EXPECT_EQ(channels[1], 101.0f);
    Sample sample;
    shortValues.Evaluate(1.5f, sample);
    // This segment mixes stored and initial values on a curve, so the test asks only for a finite
    // result.
    EXPECT_TRUE(std::isfinite(sample.channels[0]));
    shortValues.Evaluate(0.5f, sample);
    EXPECT_FLOAT_EQ(sample.channels[0], 2.0f);
    // Halfway between the stored 2 of key 0 and the initial 101 that stands in at key 1: (2 + 101)
    // / 2 = 51.5.
    EXPECT_FLOAT_EQ(sample.channels[1], 51.5f);

    // A mask with more channels than channel_count: the extra ones are not stored.
    FcTransformEnvelope extra = MakeEnvelope({Key(0), Key(1)}, 0x7, {1, 2, 3, 4});
    // With a step of 2 key 1 starts at Values[2], hence 3 and 4 below. The third mask bit lies
    // beyond the count and must not read into the next key's values.
    extra.channel_count = 2;
    extra.KeyChannels(1, channels);
    EXPECT_EQ(channels[0], 3.0f);
    EXPECT_EQ(channels[1], 4.0f);
    EXPECT_EQ(channels[2], 102.0f);

    // No Values block at all: every channel is its initial value.
    FcTransformEnvelope none = MakeEnvelope({Key(0), Key(1)}, 0x1FF, {});
    // A count far above the nine channels must not lead to a read either when there are no values.
    none.channel_count = 255;
    none.Evaluate(0.5f, sample);
    for (u32 k = 0; k < FcTransformEnvelope::kChannels; ++k) {
        EXPECT_FLOAT_EQ(sample.channels[k], 100.0f + float(k));
    }
}

TEST(FcTransformEnvelope, AnEmptyRepeatRangeHoldsItsEnds)
{
    // Both keys lie at time 1, so the period is 0 and stepping by it could never bring a time into
    // range. Times up to 1 take the first key and later ones the last, however large they are.
    const FcTransformEnvelope envelope = MakeEnvelope({Key(1), Key(1)}, 0x1, {3, 8}, FcTransformEnvelope::kRepeat);
    struct Case {
        float time;
        float channel0;
    };
    for (const Case& c : {Case{-4, 3}, Case{1, 3}, Case{1.5f, 8}, Case{1e9f, 8}}) {
        Sample sample;
        envelope.Evaluate(c.time, sample);
        EXPECT_EQ(sample.channels[0], c.channel0) << c.time;
    }
}

TEST(FcTransformEnvelope, UnknownShapesInterpolateLinearlyAndUnknownEndBehavioursClamp)
{
    // Shape 9 and end behaviour 5 are outside the known values. Time 1 still gives the midpoint 2
    // of 0 and 4, and the times outside hold the end values.
    const FcTransformEnvelope envelope = MakeEnvelope({Key(0, 9), Key(2)}, 0x1, {0, 4}, 5);
    for (float t : {-1.0f, 1.0f, 3.0f}) {
        Sample sample;
        envelope.Evaluate(t, sample);
        EXPECT_FLOAT_EQ(sample.channels[0], t < 0 ? 0.0f : t > 2 ? 4.0f : 2.0f) << t;
    }
}

TEST(FcTransformEnvelope, CopiesAreDeepWithExactBlocks)
{
    FcTransformEnvelope original = MakeEnvelope({Key(0), Key(1)}, 0x3, {1, 2, 3, 4});
    // The spare room makes the capacities differ from the counts, so the copy's 2 and 4 show that
    // it is sized by count.
    original.keyframes.SetCapacity(10);
    original.Values.SetCapacity(10);
    const FcTransformEnvelope copy(original);
    EXPECT_EQ(copy.keyframes.capacity, 2u);
    EXPECT_EQ(copy.Values.capacity, 4u);
    ExpectSameEnvelope(copy, original);

    FcTransformEnvelope assigned;
    assigned = original;
    ExpectSameEnvelope(assigned, original);
    // Changing the original after both copies were made would show in them if they shared a block.
    original.Values[0] = 50;
    original.keyframes[0].time = -1;
    EXPECT_EQ(copy.Values[0], 1.0f);
    EXPECT_EQ(assigned.Values[0], 1.0f);
    EXPECT_EQ(assigned.keyframes[0].time, 0.0f);
}

// Builds the part of the expected call log that covers the nine initial channels, which go through
// the archive one by one. The flag adds the field name that appears ahead of each value when
// reading but not when writing.
std::string InitialChannelCalls(bool named)
{
    std::string calls;
    for (int k = 0; k < 9; ++k) {
        calls += named ? "FieldName InitialChannel; Float32 " : "Float32 ";
        calls += std::to_string(100 + k) + "; ";
    }
    return calls;
}

TEST(FcTransformEnvelope, ArchiveForm)
{
    // Distinct values in the fields, some of them negative, make a swapped order or a lost sign
    // visible in the log.
    Header first = Key(0, FcEnvelope::kCurvedTcb);
    first.adj1 = 0.5f;
    first.adj2 = 0.25f;
    first.tension = 64;
    first.continuity = -64;
    first.bias = 1;
    FcTransformEnvelope envelope =
        MakeEnvelope({first, Key(2)}, 0x121, {1, 2, 3, 4, 5, 6}, FcTransformEnvelope::kRepeat);
    const auto trip = RoundTripThroughMemory(envelope);
    // The written order is the stored form, so a change here makes existing data unreadable. Mask
    // 0x121 appears as 289 and the repeat behaviour as 1. Except for the items of the value array,
    // no field names are given on writing.
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock FcTransformEnvelope; BeginBlock FcArray; Nat32 2; "
              "BeginBlock FcTransformEnvelope::sKeyframeHeader; Float32 0; Float32 0.5; Float32 0.25; Int8 64; "
              "Int8 -64; Int8 1; Nat8 2; EndBlock; "
              "BeginBlock FcTransformEnvelope::sKeyframeHeader; Float32 2; Float32 0; Float32 0; Int8 0; Int8 0; "
              "Int8 0; Nat8 0; EndBlock; EndBlock; Nat8 1; " +
                  InitialChannelCalls(false) +
                  "BeginBlock FcPOD32Array; Nat32 6; FieldName items; BeginBlock FtFloats; "
                  "Float32Array 6 (1 2 3 4 5 6); EndBlock; EndBlock; Nat8 3; Nat16 289; EndBlock");
    // Reading must take the values in the order in which they were written; the field names come
    // in addition.
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcTransformEnvelope; FieldName keyframes; BeginBlock FcArray; FieldName item_count; "
              "Nat32 2; FieldName item; BeginBlock FcTransformEnvelope::sKeyframeHeader; FieldName time; "
              "Float32 0; FieldName adj1; Float32 0.5; FieldName adj2; Float32 0.25; FieldName tension; Int8 64; "
              "FieldName continuity; Int8 -64; FieldName bias; Int8 1; FieldName type; Nat8 2; EndBlock; "
              "FieldName item; BeginBlock FcTransformEnvelope::sKeyframeHeader; FieldName time; Float32 2; "
              "FieldName adj1; Float32 0; FieldName adj2; Float32 0; FieldName tension; Int8 0; "
              "FieldName continuity; Int8 0; FieldName bias; Int8 0; FieldName type; Nat8 0; EndBlock; EndBlock; "
              "FieldName end_behaviour; Nat8 1; " +
                  InitialChannelCalls(true) +
                  "FieldName Values; BeginBlock FcPOD32Array; FieldName item_count; Nat32 6; FieldName items; "
                  "BeginBlock FtFloats; Float32Array 6 (1 2 3 4 5 6); EndBlock; EndBlock; "
                  "FieldName channel_count; Nat8 3; FieldName channel_mask; Nat16 289; EndBlock");
    ExpectSameEnvelope(trip.result, envelope);
}

TEST(FcTransformEnvelope, AbsentBlocksLeaveTheEnvelopeAsItWas)
{
    const FcTransformEnvelope original = MakeEnvelope({Key(0), Key(1)}, 0x1, {1, 2});
    FcTransformEnvelope envelope = original;
    EXPECT_EQ(ReadWithBlockAbsent(envelope, "FcTransformEnvelope"), "BeginBlock FcTransformEnvelope (absent)");
    ExpectSameEnvelope(envelope, original);
    Header key = Key(3, 1);
    // A key header on its own follows the same rule as the whole envelope.
    EXPECT_EQ(ReadWithBlockAbsent(key, "FcTransformEnvelope::sKeyframeHeader"),
              "BeginBlock FcTransformEnvelope::sKeyframeHeader (absent)");
    EXPECT_EQ(key, Key(3, 1));
}

TEST(FcTransformEnvelope, CountsBeyondTheDataAndFailedAllocationsFailTheRead)
{
    struct Case {
        u32 keyCount;
        u32 valueCount;
        u32 failingAllocation; // 0: none
        const char* reason;
        u32 keysAfter;
    };
    // The first two cases claim far more items than the bytes can hold, and the read must refuse
    // them before making room. The last two have believable counts but the first allocation fails.
    const Case cases[] = {
        {0x01000000u, 0, 0, "item count beyond the data", 1},
        {1, 0x7FFFFFFFu, 0, "item count beyond the data", 1},
        {2, 0, 1, "out of memory for the items read", 1},
        {1, 2, 1, "out of memory for the items read", 1},
    };
    for (const Case& c : cases) {
        // A stored envelope that claims the given counts and holds one key.
        FcMemoryOutputArchive bytes;
        // The bytes are laid down by hand in the order of the archive form: the key count, one key
        // of three floats and four bytes, the end behaviour, nine initial channels, the value
        // count, two values, the channel count and the mask.
        bytes.Nat32(c.keyCount);
        for (int i = 0; i < 3; ++i) {
            bytes.Float32(0);
        }
        for (int i = 0; i < 4; ++i) {
            bytes.Nat8(0);
        }
        bytes.Nat8(0);
        for (int k = 0; k < 9; ++k) {
            bytes.Float32(1);
        }
        bytes.Nat32(c.valueCount);
        bytes.Float32(5);
        bytes.Float32(6);
        bytes.Nat8(1);
        bytes.Nat16(1);

        FcTransformEnvelope envelope;
        FcMemoryInputArchive source(bytes.Data(), bytes.Size());
        FiInputArchive& reader = source;
        // Set only after the envelope and the archive exist, so that the failure meets an
        // allocation made by Read.
        FcHeap::Instance().FailAllocations(c.failingAllocation);
        Read(reader, envelope);
        // The heap is a shared instance, so the setting has to be taken back before the next case
        // or test allocates.
        FcHeap::Instance().FailAllocations(0);
        EXPECT_TRUE(reader.Failed()) << c.keyCount << " " << c.valueCount;
        EXPECT_STREQ(reader.FailReason(), c.reason);
        // A failed read still leaves one key and no values, a state that can be evaluated.
        EXPECT_EQ(envelope.keyframes.count, c.keysAfter);
        EXPECT_EQ(envelope.Values.count, 0u);
        Sample sample;
        // No result is checked; the call only has to get through with what the failed read left.
        envelope.Evaluate(0.5f, sample);
    }
}

TEST(FcTransformEnvelope, ArraysOfEnvelopesAndTheirArrays)
{
    FcArray<FcTransformEnvelope> envelopes;
    envelopes.Add(MakeEnvelope({Key(0), Key(1)}, 0x1, {1, 2}));
    envelopes.Add(FcTransformEnvelope{});
    const auto trip = RoundTripThroughMemory(envelopes);
    ASSERT_EQ(trip.result.count, 2u);
    ExpectSameEnvelope(trip.result[0], envelopes[0]);
    ExpectSameEnvelope(trip.result[1], envelopes[1]);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(trip.writeCalls.rfind("BeginBlock FcArray; Nat32 2; BeginBlock FcTransformEnvelope; ", 0), 0u);

    FcArray<FcArray<FcTransformEnvelope>> animations;
    animations.Add(envelopes);
    const auto nestedTrip = RoundTripThroughMemory(animations);
    ASSERT_EQ(nestedTrip.result.count, 1u);
    ExpectSameEnvelope(nestedTrip.result[0][0], envelopes[0]);

    // An inner array that fits is assigned in place; one that does not is
    // made anew.
    FcArray<FcArray<FcTransformEnvelope>> target;
    target.Add(FcArray<FcTransformEnvelope>{});
    // Room for five lets the two envelopes assigned below fit, so the block remembered here must
    // still be in use afterwards.
    target[0].SetCapacity(5);
    const FcTransformEnvelope* block = target[0].items;
    target = animations;
    EXPECT_EQ(target[0].items, block);
    ExpectSameEnvelope(target[0][0], envelopes[0]);
    animations[0].Add(FcTransformEnvelope{});
    animations[0].Add(FcTransformEnvelope{});
    animations[0].Add(FcTransformEnvelope{});
    // The fourth addition brings the inner array to six, one more than the five that the target
    // has room for.
    animations[0].Add(FcTransformEnvelope{});
    target = animations;
    EXPECT_NE(target[0].items, block);
    EXPECT_EQ(target[0].count, 6u);
}

TEST(FcTransformEnvelope, ArraysOfPosesBoneIndicesAndMatrices)
{
    FcTransform pose;
    pose.translation = {1, 2, 3};
    pose.scaling = {2, 2, 2};
    FcArray<FcArray<FcTransform>> poses;
    FcArray<FcTransform> one;
    one.Add(pose);
    one.Add(FcTransform{});
    poses.Add(one);
    const auto trip = RoundTripThroughMemory(poses);
    ASSERT_EQ(trip.result.count, 1u);
    ASSERT_EQ(trip.result[0].count, 2u);
    EXPECT_EQ(trip.result[0][0], pose);
    EXPECT_EQ(trip.result[0][1], FcTransform{});

    FcArray<s8> bones;
    // The -1 shows that the elements keep their sign on the way through the archive.
    for (s8 b : {s8(-1), s8(0), s8(5)}) {
        bones.Add(b);
    }
    const auto bonesTrip = RoundTripThroughMemory(bones);
    EXPECT_EQ(bonesTrip.writeCalls, "BeginBlock FcArray; Nat32 3; Int8 -1; Int8 0; Int8 5; EndBlock");
    EXPECT_EQ(bonesTrip.readCalls, "BeginBlock FcArray; FieldName item_count; Nat32 3; FieldName item; Int8 -1; "
                                   "FieldName item; Int8 0; FieldName item; Int8 5; EndBlock");

    FcPOD32Array<float> lengths;
    lengths.Add(1.5f);
    const auto lengthsTrip = RoundTripThroughMemory(lengths);
    EXPECT_EQ(lengthsTrip.result[0], 1.5f);

    FcMap<u32, FcMatrix3x3> matrices(4);
    FcMatrix3x3 turn;
    turn.SetRotationY(0.5f);
    ASSERT_NE(matrices.Set(7, turn), nullptr);
    // Setting key 7 again replaces its matrix with the identity and adds no second entry, so the
    // count stays at 1.
    ASSERT_NE(matrices.Set(7, FcMatrix3x3{}), nullptr);
    EXPECT_EQ(matrices.GetCount(), 1u);
    ASSERT_NE(matrices.Set(9, turn), nullptr);
    const FcMap<u32, FcMatrix3x3> copy(matrices);
    // Emptying the source after copying shows that the copy has entries of its own.
    matrices.Clear();
    ASSERT_NE(copy.Find(9), nullptr);
    EXPECT_EQ(*copy.Find(9), turn);
    EXPECT_TRUE(copy.Find(7)->IsIdentity());
}

} // namespace
