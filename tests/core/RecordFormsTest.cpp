// Every record of the engine core whose fields are listed once
// (FcRecordField.h): each goes out and comes back whole, through the same
// operations on both sides, in the number of bytes its stored form has.
#include "core/containers/FcFlags.h"
#include "core/envelopes/FcEnvelope.h"
#include "core/envelopes/FcTransformEnvelope.h"
#include "core/maths/FcBoundingBox.h"
#include "core/maths/FcBoundingSphere.h"
#include "core/maths/FcBox.h"
#include "core/maths/FcColour.h"
#include "core/maths/FcCurve.h"
#include "core/maths/FcPlane.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcTransform.h"
#include "core/maths/FcUnitCurve.h"
#include "core/object/fields/FcChannel.h"
#include "tests/support/RecordFormCheck.h"

#include <gtest/gtest.h>

namespace {

// The box stores six floats, 24 bytes, and its row below expects 25, so one further byte is stored
// with them. The sides all differ, so that a swapped one shows.
FcBoundingBox Bounds()
{
    FcBoundingBox box;
    box.Set(-1, -3, -5, 2, 4, 6);
    return box;
}

FcTransform Turned()
{
    FcTransform t;
    t.scaling = {2, 3, 4};
    // These four cells make a quarter turn about z. The rotation is then not the identity, and its
    // nine floats are stored: 61 bytes in all, against 25 for a default transform.
    t.rotation.m00 = t.rotation.m11 = 0;
    t.rotation.m01 = -1;
    t.rotation.m10 = 1;
    t.translation = {-7, 8.5f, 9};
    return t;
}

FcCurve Ranged()
{
    FcCurve curve;
    curve.Set(1, 2, -3, 4, 0.5f, 2.5f);
    return curve;
}

} // namespace

TEST(CoreRecordForms, EveryRecordRoundTrips)
{
    // The last figure of a row is the stored size in bytes and must follow any change to the
    // stored fields. A keyframe's 9 is two floats and one byte; the keyframe header's 16 is three
    // floats and four bytes, with tension and bias at the two ends of a signed byte.
    const tbRecordRow rows[] = {
        RecordRow("FcColour", FcColour{1, 0.5f, -0.25f}, 12),
        RecordRow("FcVector", FcVector{-1, 2, 3.5f}, 12),
        RecordRow("FcQuaternion", FcQuaternion{0.5f, -0.5f, 0.25f, 0.75f}, 16),
        RecordRow("FcPlane", FcPlane{{0, 1, 0}, -4}, 16),
        RecordRow("FcBoundingSphere", FcBoundingSphere{{1, 2, 3}, 2, 4}, 20),
        RecordRow("FcBoundingBox", Bounds(), 25),
        RecordRow("FcBox", FcBox{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {4, 5, 6}}, 60),
        // The rotation is stored after its identity flag.
        RecordRow("FcTransform", Turned(), 12 + 1 + 36 + 12),
        RecordRow("FcTransform identity", FcTransform{}, 12 + 1 + 12),
        RecordRow("FcFlags", FcFlags{0x80000001u}, 4),
        RecordRow("FcChannel", FcChannel{0.75f, 0xDEADBEEFu}, 8),
        RecordRow("FcCurve", Ranged(), 24),
        RecordRow("FcUnitCurve", FcUnitCurve{0, 0.25f, 0.5f, -1}, 16),
        RecordRow("FcEnvelope::sKeyframe", FcEnvelope::sKeyframe{.time = 1.5f, .value = -2, .interpolation = 2}, 9),
        RecordRow("FcTransformEnvelope::sKeyframeHeader",
                  FcTransformEnvelope::sKeyframeHeader{.time = 0.25f, .adj1 = 0.5f, .adj2 = -0.75f, .tension = -128,
                                                       .continuity = 64, .bias = 127, .type = 2},
                  16),
    };
    for (const tbRecordRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The answer is a text, empty when the record matches, so a failure prints the mismatch
        // itself under the traced name.
        EXPECT_EQ(row.check(), "");
    }
}
