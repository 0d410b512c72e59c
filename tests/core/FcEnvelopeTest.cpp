/*
 * Checks an animation curve made of keys: finding the segment for a time, interpolating in it, and
 * storing the whole. Evaluation first brings the time into the key range by clamping or repeating,
 * then picks two neighbouring keys and blends them linearly or with a row of a precomputed Hermite
 * table. Keys are used in the order they were added and are not sorted. The archive has a short
 * form for one key and a longer one for any other count. The later tests feed damaged streams and
 * failing allocations, and check what the envelope holds afterwards.
 */
#include "core/envelopes/FcEnvelope.h"

#include "ArchiveTestSupport.h"
#include "core/maths/ScalarHelpers.h"
#include "core/memory/FcHeap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

namespace {

// The part of a key the tests vary most; the interpolation is given separately, for a whole
// envelope at once.
struct Key {
    float time;
    float value;
};

// Keys go in through AddKeyframe in the order given, so the result has changed set, and a list out
// of order stays out of order.
FcEnvelope MakeEnvelope(std::initializer_list<Key> keys, s32 wrapMode, u32 interpolation = FcEnvelope::kLinear)
{
    FcEnvelope envelope;
    envelope.wrap_mode = wrapMode;
    for (const Key& key : keys) {
        envelope.AddKeyframe(key.time, key.value, interpolation);
    }
    return envelope;
}

// Compares contents and not storage: capacity and block address may differ. The ASSERT on the
// counts leaves this helper before a key beyond the shorter array is read, but the calling test
// goes on.
void ExpectSameEnvelope(const FcEnvelope& a, const FcEnvelope& b)
{
    ASSERT_EQ(a.keyframes.count, b.keyframes.count);
    for (u32 i = 0; i < a.keyframes.count; ++i) {
        EXPECT_EQ(a.keyframes[i], b.keyframes[i]) << "key " << i;
    }
    EXPECT_EQ(a.wrap_mode, b.wrap_mode);
    EXPECT_EQ(a.changed, b.changed);
}

struct TimeCase {
    float time;
    float expected;
};

// The default tolerance suits linear segments. Curved ones take the nearest table row and need a
// wider one.
void ExpectValues(const FcEnvelope& envelope, std::initializer_list<TimeCase> cases, float tolerance = 1e-6f)
{
    for (const TimeCase& c : cases) {
        EXPECT_NEAR(envelope.Evaluate(c.time), c.expected, tolerance) << "at time " << c.time;
    }
}

// Answers false to the nth BeginBlock of one type name and to every later
// one, so that a test can leave out inner values of a nested form.
class RefuseBlocksFrom : public FcRecordingInputArchive {
public:
    RefuseBlocksFrom(FiInputArchive* source, const char* typeName, int nth)
        : FcRecordingInputArchive(source), m_typeName(typeName), m_nth(nth)
    {
    }

    bool BeginBlock(const char* typeName) override
    {
        // The count rises only for a matching name, because strcmp is tested first. With nth = 2
        // the first such block passes and the second and later ones are refused.
        const bool refuse = std::strcmp(typeName, m_typeName) == 0 && ++m_seen >= m_nth;
        // Set again on each call, with null to lift the refusal, and before the base class is
        // asked, since that is where the refusal takes effect.
        RefuseBlock(refuse ? m_typeName : nullptr);
        return FcRecordingInputArchive::BeginBlock(typeName);
    }

private:
    // The pointer is kept and not the text, so the name must outlive the reader; the tests pass
    // string literals.
    const char* m_typeName;
    int m_nth;
    int m_seen = 0;
};

TEST(FcEnvelope, HermiteTableRowsFollowTheSinglePrecisionParameter)
{
    const FcHermiteTable& table = EnvelopeHermiteTable();
    // The columns weigh, in order, the start value, the start tangent, the end tangent and the end
    // value. The first row is therefore the start value alone.
    EXPECT_EQ(table[0][0], 1.0f);
    EXPECT_EQ(table[0][1], 0.0f);
    EXPECT_EQ(table[0][2], 0.0f);
    EXPECT_EQ(table[0][3], 0.0f);
    // The last row is at 0.99999946, not at 1.
    const float s = 0.99999946f;
    // The end value's weight is 3s² - 2s³, computed in float. The expression must keep this form
    // for the exact comparison to hold.
    EXPECT_EQ(table[999][3], 3.0f * (s * s) - 2.0f * (s * s * s));
    EXPECT_LT(table[999][3], 1.0f);
    EXPECT_GT(table[999][0], 0.0f);
    for (u32 k = 0; k < kHermiteTableRows; ++k) {
        // The two value weights add up to 1, so a segment with equal ends and flat tangents keeps
        // its value throughout.
        ASSERT_NEAR(table[k][0] + table[k][3], 1.0f, 1e-6f) << k;
    }
    // The middle of the table: s_500 = 500/999 up to rounding.
    EXPECT_NEAR(table[500][3], 0.50075f, 0.0001f);
}

TEST(FcEnvelope, NoKeyGivesZeroAndOneKeyItsValueAtEveryTime)
{
    const FcEnvelope none;
    const FcEnvelope one = MakeEnvelope({{5, 2}}, FcEnvelope::kRepeat);
    for (float t : {-100.0f, 0.0f, 5.0f, 7.5f, 1e30f}) {
        EXPECT_EQ(none.Evaluate(t), 0.0f) << t;
        EXPECT_EQ(one.Evaluate(t), 2.0f) << t;
    }
    EXPECT_FALSE(none.FindKeyframe(3).between);
    const FcEnvelope::sKeyframeSearch found = one.FindKeyframe(-4);
    // With one key the search returns that key's time and not the time asked for, and between is
    // false because there is no segment to blend.
    EXPECT_EQ(found.time, 5.0f);
    EXPECT_EQ(found.index, 0u);
    EXPECT_FALSE(found.between);
}

TEST(FcEnvelope, ClampHoldsTheEndValuesAndInterpolatesBetweenKeys)
{
    const FcEnvelope envelope = MakeEnvelope({{0, 1}, {1, 3}, {3, -1}}, FcEnvelope::kClamp);
    const float inf = std::numeric_limits<float>::infinity();
    // At 0.25 the value is 1 + 0.25·2 = 1.5, and at 2, halfway from 3 down to -1, it is 1.
    // Infinite times must be caught by the end checks, before any fraction is formed.
    ExpectValues(envelope, {{-1, 1},
                            {-inf, 1},
                            {0, 1},
                            {0.25f, 1.5f},
                            {0.5f, 2},
                            {1, 3},
                            {2, 1},
                            {2.5f, 0},
                            {3, -1},
                            {4, -1},
                            {inf, -1}});

    struct SearchCase {
        float time;
        float rangeTime;
        u32 index;
        bool between;
    };
    // The index names the key that starts the segment. A time on an inner key belongs to the
    // segment after it, as 1 gives index 1 with between true. On or outside the end keys between
    // is false, and the time returned is the end's own.
    const SearchCase searches[] = {
        {-1, 0, 0, false}, {0, 0, 0, false}, {0.25f, 0.25f, 0, true},
        {1, 1, 1, true},   {2.9f, 2.9f, 1, true}, {3, 3, 2, false}, {8, 3, 2, false},
    };
    for (const SearchCase& c : searches) {
        const FcEnvelope::sKeyframeSearch found = envelope.FindKeyframe(c.time);
        EXPECT_EQ(found.time, c.rangeTime) << c.time;
        EXPECT_EQ(found.index, c.index) << c.time;
        EXPECT_EQ(found.between, c.between) << c.time;
    }
}

TEST(FcEnvelope, RepeatStepsByWholePeriodsInBothDirections)
{
    const FcEnvelope envelope = MakeEnvelope({{0, 1}, {1, 3}, {2, 1}}, FcEnvelope::kRepeat);
    // The period is 2, the distance from first to last key. 10.25 goes back five periods to 0.25,
    // which gives 1.5, and -3.25 goes forward two to 0.75, which gives 2.5.
    ExpectValues(envelope, {
                               {0, 1},
                               {0.5f, 2},
                               {1, 3},
                               {1.5f, 2},
                               {2, 1},      // the end starts the next period
                               {2.5f, 2},   // one period on
                               {5, 3},      // two periods on
                               {6.5f, 2},   // three periods on
                               {10.25f, 1.5f},
                               {-0.5f, 2},  // one period back
                               {-2, 1},
                               {-3.25f, 2.5f},
                               {-4, 1},
                               {-101.5f, 2}, // fifty-one periods back
                           });
    // A time beyond the end that lands on it is held just below it instead.
    const FcEnvelope::sKeyframeSearch found = envelope.FindKeyframe(4);
    // The small step back keeps the time inside the last segment, so the value there is 1 +
    // 2·0.000001 and not exactly the last key's.
    EXPECT_EQ(found.time, 2.0f - 0.000001f);
    EXPECT_EQ(found.index, 1u);
    EXPECT_TRUE(found.between);
    const float atFour = envelope.Evaluate(4);
    EXPECT_GT(atFour, 1.0f);
    EXPECT_NEAR(atFour, 1.000002f, 1e-6f);
    // A time given as exactly the end is treated differently from 4: it becomes the start of the
    // range, with the first segment to blend.
    EXPECT_EQ(envelope.FindKeyframe(2).time, 0.0f);
    EXPECT_TRUE(envelope.FindKeyframe(2).between);
}

TEST(FcEnvelope, KeysAtOneTimeGiveAStep)
{
    // The last key at or before the time holds from its time on.
    const FcEnvelope envelope = MakeEnvelope({{0, 1}, {1, 2}, {1, 5}, {2, 0}}, FcEnvelope::kClamp);
    // At 1 the search passes over the key with value 2 and settles on the one with 5. Before the
    // step the blend runs towards 2, after it from 5 to 0, which gives 2.5 at 1.5.
    ExpectValues(envelope, {{0.5f, 1.5f}, {1, 5}, {1.5f, 2.5f}});
}

TEST(FcEnvelope, CurvedSegmentsFollowTheirTangents)
{
    // Between the only two keys both tangents equal the rise, which makes the
    // cubic a straight line: the value is the nearest row's parameter.
    const FcEnvelope two = MakeEnvelope({{0, 2}, {1, 5}}, FcEnvelope::kClamp, FcEnvelope::kCurved);
    EXPECT_EQ(two.Evaluate(0), 2.0f);
    EXPECT_EQ(two.Evaluate(1), 5.0f);
    // Rows are 1/999 apart, so the nearest is at most about 0.0005 away. Times the rise of 3 that
    // is 0.0015, just within the tolerance. The time 0.001 falls on row 1 and gives 2.003.
    ExpectValues(two, {{0.001f, 2.003f}, {0.25f, 2.75f}, {0.5f, 3.5f}, {0.9999f, 5}}, 0.0016f);
    EXPECT_NEAR(two.Evaluate(0.9999f), 5.0f, 1e-5f);

    // Evenly spaced keys give the Catmull-Rom tangent (N - P) / 2 in the
    // middle; the ends take the segment's own rise.
    const FcEnvelope peak = MakeEnvelope({{0, 0}, {1, 1}, {2, 0}}, FcEnvelope::kClamp, FcEnvelope::kCurved);
    // 999·0.5 is 499.5, a tie that goes down to row 499. Using the same rounding as the evaluation
    // makes exact comparison possible.
    const float(&row)[4] = EnvelopeHermiteTable()[RoundHalfDown(999.0f * 0.5f)];
    // The start value is 0 and the tangent at the peak is (0 - 0) / 2 = 0, so two of the four
    // terms vanish. What remains is the start tangent 1 and the end value 1.
    EXPECT_EQ(peak.Evaluate(0.5f), row[1] * 1.0f + row[3] * 1.0f);
    // Mirrored: the start value is 1 with a flat tangent, and the end value is 0 with the tangent
    // -1.
    EXPECT_EQ(peak.Evaluate(1.5f), row[0] * 1.0f + row[2] * -1.0f);

    // Unevenly spaced keys on one line: the time ratios keep the curve on it.
    const FcEnvelope line = MakeEnvelope({{0, 0}, {1, 1}, {3, 3}}, FcEnvelope::kClamp, FcEnvelope::kCurved);
    // The segments are 1 and 2 long, so the tangent at the middle key must be 1 for the first and
    // 2 for the second. An unscaled (3 - 0) / 2 = 1.5 would bend both.
    ExpectValues(line, {{0.5f, 0.5f}, {1.5f, 1.5f}, {2, 2}, {2.75f, 2.75f}}, 0.002f);

    // Linear and curved segments mix key by key; a curved segment reads the
    // key after its end even when that key starts a straight one.
    FcEnvelope mixed = MakeEnvelope({{0, 0}}, FcEnvelope::kClamp, FcEnvelope::kCurved);
    mixed.AddKeyframe(1, 1);
    mixed.AddKeyframe(2, 3);
    EXPECT_FLOAT_EQ(mixed.Evaluate(1.5f), 2.0f);
    // The start tangent is 1 and the end tangent (3 - 0) / 2 = 1.5, taken from the third key. At
    // the middle that gives 0.5 + 0.125·1 - 0.125·1.5 = 0.4375.
    EXPECT_NEAR(mixed.Evaluate(0.5f), 0.4375f, 0.002f);
}

TEST(FcEnvelope, TensionContinuityAndBiasWeighTheTangents)
{
    struct Case {
        u32 interpolation;
        s8 tcbK[3];
        s8 tcbN[3];
        float a0, a1, b0, b1;
    };
    // Settings are stored in 128ths, so 64 means 0.5, in the order tension, continuity, bias.
    // Tension scales both weights of its key by 1 - t. Bias raises the first and lowers the
    // second, here to 1.5 and 0.5. Continuity does the same on the start key and the reverse on
    // the end key. The a weights come from the start key's settings, the b weights from the end
    // key's.
    const Case cases[] = {
        {FcEnvelope::kCurved, {64, 64, 64}, {64, 64, 64}, 1, 1, 1, 1},   // a plain curve ignores them
        {FcEnvelope::kCurvedTcb, {0, 0, 0}, {0, 0, 0}, 1, 1, 1, 1},
        {FcEnvelope::kCurvedTcb, {64, 0, 0}, {64, 0, 0}, 0.5f, 0.5f, 0.5f, 0.5f},
        {FcEnvelope::kCurvedTcb, {-64, 0, 0}, {-64, 0, 0}, 1.5f, 1.5f, 1.5f, 1.5f},
        {FcEnvelope::kCurvedTcb, {0, 0, 64}, {0, 0, 64}, 1.5f, 0.5f, 1.5f, 0.5f},
        {FcEnvelope::kCurvedTcb, {0, 64, 0}, {0, 64, 0}, 1.5f, 0.5f, 0.5f, 1.5f},
        {FcEnvelope::kCurvedTcb, {64, 0, 0}, {0, -64, 0}, 0.5f, 0.5f, 1.5f, 0.5f},
    };
    for (const Case& c : cases) {
        const FsTcbWeights w =
            TcbWeights(c.interpolation, c.tcbK[0], c.tcbK[1], c.tcbK[2], c.tcbN[0], c.tcbN[1], c.tcbN[2]);
        EXPECT_FLOAT_EQ(w.a0, c.a0);
        EXPECT_FLOAT_EQ(w.a1, c.a1);
        EXPECT_FLOAT_EQ(w.b0, c.b0);
        EXPECT_FLOAT_EQ(w.b1, c.b1);
    }

    // Tension ±0.5 on both keys scales the tangents' part of the value by 0.5 and 1.5.
    FcEnvelope::sKeyframe k{0, 1, FcEnvelope::kCurvedTcb};
    FcEnvelope::sKeyframe n{2, 4, FcEnvelope::kCurvedTcb};
    const float s = 0.3f;
    const float(&row)[4] = EnvelopeHermiteTable()[RoundHalfDown(999.0f * s)];
    const float ends = row[0] * k.value + row[3] * n.value;
    // Taking away the weighted end values leaves the tangents' share, the part tension acts on.
    // Without neighbours both tangents are the rise of 3.
    const float plain = EvaluateTcbSegment(nullptr, k, n, nullptr, s, FcEnvelope::kCurved) - ends;
    // Were this share near zero, any scale would pass the comparison below.
    ASSERT_GT(std::fabs(plain), 0.1f);
    for (s8 tension : {s8(64), s8(-64)}) {
        k.tension = n.tension = tension;
        const float scale = tension > 0 ? 0.5f : 1.5f;
        EXPECT_NEAR(EvaluateTcbSegment(nullptr, k, n, nullptr, s, FcEnvelope::kCurvedTcb) - ends, scale * plain, 1e-5f);
    }
}

TEST(FcEnvelope, AddKeyframeStoresTcbTimes128TruncatedAndGrows)
{
    struct Case {
        float given;
        s8 stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The product is cut towards zero: 0.3·128 = 38.4 is stored as 38, and -1/256 gives -0.5 and
    // so 0. Results outside a signed byte stop at its limits, which makes 1 come out as 127 but -1
    // as -128. NaN is stored as 0.
    const Case cases[] = {
        {0, 0},       {0.5f, 64},   {-0.5f, -64}, {0.3f, 38},   {-0.3f, -38}, {1.0f / 128, 1},
        {-1.0f / 256, 0}, {0.999f, 127}, {-1, -128},  {1, 127},     {5, 127},     {-3, -128},
        {nan, 0},
    };
    FcEnvelope envelope;
    EXPECT_FALSE(envelope.changed);
    u32 i = 0;
    u32 lastCapacity = 0;
    std::string capacities;
    for (const Case& c : cases) {
        // Continuity gets the opposite sign, so a mix-up with its neighbours would show.
        FcEnvelope::sKeyframe* key = envelope.AddKeyframe(float(i), 1, FcEnvelope::kCurvedTcb, c.given, -c.given, c.given);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key, &envelope.keyframes[i]);
        EXPECT_EQ(key->tension, c.stored) << c.given;
        EXPECT_EQ(key->bias, c.stored) << c.given;
        // The limits are not symmetric, so the expected byte must come from converting the negated
        // input; negating c.stored would give -127 for an input of 1, where -128 is stored.
        EXPECT_EQ(key->continuity, StoreTcb(-c.given)) << c.given;
        if (envelope.keyframes.capacity != lastCapacity) {
            lastCapacity = envelope.keyframes.capacity;
            capacities += std::to_string(lastCapacity) + " ";
        }
        ++i;
    }
    EXPECT_TRUE(envelope.changed);
    // A full block grows to one and a half times its capacity, rounded down, plus one: 4 gives 7,
    // 7 gives 11, 11 gives 17. Thirteen keys need the last of these.
    EXPECT_EQ(capacities, "1 2 4 7 11 17 ");

    FcEnvelope appended;
    const FcEnvelope::sKeyframe key{3, 4, FcEnvelope::kCurved, 5, 6, 7};
    // AppendKeyframe takes a finished key, with its settings already in stored units, and unlike
    // AddKeyframe does not set changed.
    ASSERT_NE(appended.AppendKeyframe(key), nullptr);
    EXPECT_EQ(appended.keyframes[0], key);
    EXPECT_FALSE(appended.changed);
}

TEST(FcEnvelope, EqualKeyTimesAndEmptyRepeatRangesGiveDefinedValues)
{
    // Two keys at one time: a repeat range of no length holds its ends.
    const FcEnvelope empty = MakeEnvelope({{1, 2}, {1, 7}}, FcEnvelope::kRepeat, FcEnvelope::kCurved);
    // The time 1 is both the first and the last key's; the first key's value wins there, and the
    // last key's holds above it.
    ExpectValues(empty, {{-5, 2}, {1, 2}, {1.5f, 7}, {1e9f, 7}});

    // A time just below the first key that rounds to the end of a long range
    // lands on the last two keys, which share their time.
    for (u32 interpolation : {FcEnvelope::kLinear, FcEnvelope::kCurved, FcEnvelope::kCurvedTcb}) {
        const FcEnvelope shared = MakeEnvelope({{0, 1}, {1000, 4}, {1000, 9}}, FcEnvelope::kRepeat, interpolation);
        // One period on, the time is 999.99999, but floats just below 1000 are about 0.00006
        // apart, so it rounds to 1000. The segment found has no length, and the fraction must not
        // come from dividing by it.
        const FcEnvelope::sKeyframeSearch found = shared.FindKeyframe(-0.00001f);
        ASSERT_EQ(found.time, 1000.0f);
        ASSERT_EQ(found.index, 1u);
        EXPECT_EQ(shared.Evaluate(-0.00001f), 9.0f) << interpolation;
    }

    // Neighbours at the segment's own times carry no slope.
    const FcEnvelope::sKeyframe p{1, 100};
    const FcEnvelope::sKeyframe k{0, 0};
    const FcEnvelope::sKeyframe n{1, 1};
    const FcEnvelope::sKeyframe a{0, -100};
    // The spans from p to n and from k to a are both zero, so a time ratio built on them would
    // divide by zero. The values of ±100 would show clearly if either neighbour still had a say.
    const float v = EvaluateTcbSegment(&p, k, n, &a, 0.5f, FcEnvelope::kCurved);
    EXPECT_EQ(v, EvaluateTcbSegment(nullptr, k, n, nullptr, 0.5f, FcEnvelope::kCurved));
    EXPECT_TRUE(std::isfinite(v));

    // Fractions off the segment (a NaN time, keys out of order) stay on the
    // table: below it the first row, above it the last, NaN the first.
    const float start = EvaluateTcbSegment(nullptr, k, n, nullptr, 0.0f, FcEnvelope::kCurved);
    const float end = EvaluateTcbSegment(nullptr, k, n, nullptr, 1.0f, FcEnvelope::kCurved);
    EXPECT_EQ(start, 0.0f);
    EXPECT_NEAR(end, 1.0f, 1e-6f);
    EXPECT_EQ(EvaluateTcbSegment(nullptr, k, n, nullptr, -3.0f, FcEnvelope::kCurved), start);
    EXPECT_EQ(EvaluateTcbSegment(nullptr, k, n, nullptr, 7.0f, FcEnvelope::kCurved), end);
    EXPECT_EQ(EvaluateTcbSegment(nullptr, k, n, nullptr, std::numeric_limits<float>::quiet_NaN(), FcEnvelope::kCurved),
              start);
    // Keys out of order: before the first key's time its value holds, from
    // the last key's time on the last value; never a value off the keys.
    const FcEnvelope backwards = MakeEnvelope({{2, 1}, {0, 5}, {1, 3}}, FcEnvelope::kClamp, FcEnvelope::kCurved);
    // At 1.5 both end rules apply, because the first key is at 2 and the last at 1. The first
    // key's rule is checked first, so the value is 1.
    ExpectValues(backwards, {{-1, 1}, {0.5f, 1}, {1.5f, 1}, {3, 3}});
}

TEST(FcEnvelope, KeysAscendingOnlyWithEveryTimeANumberInOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With no keys there is no pair out of order, so the answer is true.
    EXPECT_TRUE(MakeEnvelope({}, FcEnvelope::kClamp).KeysAscending());
    EXPECT_TRUE(MakeEnvelope({{0, 1}, {1, 2}, {1, 3}, {4, 0}}, FcEnvelope::kClamp).KeysAscending());
    EXPECT_FALSE(MakeEnvelope({{2, 1}, {0, 5}, {1, 3}}, FcEnvelope::kClamp).KeysAscending());
    EXPECT_FALSE(MakeEnvelope({{0, 1}, {nan, 5}, {1, 3}}, FcEnvelope::kClamp).KeysAscending());
    // A single key has no neighbour to compare with, so its own time must be tested as well.
    EXPECT_FALSE(MakeEnvelope({{nan, 1}}, FcEnvelope::kClamp).KeysAscending());
}

TEST(FcEnvelope, EvaluateNearGivesEvaluatesValueFromAnyHint)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The times cover both outsides, exact keys, points between them, a time more than one period
    // on, and NaN. The three key lists below share the range 0 to 5.
    const float times[] = {-7.0f, 0.0f, 0.25f, 1.0f, 2.0f, 2.5f, 3.0f, 4.999f, 5.0f, 6.0f, 13.5f, nan};
    for (s32 wrap : {FcEnvelope::kClamp, FcEnvelope::kRepeat}) {
        for (u32 interpolation : {FcEnvelope::kLinear, FcEnvelope::kCurved}) {
            // Two keys, three, and keys that share a time.
            const FcEnvelope envelopes[] = {
                MakeEnvelope({{0, 1}, {5, -3}}, wrap, interpolation),
                MakeEnvelope({{0, 1}, {2, 4}, {5, -3}}, wrap, interpolation),
                MakeEnvelope({{0, 1}, {1, 2}, {2, 4}, {2, 6}, {3, 0}, {4, 8}, {5, -3}}, wrap, interpolation),
            };
            for (const FcEnvelope& envelope : envelopes) {
                ASSERT_TRUE(envelope.KeysAscending());
                for (float time : times) {
                    // Starts run to one past the key count, so hints that name no key are covered
                    // too. Such a hint may cost time but must not change the result.
                    for (u32 start = 0; start < envelope.keyframes.count + 2; ++start) {
                        SCOPED_TRACE(testing::Message() << "wrap " << wrap << " shape " << interpolation << " keys "
                                                        << envelope.keyframes.count << " time " << time << " hint "
                                                        << start);
                        // The hint is passed by reference: read as the place to start and
                        // overwritten with the segment found. A fresh copy keeps the loop counter
                        // out of its reach.
                        u32 hint = start;
                        const float near = envelope.EvaluateNear(time, hint);
                        const float plain = envelope.Evaluate(time);
                        // Values must match exactly, not nearly. NaN never equals itself, so two
                        // NaN results need their own clause.
                        EXPECT_TRUE(near == plain || (std::isnan(near) && std::isnan(plain))) << near << " " << plain;
                        // The hint is compared for times strictly inside the range and envelopes
                        // of more than two keys. A NaN time fails both comparisons and is left
                        // out.
                        if (envelope.keyframes.count > 2 && time > 0.0f && time < 5.0f) {
                            EXPECT_EQ(hint, envelope.FindKeyframe(time).index);
                        }
                    }
                }
            }
        }
    }
}

TEST(FcEnvelope, UnknownShapesInterpolateLinearlyAndUnknownWrapModesClamp)
{
    FcEnvelope envelope = MakeEnvelope({{0, 0}, {2, 4}}, 7, 9);
    // Were the mode taken as a repeat, the time 3 would land on 1 and give 2; the 4 shows the end
    // value held.
    ExpectValues(envelope, {{-1, 0}, {1, 2}, {3, 4}, {100, 4}});
}

TEST(FcEnvelope, CopiesAreDeep)
{
    FcEnvelope original = MakeEnvelope({{0, 1}, {1, 2}}, FcEnvelope::kRepeat);
    const FcEnvelope copy(original);
    FcEnvelope assigned;
    assigned = original;
    // Changed after both copies were made, so a shared block would show 50 in them.
    original.keyframes[0].value = 50;
    // The cast gives both pointers one type, which the list needs for its element type to be
    // deduced.
    for (const FcEnvelope* e : {&copy, const_cast<const FcEnvelope*>(&assigned)}) {
        EXPECT_NE(e->keyframes.items, original.keyframes.items);
        EXPECT_EQ(e->keyframes[0].value, 1.0f);
        EXPECT_EQ(e->wrap_mode, FcEnvelope::kRepeat);
        EXPECT_TRUE(e->changed);
    }
}

TEST(FcEnvelope, ArchiveFormOfSeveralKeys)
{
    FcEnvelope envelope = MakeEnvelope({{0, 1}, {0.5f, 3}}, FcEnvelope::kRepeat, FcEnvelope::kCurved);
    // The two keys now differ in interpolation, so the stored bytes 1 and 0 show that each key
    // carries its own.
    envelope.keyframes[1].interpolation = FcEnvelope::kLinear;
    // The changed flag is not part of the stored form. It is cleared here because the comparison
    // at the end includes it and the envelope read into starts without it.
    envelope.changed = false;
    const auto trip = RoundTripThroughMemory(envelope);
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock FcEnvelope; Bool false; Int32 1; BeginBlock FcArray; Nat32 2; "
              "BeginBlock FcEnvelope::sKeyframe; Float32 0; Float32 1; Nat8 1; EndBlock; "
              "BeginBlock FcEnvelope::sKeyframe; Float32 0.5; Float32 3; Nat8 0; EndBlock; EndBlock; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcEnvelope; FieldName one_keyframe_only; Bool false; FieldName wrap_mode; Int32 1; "
              "FieldName keyframes; BeginBlock FcArray; FieldName item_count; Nat32 2; "
              "FieldName item; BeginBlock FcEnvelope::sKeyframe; FieldName time; Float32 0; FieldName value; "
              "Float32 1; FieldName interpolation; Nat8 1; EndBlock; "
              "FieldName item; BeginBlock FcEnvelope::sKeyframe; FieldName time; Float32 0.5; FieldName value; "
              "Float32 3; FieldName interpolation; Nat8 0; EndBlock; EndBlock; EndBlock");
    ExpectSameEnvelope(trip.result, envelope);

    // No key goes as an empty key array.
    const auto none = RoundTripThroughMemory(FcEnvelope{});
    // The leading Bool is true for exactly one key, so an empty envelope takes the longer form and
    // keeps its wrap mode.
    EXPECT_EQ(none.writeCalls, "BeginBlock FcEnvelope; Bool false; Int32 0; BeginBlock FcArray; Nat32 0; EndBlock; "
                               "EndBlock");
    EXPECT_EQ(none.result.keyframes.count, 0u);
}

TEST(FcEnvelope, KeysReadHaveNoTensionContinuityOrBias)
{
    FcEnvelope envelope;
    // These settings are stored as 64, -32 and 96, none of them zero, so anything left over in a
    // destination slot would show.
    envelope.AddKeyframe(0, 1, FcEnvelope::kCurvedTcb, 0.5f, -0.25f, 0.75f);
    envelope.AddKeyframe(1, 2, FcEnvelope::kCurvedTcb, 0.5f, -0.25f, 0.75f);
    // The destination's slots hold other values that the read replaces.
    FcEnvelope start = envelope;
    const auto trip = RoundTripThroughMemory(envelope, start);
    for (const FcEnvelope::sKeyframe& key : trip.result.keyframes) {
        EXPECT_EQ(key.tension, 0);
        EXPECT_EQ(key.continuity, 0);
        EXPECT_EQ(key.bias, 0);
        // The interpolation still names the weighted curve, but with zero settings its weights are
        // all 1, the same as a plain curve's.
        EXPECT_EQ(key.interpolation, FcEnvelope::kCurvedTcb);
    }
}

TEST(FcEnvelope, OneKeyKeepsOnlyItsValue)
{
    FcEnvelope envelope = MakeEnvelope({{3, 2}}, FcEnvelope::kRepeat, FcEnvelope::kCurved);
    // The destination has keys of its own, a larger block and changed set.
    const FcEnvelope start = MakeEnvelope({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, FcEnvelope::kRepeat);
    const auto trip = RoundTripThroughMemory(envelope, start);
    // The key's time 3, its curved interpolation and the repeat mode are not written, so they
    // cannot come back.
    EXPECT_EQ(trip.writeCalls, "BeginBlock FcEnvelope; Bool true; Float32 2; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcEnvelope; FieldName one_keyframe_only; Bool true; FieldName value; Float32 2; EndBlock");
    ASSERT_EQ(trip.result.keyframes.count, 1u);
    // The short form replaces the destination's block of five with a block of one, whereas the
    // longer form keeps a block that is large enough.
    EXPECT_EQ(trip.result.keyframes.capacity, 1u);
    // The time is set to 0 and the shape to linear. Neither affects the result, since one key
    // gives its value at any time.
    EXPECT_EQ(trip.result.keyframes[0], (FcEnvelope::sKeyframe{0, 2, FcEnvelope::kLinear}));
    // Writer and destination both had kRepeat, so the clamp is set by the read itself, as is the
    // lowered changed flag.
    EXPECT_EQ(trip.result.wrap_mode, FcEnvelope::kClamp);
    EXPECT_FALSE(trip.result.changed);
}

TEST(FcEnvelope, ReadingFewerKeysKeepsTheLargerBlockAndChanged)
{
    const FcEnvelope envelope = MakeEnvelope({{0, 1}, {1, 2}}, FcEnvelope::kClamp);
    // Growing one key at a time leaves start itself with room for seven; a copy gets just the
    // slots it needs.
    FcEnvelope start = MakeEnvelope({{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}, FcEnvelope::kRepeat);
    const auto trip = RoundTripThroughMemory(envelope, start);
    EXPECT_EQ(trip.result.keyframes.count, 2u);
    // The destination is a copy of start: a block of exactly five keys.
    EXPECT_EQ(trip.result.keyframes.capacity, 5u);
    EXPECT_EQ(trip.result.keyframes[1].value, 2.0f);
    EXPECT_EQ(trip.result.wrap_mode, FcEnvelope::kClamp);
    // The longer form leaves the destination's changed flag alone; here it was already set by the
    // keys added to start.
    EXPECT_TRUE(trip.result.changed);
}

TEST(FcEnvelope, AbsentBlocksLeaveTheEnvelopeAsItWas)
{
    const FcEnvelope original = MakeEnvelope({{0, 1}, {1, 2}}, FcEnvelope::kRepeat);
    FcEnvelope envelope = original;
    EXPECT_EQ(ReadWithBlockAbsent(envelope, "FcEnvelope"), "BeginBlock FcEnvelope (absent)");
    ExpectSameEnvelope(envelope, original);

    // Without a source every value read stays as it was: a missing key array
    // keeps the keys, and a missing key block keeps that key.
    EXPECT_EQ(ReadWithBlockAbsent(envelope, "FcArray"),
              "BeginBlock FcEnvelope; FieldName one_keyframe_only; Bool false; FieldName wrap_mode; Int32 1; "
              "FieldName keyframes; BeginBlock FcArray (absent); EndBlock");
    ExpectSameEnvelope(envelope, original);
    // The last three numbers are settings in stored units, not fractions.
    FcEnvelope::sKeyframe key{4, 5, FcEnvelope::kCurvedTcb, 1, 2, 3};
    const FcEnvelope::sKeyframe before = key;
    EXPECT_EQ(ReadWithBlockAbsent(key, "FcEnvelope::sKeyframe"), "BeginBlock FcEnvelope::sKeyframe (absent)");
    EXPECT_EQ(key, before);
}

// Bytes of an envelope's stored form that claims count keys and holds the
// given ones.
void PutEnvelope(FcMemoryOutputArchive& bytes, u32 count, std::initializer_list<Key> keys)
{
    // False chooses the longer form; the wrap mode and the key count follow. Blocks and field
    // names leave no bytes in this form, so the values alone make up the data.
    bytes.Bool(false);
    bytes.Int32(0);
    bytes.Nat32(count);
    for (const Key& key : keys) {
        bytes.Float32(key.time);
        bytes.Float32(key.value);
        // The interpolation byte, 0 for linear. A key takes 4 + 4 + 1 = 9 bytes.
        bytes.Nat8(0);
    }
}

TEST(FcEnvelope, ACountBeyondTheDataFailsTheReadBeforeAnythingIsSized)
{
    FcMemoryOutputArchive bytes;
    // The count claims 268435456 keys, while the 9 bytes of one key follow.
    PutEnvelope(bytes, 0x10000000u, {{0, 1}});
    FcEnvelope envelope = MakeEnvelope({{0, 1}}, FcEnvelope::kClamp);
    // Taken after the envelope has its own block, so an increase could come only from the read.
    const u64 allocations = FcHeap::Instance().GetAllocationCount();
    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    FiInputArchive& reader = source;
    Read(reader, envelope);
    EXPECT_TRUE(reader.Failed());
    EXPECT_STREQ(reader.FailReason(), "item count beyond the data");
    EXPECT_EQ(FcHeap::Instance().GetAllocationCount(), allocations);
    // The old key is still there: the count is judged before the array is touched.
    EXPECT_EQ(envelope.keyframes.count, 1u);
    EXPECT_EQ(envelope.keyframes.capacity, 1u);
}

TEST(FcEnvelope, AnAllocationThatFailsFailsTheRead)
{
    FcMemoryOutputArchive bytes;
    PutEnvelope(bytes, 3, {{0, 1}, {1, 2}, {2, 3}});
    FcEnvelope envelope;
    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    FiInputArchive& reader = source;
    // Armed after the bytes and the source exist, so the failure falls on the block for the keys
    // and not on the setup.
    FcHeap::Instance().FailAllocations(1);
    Read(reader, envelope);
    // Lifts a failure that was not used up, which would otherwise hit a later allocation.
    FcHeap::Instance().FailAllocations(0);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(envelope.keyframes.count, 0u);

    // The one-key form needs its block too.
    FcMemoryOutputArchive one;
    one.Bool(true);
    one.Float32(6);
    FcMemoryInputArchive oneSource(one.Data(), one.Size());
    FiInputArchive& oneReader = oneSource;
    FcHeap::Instance().FailAllocations(1);
    Read(oneReader, envelope);
    FcHeap::Instance().FailAllocations(0);
    EXPECT_TRUE(oneReader.Failed());
    // A count of 1 without a block would make the next evaluation read through null. The count
    // stays 0, and the envelope evaluates like one without keys.
    EXPECT_EQ(envelope.keyframes.count, 0u);
    EXPECT_EQ(envelope.Evaluate(1), 0.0f);
}

TEST(FcEnvelope, SlotsGrownByAReadThatStopsShortAreZeroed)
{
    // A block whose spare slots hold old keys, and a stream that claims four
    // keys but holds one: first missing its later key blocks, then cut short.
    FcEnvelope envelope;
    for (int i = 0; i < 4; ++i) {
        envelope.AddKeyframe(float(i), 9, FcEnvelope::kCurvedTcb, 0.5f, 0.5f, 0.5f);
    }
    // Copied while the count is still four. A copy holds just the counted keys, so one made after
    // the count is lowered would have no spare slots with old values.
    FcEnvelope cut = envelope;
    envelope.keyframes.count = 1;
    cut.keyframes.count = 1;
    FcMemoryOutputArchive bytes;
    // Four keys would need 36 bytes and 9 are there, but the count check lets this pass: it does
    // not weigh the count by the size of a key. The shortage shows up only while the keys are
    // read.
    PutEnvelope(bytes, 4, {{0.5f, 1}});
    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    // From the second key on the block is refused, so those reads take no bytes and the stream
    // ends without a failure.
    RefuseBlocksFrom reader(&source, "FcEnvelope::sKeyframe", 2);
    Read(static_cast<FiInputArchive&>(reader), envelope);
    EXPECT_TRUE(source.AtEnd());
    FcMemoryInputArchive cutSource(bytes.Data(), bytes.Size());
    // Here the second key's block is entered and runs out of data, so the archive fails partway
    // through the array.
    Read(cutSource, cut);
    EXPECT_TRUE(cutSource.Failed());
    // The count is already four when the failure comes, so the three unread slots can be reached
    // and must hold defined values.
    ASSERT_EQ(cut.keyframes.count, 4u);
    ExpectSameEnvelope(cut, envelope);
    ASSERT_EQ(envelope.keyframes.count, 4u);
    EXPECT_EQ(envelope.keyframes[0], (FcEnvelope::sKeyframe{0.5f, 1, FcEnvelope::kLinear}));
    for (u32 i = 1; i < 4; ++i) {
        // A plain zero key, not the old value 9 with its curved settings.
        EXPECT_EQ(envelope.keyframes[i], FcEnvelope::sKeyframe{}) << i;
    }
}

TEST(FcEnvelope, ArraysOfEnvelopesAndOfTheirArrays)
{
    FcArray<FcEnvelope> envelopes;
    // One key makes this element use the short form, so the array mixes both forms and each
    // element must say which it is.
    envelopes.Add(MakeEnvelope({{0, 4}}, FcEnvelope::kClamp));
    envelopes.Add(MakeEnvelope({{0, 1}, {2, 3}}, FcEnvelope::kRepeat));
    // Cleared for the comparison below, as the flag is not stored. The first element loses it
    // through the short form.
    envelopes[1].changed = false;
    const auto trip = RoundTripThroughMemory(envelopes);
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock FcArray; Nat32 2; BeginBlock FcEnvelope; Bool true; Float32 4; EndBlock; "
              "BeginBlock FcEnvelope; Bool false; Int32 1; BeginBlock FcArray; Nat32 2; "
              "BeginBlock FcEnvelope::sKeyframe; Float32 0; Float32 1; Nat8 0; EndBlock; "
              "BeginBlock FcEnvelope::sKeyframe; Float32 2; Float32 3; Nat8 0; EndBlock; EndBlock; EndBlock; EndBlock");
    ASSERT_EQ(trip.result.count, 2u);
    EXPECT_EQ(trip.result[0].keyframes[0].value, 4.0f);
    EXPECT_FALSE(trip.result[0].changed);
    ExpectSameEnvelope(trip.result[1], envelopes[1]);

    // Arrays of arrays: copies are deep at every level.
    FcArray<FcArray<FcEnvelope>> nested;
    nested.Add(envelopes);
    // An empty inner array checks that an element without contents still takes its place in the
    // outer one.
    nested.Add(FcArray<FcEnvelope>{});
    const auto nestedTrip = RoundTripThroughMemory(nested);
    ASSERT_EQ(nestedTrip.result.count, 2u);
    ASSERT_EQ(nestedTrip.result[0].count, 2u);
    ExpectSameEnvelope(nestedTrip.result[0][1], envelopes[1]);
    EXPECT_EQ(nestedTrip.result[1].count, 0u);
    FcArray<FcArray<FcEnvelope>> copy(nested);
    // Changed after the copy was made: a block shared at any of the three levels would show 77 in
    // it.
    nested[0][1].keyframes[0].value = 77;
    EXPECT_EQ(copy[0][1].keyframes[0].value, 1.0f);
    EXPECT_NE(copy[0][1].keyframes.items, nested[0][1].keyframes.items);
}

TEST(FcEnvelope, AnInnerArrayAbsentFromTheStreamStaysAsItWas)
{
    // The outer array holds one element, whose own array block is missing.
    // A byte of whatever follows keeps the count within the data.
    FcMemoryOutputArchive bytes;
    bytes.Nat32(1);
    bytes.Nat8(0);
    FcArray<FcArray<FcEnvelope>> nested;
    FcArray<FcEnvelope> inner;
    inner.Add(MakeEnvelope({{0, 1}, {1, 2}}, FcEnvelope::kRepeat));
    nested.Add(inner);
    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    // The outer array's block is the first of that name and passes; the inner one is the second
    // and is refused.
    RefuseBlocksFrom reader(&source, "FcArray", 2);
    Read(static_cast<FiInputArchive&>(reader), nested);
    EXPECT_STREQ(reader.Calls(), "BeginBlock FcArray; FieldName item_count; Nat32 1; FieldName item; "
                                 "BeginBlock FcArray (absent); EndBlock");
    ASSERT_EQ(nested.count, 1u);
    ASSERT_EQ(nested[0].count, 1u);
    // The outer count of 1 matches what nested already held, so the element is read in place and
    // its two keys survive.
    ExpectSameEnvelope(nested[0][0], inner[0]);
}

} // namespace
