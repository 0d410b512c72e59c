/*
 * Checks quaternion rotation against the matrix and Euler forms of the same turn, then checks
 * products, normalising and archiving. The later tests are stricter: they compare float bit
 * patterns, so the order of terms in the products and turns is part of what callers can rely on. A
 * change that is equal in algebra but groups the sums differently can fail them. Components are
 * listed w first throughout.
 */
#include "core/maths/FcQuaternion.h"

#include "core/random/FcRandomGenerator.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct Euler {
    float heading, pitch, roll;
};

// Besides plain angles, the set has a pitch 0.01 short of a quarter turn, where heading and roll
// become hard to tell apart, and headings and rolls close to a half turn.
const Euler kAngles[] = {
    {0.3f, 0.7f, 1.1f}, {0, 0, 0}, {kPi / 2, 0, 0}, {0, -kPi / 2 + 0.01f, 0}, {-2.0f, 0.4f, 3.0f}, {3.1f, 1.5f, -0.2f},
};

} // namespace

TEST(FcQuaternion, EulerMatrixAndQuaternionAgreeBothWays)
{
    for (const Euler& e : kAngles) {
        SCOPED_TRACE(testing::Message() << e.heading << " " << e.pitch << " " << e.roll);
        FcQuaternion q;
        q.SetFromEuler(e.heading, e.pitch, e.roll);
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-6f);

        FcMatrix3x3 fromAngles;
        fromAngles.SetFromAngles(e.heading, e.pitch, e.roll);
        FcMatrix3x3 fromQ;
        q.ToMatrix(fromQ);
        ExpectNear(fromQ, fromAngles);

        // Back from the matrix: the same rotation, up to the sign of q.
        FcQuaternion back;
        back.SetFromMatrix(fromAngles);
        // q and -q describe the same rotation. A negative dot product means the conversion
        // returned the opposite sign, so it is flipped before comparing components.
        if (back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z < 0) {
            back = {-back.w, -back.x, -back.y, -back.z};
        }
        ExpectNear(back, q);

        // Rotating a vector equals transforming it by the matrix.
        const FcVector v{0.5f, -2, 3};
        FcVector rotated;
        EXPECT_EQ(&FcQuaternion::RotateVector(rotated, v, q), &rotated);
        ExpectNear(rotated, v * fromAngles, 1e-4f);
    }
}

TEST(FcQuaternion, SetFromMatrixTakesTheLargestDiagonalNearAHalfTurn)
{
    struct Case {
        char axis;
        FcQuaternion expected;
    };
    // At a half turn w is 0, so the other components cannot be found by dividing by w. About x the
    // diagonal is (1, -1, -1), which makes x the component to start from.
    const Case cases[] = {{'x', {0, 1, 0, 0}}, {'y', {0, 0, 1, 0}}, {'z', {0, 0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        FcMatrix3x3 m;
        if (c.axis == 'x') {
            m.SetRotationX(kPi);
        } else if (c.axis == 'y') {
            m.SetRotationY(kPi);
        } else {
            m.SetRotationZ(kPi);
        }
        FcQuaternion q;
        q.SetFromMatrix(m);
        // The sign of the whole quaternion is free; the axis component is +1.
        ExpectNear(q, c.expected);
        FcMatrix3x3 back;
        q.ToMatrix(back);
        ExpectNear(back, m);
    }
    // Starts from all zeros so that the result must come from the matrix.
    FcQuaternion identity{0, 0, 0, 0};
    identity.SetFromMatrix(FcMatrix3x3{});
    EXPECT_EQ(identity, (FcQuaternion{1, 0, 0, 0}));
}

TEST(FcQuaternion, MultiplyRotatesByTheRightOperandFirst)
{
    FcQuaternion p, q;
    // The two turns use different angles and do not commute, so swapping the operands would give a
    // different product.
    p.SetFromEuler(0.4f, 0, 0);
    q.SetFromEuler(0, 0.9f, 0.2f);
    FcQuaternion pq;
    EXPECT_EQ(&FcQuaternion::Multiply(p, q, pq), &pq);

    const FcVector v{1, 2, 3};
    FcVector viaQ, viaBoth, viaProduct;
    FcQuaternion::RotateVector(viaQ, v, q);
    FcQuaternion::RotateVector(viaBoth, viaQ, p);
    FcQuaternion::RotateVector(viaProduct, v, pq);
    ExpectNear(viaProduct, viaBoth, 1e-4f);

    // In matrices (row vectors) that is ToMatrix(q)·ToMatrix(p).
    FcMatrix3x3 mp, mq, mpq, expected;
    p.ToMatrix(mp);
    q.ToMatrix(mq);
    pq.ToMatrix(mpq);
    ExpectNear(mpq, FcMatrix3x3::Multiply(expected, mq, mp));

    // The output may be an operand.
    FcQuaternion aliased = p;
    FcQuaternion::Multiply(aliased, q, aliased);
    EXPECT_EQ(aliased, pq);
}

TEST(FcQuaternion, NonUnitQuaternionsScaleAndNormaliseFixesThat)
{
    FcQuaternion q{2, 0, 0, 0};
    FcVector out;
    // The turn does not divide by the squared length: with w = 2 each component is multiplied by
    // 2·2 = 4.
    FcQuaternion::RotateVector(out, {1, 2, 3}, q);
    EXPECT_EQ(out, (FcVector{4, 8, 12}));
    q = {1, 1, 1, 1};
    // The length is sqrt(4) = 2, which halves each component.
    q.Normalise();
    EXPECT_EQ(q, (FcQuaternion{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST(FcQuaternion, ArchiveFormsAreWFirstAndReadStoresAllFourAtOnce)
{
    // The four values differ, so two swapped components would show in the call strings.
    const FcQuaternion q{0.5f, -0.5f, 0.25f, 1};
    const auto trip = RoundTripThroughMemory(q);
    EXPECT_EQ(trip.writeCalls, "BeginBlock FcQuaternion; Float32 0.5; Float32 -0.5; Float32 0.25; Float32 1; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcQuaternion; FieldName w; Float32 0.5; FieldName x; Float32 -0.5; "
              "FieldName y; Float32 0.25; FieldName z; Float32 1; EndBlock");
    EXPECT_EQ(trip.result, q);

    // Members come from a zeroed temporary: without a source nothing is read,
    // and the quaternion becomes all zeros rather than keeping old parts.
    FcQuaternion zeroed{1, 2, 3, 4};
    FcRecordingInputArchive in;
    Read(in, zeroed);
    EXPECT_EQ(zeroed, (FcQuaternion{0, 0, 0, 0}));

    FcQuaternion kept{1, 2, 3, 4};
    // With the block absent the zeroed temporary is not stored, so the old components stay.
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcQuaternion"), "BeginBlock FcQuaternion (absent)");
    EXPECT_EQ(kept, (FcQuaternion{1, 2, 3, 4}));
}

namespace {

// Comparing bits tells -0 from +0, which == treats as equal.
u32 FloatBits(float f)
{
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The turn as q ⊗ (0, v) ⊗ q̄ written out term by term, the order the
// single and the four-at-a-time turns must both keep.
FcVector ReferenceTurn(const FcVector& v, const FcQuaternion& q)
{
    // The products with 0.0f are kept on purpose: they can change the sign of a zero, and an
    // infinite component times 0 gives NaN.
    const float rw = q.w * 0.0f - q.x * v.x - q.y * v.y - q.z * v.z;
    const float rx = q.w * v.x + q.x * 0.0f + q.y * v.z - q.z * v.y;
    const float ry = q.w * v.y - q.x * v.z + q.y * 0.0f + q.z * v.x;
    const float rz = q.w * v.z + q.x * v.y - q.y * v.x + q.z * 0.0f;
    const float cw = q.w;
    const float cx = -q.x;
    const float cy = -q.y;
    const float cz = -q.z;
    // Multiplies by the conjugate and returns the vector part; the w part of this product is not
    // needed.
    return {rw * cx + rx * cw + ry * cz - rz * cy, rw * cy - rx * cz + ry * cw + rz * cx,
            rw * cz + rx * cy - ry * cx + rz * cw};
}

} // namespace

TEST(FcQuaternion, TurningSeveralVectorsGivesTheFloatsOfTurningEachAlone)
{
    FcRandomGenerator random;
    // A fixed seed repeats the same inputs on each run, so a failing round can be reproduced.
    random.Reset(7);
    const auto uniform = [&random](float lo, float hi) {
        // Dropping 8 bits leaves a 24-bit integer, which a float holds exactly; dividing by 2^24
        // gives a fraction from 0 up to but not including 1.
        return lo + (hi - lo) * static_cast<float>(random.NextU32() >> 8) * (1.0f / 16777216.0f);
    };
    // Awkward values among the random ones: signed zeros, units, a
    // quaternion far from unit length, an infinity.
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, 3e5f, INFINITY};
    for (u32 round = 0; round < 200; ++round) {
        const auto pick = [&](float lo, float hi) {
            // About one draw in five takes a special value.
            return random.NextU32() % 5 == 0 ? specials[random.NextU32() % 7] : uniform(lo, hi);
        };
        const FcQuaternion q{pick(-2, 2), pick(-2, 2), pick(-2, 2), pick(-2, 2)};
        // Counts run from 1 to 9, covering fewer than four vectors, exact groups of four, and
        // leftovers such as 9 = 4 + 4 + 1.
        const u32 count = 1 + round % 9;
        FcVector in[9];
        for (u32 i = 0; i < count; ++i) {
            in[i] = {pick(-100, 100), pick(-100, 100), pick(-100, 100)};
        }
        FcVector out[9];
        FcQuaternion::RotateVectors(out, in, count, q);
        for (u32 i = 0; i < count; ++i) {
            FcVector alone;
            FcQuaternion::RotateVector(alone, in[i], q);
            const FcVector reference = ReferenceTurn(in[i], q);
            // NaN has no one bit pattern: both NaN counts as the same.
            const auto part = [](float a, float b) {
                return FloatBits(a) == FloatBits(b) || (std::isnan(a) && std::isnan(b));
            };
            const auto same = [&part](const FcVector& a, const FcVector& b) {
                return part(a.x, b.x) && part(a.y, b.y) && part(a.z, b.z);
            };
            // The single turn is checked separately from the batch, so a failure shows which of
            // the two left the reference order.
            EXPECT_TRUE(same(alone, reference)) << "round " << round << " vector " << i;
            EXPECT_TRUE(same(out[i], reference)) << "round " << round << " vector " << i << " of " << count;
        }
    }
}

TEST(FcQuaternion, MultiplyKeepsItsTermOrder)
{
    // The components differ widely in size and include a negative zero, so a reordered sum is
    // likely to round differently.
    const FcQuaternion p{0.3f, -1.7f, 2.9f, 1e-3f};
    const FcQuaternion q{-0.0f, 5.5f, -0.25f, 7.0f};
    FcQuaternion r;
    FcQuaternion::Multiply(p, q, r);
    EXPECT_EQ(FloatBits(r.w), FloatBits(p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z));
    EXPECT_EQ(FloatBits(r.x), FloatBits(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y));
    EXPECT_EQ(FloatBits(r.y), FloatBits(p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x));
    EXPECT_EQ(FloatBits(r.z), FloatBits(p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w));
    // out may be an operand.
    FcQuaternion s = p;
    FcQuaternion::Multiply(s, q, s);
    EXPECT_EQ(s, r);
}
