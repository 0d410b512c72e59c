/*
 * Checks FcTransform as a scaling, a rotation and a translation applied to points in that order.
 * Make builds a transform from its parts, and the tests then map points through it, compose it
 * with a parent, invert it, expand it to sixteen floats and send it through an archive.
 * Composition is judged mostly by its effect: mapping a point with the composed transform must
 * match mapping it with the local one and then the parent. Comparisons after trigonometry use a
 * tolerance, while copies and archive round trips must match exactly.
 */
#include "core/maths/FcTransform.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

FcTransform Make(FcVector scaling, float heading, float pitch, float roll, FcVector translation)
{
    FcTransform t;
    t.scaling = scaling;
    t.rotation.SetFromAngles(heading, pitch, roll);
    t.translation = translation;
    return t;
}

} // namespace

TEST(FcTransform, MapsScaleThenRotateThenTranslate)
{
    FcTransform t;
    t.scaling = {2, 3, 4};
    // Traced for (1, 1, 1): scaling gives (2, 3, 4), the quarter turn gives (-3, 2, 4), and adding
    // the translation gives (7, 2, 4). Another order of steps would give another point.
    t.rotation.SetRotationZ(1.5707964f);  // x to y, y to -x
    t.SetTranslation({10, 0, 0});
    ExpectNear(t.TransformPoint({1, 1, 1}), FcVector{10 - 3, 2, 4});
}

TEST(FcTransform, ComposeEqualsApplyingBothForUniformParentScaling)
{
    // The local scaling differs per axis but the parent's does not. A parent scaling that differed
    // per axis, applied after a local rotation, could shear, which one scaling, rotation and
    // translation cannot express.
    const FcTransform local = Make({1, 2, 3}, 0.3f, -0.6f, 1.2f, {4, -5, 6});
    const FcTransform parent = Make({2, 2, 2}, -1.0f, 0.25f, 0.5f, {-1, 2, 7});
    FcTransform composed = local;
    composed.Compose(parent);
    for (const FcVector& v : {FcVector{0, 0, 0}, FcVector{1, -2, 3}, FcVector{-4, 0.5f, 2}}) {
        ExpectNear(composed.TransformPoint(v), parent.TransformPoint(local.TransformPoint(v)), 1e-4f);
    }

    // Into one of its own operands.
    FcTransform intoLocal = local;
    // The output is also an input here, so the result must not depend on operands already
    // overwritten. Both aliased calls have to match the separate composition exactly.
    ComposeTransforms(intoLocal, intoLocal, parent);
    EXPECT_EQ(intoLocal, composed);
    FcTransform intoParent = parent;
    ComposeTransforms(intoParent, local, intoParent);
    EXPECT_EQ(intoParent, composed);
}

TEST(FcTransform, ComposeWeighsANonUniformParentScalingByTheRotation)
{
    // A local quarter turn about z swaps which parent axis each local axis meets.
    FcTransform local;
    local.scaling = {1, 1, 5};
    local.rotation.SetRotationZ(1.5707964f);
    FcTransform parent;
    parent.scaling = {2, 3, 4};
    FcTransform out;
    ComposeTransforms(out, local, parent);
    // The turned local x axis lies along the parent's y, so x gets 1·3 = 3. Local y lies along the
    // parent's x and gets 1·2 = 2, and z stays put and gets 5·4 = 20.
    ExpectNear(out.scaling, FcVector{3, 2, 20});
}

TEST(FcTransform, InvertUndoesAUniformlyScaledTransform)
{
    const FcTransform t = Make({2, 2, 2}, 0.8f, -0.3f, 2.0f, {3, -4, 5});
    FcTransform inverse = t;
    inverse.Invert();
    FcTransform identity;
    // The transform goes first and its inverse second, so what is left should be the identity.
    ComposeTransforms(identity, t, inverse);
    ExpectNear(identity.scaling, FcVector{1, 1, 1});
    ExpectNear(identity.rotation, FcMatrix3x3{});
    ExpectNear(identity.translation, FcVector{}, 1e-5f);
    ExpectNear(inverse.TransformPoint(t.TransformPoint({1, 2, 3})), FcVector{1, 2, 3}, 1e-5f);
}

TEST(FcTransform, InvertOfAZeroScaleGivesTheLargestFloat)
{
    FcTransform t;
    t.scaling = {0, 1, 1};
    t.Invert();
    // Zero has no reciprocal, so the largest float stands in for it and the result stays finite.
    // The other two axes invert to 1 as usual.
    EXPECT_EQ(t.scaling, (FcVector{std::numeric_limits<float>::max(), 1, 1}));
    EXPECT_EQ(t.translation, (FcVector{0, 0, 0}));
}

TEST(FcTransform, ToMatrix4x4HoldsScaledRowsAndTheTranslation)
{
    float m[16];
    FcTransform{}.ToMatrix4x4(m);
    for (int i = 0; i < 16; ++i) {
        // Entries 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, the indexes divisible by 5.
        EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }

    const FcTransform t = Make({2, 3, 4}, 0.1f, 0.2f, 0.3f, {7, 8, 9});
    t.ToMatrix4x4(m);
    const FcVector p{1, -1, 2};
    // The point is a row vector multiplied from the left: m[0], m[4] and m[8] feed x, and the
    // translation sits in m[12] to m[14].
    const FcVector viaMatrix{p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                             p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                             p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
    ExpectNear(viaMatrix, t.TransformPoint(p));
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(FcTransform, ArchiveFormsNestTheMemberBlocks)
{
    FcTransform t;
    t.scaling = {1, 2, 3};
    t.translation = {4, 5, 6};
    const auto trip = RoundTripThroughMemory(t);
    // An identity rotation is archived as a single true flag, without matrix elements.
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock FcTransform; BeginBlock FcVector; Float32 1; Float32 2; Float32 3; EndBlock; "
              "BeginBlock FcMatrix3x3; Bool true; EndBlock; "
              "BeginBlock FcVector; Float32 4; Float32 5; Float32 6; EndBlock; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock FcTransform; FieldName scaling; BeginBlock FcVector; FieldName x; Float32 1; "
              "FieldName y; Float32 2; FieldName z; Float32 3; EndBlock; "
              "FieldName rotation; BeginBlock FcMatrix3x3; FieldName identity; Bool true; EndBlock; "
              "FieldName translation; BeginBlock FcVector; FieldName x; Float32 4; FieldName y; Float32 5; "
              "FieldName z; Float32 6; EndBlock; EndBlock");
    EXPECT_EQ(trip.result, t);

    const FcTransform rotated = Make({1, 1, 1}, 0.5f, 0, 0, {});
    // This rotation is not the identity, so its elements have to survive the trip bit for bit.
    EXPECT_EQ(RoundTripThroughMemory(rotated).result, rotated);

    FcTransform kept = rotated;
    EXPECT_EQ(ReadWithBlockAbsent(kept, "FcTransform"), "BeginBlock FcTransform (absent)");
    EXPECT_EQ(kept, rotated);
}
