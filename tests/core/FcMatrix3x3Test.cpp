/*
 * Checks 3x3 matrices as maps on row vectors (v * m): rotations, inversion, products and the
 * archive form. The elementary rotations are compared with vectors written out by hand, and the
 * Euler and axis-angle forms are then compared with those rotations. Rotations and inverses are
 * compared within a tolerance, products of small integers and matrices read back exactly. A
 * default-constructed matrix is the identity.
 */
#include "core/maths/FcMatrix3x3.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The cosine of this float is about -4.4e-8 and not 0, so rotations built from it match whole
// numbers only within a tolerance.
constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

FcMatrix3x3 Rotation(char axis, float angle)
{
    FcMatrix3x3 m;
    if (axis == 'x') {
        m.SetRotationX(angle);
    } else if (axis == 'y') {
        m.SetRotationY(angle);
    } else {
        m.SetRotationZ(angle);
    }
    return m;
}

} // namespace

TEST(FcMatrix3x3, ElementaryRotationsFollowTheRightHandRuleForRowVectors)
{
    struct Case {
        char axis;
        FcVector v;
        FcVector expected;
    };
    const Case cases[] = {
        {'x', {0, 1, 0}, {0, 0, 1}},   // y towards z
        {'x', {0, 0, 1}, {0, -1, 0}},
        {'y', {0, 0, 1}, {1, 0, 0}},   // z towards x
        {'y', {1, 0, 0}, {0, 0, -1}},
        {'z', {1, 0, 0}, {0, 1, 0}},   // x towards y
        {'z', {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        FcVector out;
        const FcMatrix3x3 m = Rotation(c.axis, kHalfPi);
        EXPECT_EQ(&FcMatrix3x3::TransformVector(out, c.v, m), &out);
        ExpectNear(out, c.expected);
        // Row i is the image of axis i.
        ExpectNear(FcVector{1, 0, 0} * m, m.Row(0), 0);
    }
}

TEST(FcMatrix3x3, EulerAnglesRollThenPitchThenHeading)
{
    struct Case {
        float heading, pitch, roll;
        FcVector v;
        FcVector expected;
    };
    const Case cases[] = {
        // (1,0,0) rolls to y, then pitches to z; the reverse order would give y.
        {0, kHalfPi, kHalfPi, {1, 0, 0}, {0, 0, 1}},
        // (0,1,0) pitches to z, then heads to x; the reverse order would give z.
        {kHalfPi, kHalfPi, 0, {0, 1, 0}, {1, 0, 0}},
        {kHalfPi, 0, 0, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        FcMatrix3x3 m;
        m.SetFromAngles(c.heading, c.pitch, c.roll);
        ExpectNear(c.v * m, c.expected);
    }

    // The closed form equals the product Rz(roll)·Rx(pitch)·Ry(heading).
    FcMatrix3x3 m;
    // Three unequal, non-zero angles fill the matrix, so a swapped factor or sign that quarter
    // turns hide behind zeros shows up.
    m.SetFromAngles(0.3f, 0.7f, 1.1f);
    FcMatrix3x3 product = Rotation('z', 1.1f);
    // With row vectors the leftmost factor acts first, so each call must append its factor on the
    // right: Rz, then Rz·Rx, then Rz·Rx·Ry.
    product.MultiplyInPlace(Rotation('x', 0.7f));
    product.MultiplyInPlace(Rotation('y', 0.3f));
    ExpectNear(m, product);
}

TEST(FcMatrix3x3, AxisAngleMatchesTheElementaryRotationsAndKeepsItsAxis)
{
    const struct {
        char axis;
        FcVector unit;
    } axes[] = {{'x', {1, 0, 0}}, {'y', {0, 1, 0}}, {'z', {0, 0, 1}}};
    for (const auto& a : axes) {
        FcMatrix3x3 m;
        m.SetFromAxisAngle(a.unit, 0.9f);
        ExpectNear(m, Rotation(a.axis, 0.9f));
    }
    FcVector axis{1, 2, 2};
    // The length of (1,2,2) is 3, so the unit axis is (1/3, 2/3, 2/3); it mixes all three
    // components, unlike the axes above.
    axis.Normalise();
    FcMatrix3x3 m;
    // The matrix takes the full angle of 2.0 radians; the quaternion below carries half of it,
    // hence the cosine and sine of 1.0.
    m.SetFromAxisAngle(axis, 2.0f);
    ExpectNear(axis * m, axis);
    // The same rotation as the quaternion (cos 1, sin 1 · axis).
    const FcQuaternion q{std::cos(1.0f), std::sin(1.0f) * axis.x, std::sin(1.0f) * axis.y,
                         std::sin(1.0f) * axis.z};
    FcMatrix3x3 fromQ;
    q.ToMatrix(fromQ);
    ExpectNear(m, fromQ);
}

TEST(FcMatrix3x3, InvertAndMultiplyWithAliasedOperands)
{
    // The determinant is 2·12 + 1·1 = 25, so an inverse exists.
    const FcMatrix3x3 a{2, 0, 1, 1, 3, 0, 0, 1, 4};
    FcMatrix3x3 inverse = a;
    inverse.Invert();
    FcMatrix3x3 product;
    ExpectNear(FcMatrix3x3::Multiply(product, a, inverse), FcMatrix3x3{});
    ExpectNear(FcMatrix3x3::Multiply(product, inverse, a), FcMatrix3x3{});

    const FcMatrix3x3 b{1, 2, 3, 0, 1, 4, 5, 6, 0};
    FcMatrix3x3 expected;
    FcMatrix3x3::Multiply(expected, a, b);
    FcMatrix3x3 outIsA = a;
    // Entry m01 is 2·2 + 0·1 + 1·6 = 10. Had the new m00 of 7 already replaced the 2, it would
    // come out as 20, so no operand may be overwritten while it is still needed.
    FcMatrix3x3::Multiply(outIsA, outIsA, b);
    EXPECT_EQ(outIsA, expected);
    FcMatrix3x3 outIsB = b;
    FcMatrix3x3::Multiply(outIsB, a, outIsB);
    EXPECT_EQ(outIsB, expected);
    FcMatrix3x3 squared = a;
    squared.MultiplyInPlace(squared);
    FcMatrix3x3::Multiply(expected, a, a);
    EXPECT_EQ(squared, expected);
    // m00 is 2·2 + 0·1 + 1·0. The mirrored entry m10 would be 5, so the 1 expected in m01 also
    // tells rows from columns.
    EXPECT_EQ(expected.m00, 4 + 0 + 0);
    EXPECT_EQ(expected.m01, 0 + 0 + 1);  // row 0 of a times column 1 of a
}

TEST(FcMatrix3x3, IdentityIsWrittenAsAFlagAlone)
{
    FcMatrix3x3 negativeZero;
    // -0.0f compares equal to 0, so this matrix counts as the identity; a comparison of bytes
    // would have all nine values written.
    negativeZero.m01 = -0.0f;
    const auto identity = RoundTripThroughMemory(negativeZero, FcMatrix3x3{5, 5, 5, 5, 5, 5, 5, 5, 5});
    EXPECT_EQ(identity.writeCalls, "BeginBlock FcMatrix3x3; Bool true; EndBlock");
    EXPECT_EQ(identity.readCalls, "BeginBlock FcMatrix3x3; FieldName identity; Bool true; EndBlock");
    EXPECT_EQ(identity.result, FcMatrix3x3{});

    const FcMatrix3x3 m{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto full = RoundTripThroughMemory(m);
    EXPECT_EQ(full.writeCalls,
              "BeginBlock FcMatrix3x3; Bool false; Float32 1; Float32 2; Float32 3; Float32 4; "
              "Float32 5; Float32 6; Float32 7; Float32 8; Float32 9; EndBlock");
    EXPECT_EQ(full.readCalls,
              "BeginBlock FcMatrix3x3; FieldName identity; Bool false; FieldName m00; Float32 1; "
              "FieldName m01; Float32 2; FieldName m02; Float32 3; FieldName m10; Float32 4; "
              "FieldName m11; Float32 5; FieldName m12; Float32 6; FieldName m20; Float32 7; "
              "FieldName m21; Float32 8; FieldName m22; Float32 9; EndBlock");
    EXPECT_EQ(full.result, m);

    FcMatrix3x3 kept = m;
    // An absent block must leave the target as it was, not reset it to the identity.
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcMatrix3x3"), "BeginBlock FcMatrix3x3 (absent)");
    EXPECT_EQ(kept, m);
}
