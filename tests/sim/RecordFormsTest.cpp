// Every record of the simulation whose fields are listed once
// (FcRecordField.h): each goes out and comes back whole, through the same
// operations on both sides, in the number of bytes its stored form has.
#include "sim/ai/qcAIAvoidanceKnowledge.h"
#include "sim/ai/qcAIResponseFunction.h"
#include "sim/server/qcServerTrack.h"
#include "sim/state/qsBladeDeltaSample.h"
#include "sim/state/qsBladeKeySample.h"
#include "sim/state/qsBladeState.h"
#include "sim/track/qsCollisionTriangle.h"
#include "sim/track/qsCollisionVertex.h"
#include "tests/support/RecordFormCheck.h"

#include "StateTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Neighbouring fields get different values, and signs are mixed, so swapped fields or a lost sign
// show up in the comparison.
qsBladeKeySample Key()
{
    qsBladeKeySample sample;
    sample.position = {1, 2, 3};
    sample.velocity = {-4, 5, -6};
    // The largest magnitudes of both signs that these components are tested with; a narrower
    // stored type would cut them off.
    sample.ow = 32767;
    sample.ox = -32767;
    sample.oy = 100;
    sample.oz = -100;
    // Four different bytes with the top bit set, so a shortened write cannot come back equal.
    sample.d1 = 0xFEDCBA98u;
    sample.d2 = 7;
    // One collision: the count bits and the nine bytes after them.
    const u8 block[qsBladeCollisionBlock::kSize] = {0x11, 1, 2, 3, 4, 5, 6, 0xF9, 0xF8, 0xF7};
    for (u32 i = 0; i < qsBladeCollisionBlock::kSize; ++i) {
        sample.collision.bytes[i] = block[i];
    }
    sample.lapposition = 200;
    sample.accurate_event_timestamp = 9;
    return sample;
}

// The indices include 65535, the top of the 16-bit range, and the surface type is negative, so
// reading either with the wrong sign or width changes the value.
qsCollisionTriangle Triangle()
{
    qsCollisionTriangle triangle;
    triangle.plane = {{0, 0, 1}, -2};
    triangle.indices[0] = 3;
    triangle.indices[1] = 65535;
    triangle.indices[2] = 0;
    triangle.surface_type = -3;
    return triangle;
}

// Exact comparison is right for these floats: the bytes are copied without any arithmetic, so
// nothing may be rounded.
bool SameAxis(const qcAIResponseFunction::sIndependentVariable& a,
              const qcAIResponseFunction::sIndependentVariable& b)
{
    return a.min == b.min && a.max == b.max && a.divisions == b.divisions &&
           a.index_multiplier == b.index_multiplier && a.delta == b.delta;
}

// Compares the six bounds and leaves measure out. The stored form has 24 bytes, four for each
// bound, so measure does not travel.
bool SameAvoidance(const qcAIAvoidanceKnowledge& a, const qcAIAvoidanceKnowledge& b)
{
    return a.min_x == b.min_x && a.min_y == b.min_y && a.min_z == b.min_z && a.max_x == b.max_x &&
           a.max_y == b.max_y && a.max_z == b.max_z;
}

// Gives operator== the shape of a function, so that it can be passed to a row like the
// hand-written comparisons above.
template <typename T>
bool Same(const T& a, const T& b)
{
    return a == b;
}

} // namespace

TEST(SimRecordForms, EveryRecordRoundTrips)
{
    using Axis = qcAIResponseFunction::sIndependentVariable;
    // The values agree with each other: a range of 2 in 8 divisions gives a delta of 0.25. Stored,
    // the five fields take 20 bytes.
    const Axis axis{.min = -1, .max = 1, .divisions = 8, .index_multiplier = 9, .delta = 0.25f};
    const qcAIAvoidanceKnowledge avoidance{
        .min_x = -1, .min_y = -2, .min_z = -3, .max_x = 4, .max_y = 5, .max_z = 6, .measure = {}};
    qcServerTrack::sGridPlace place;
    place.position = {10, 0, -20};
    // The component order is w, x, y, z, so this is a half turn about y. With the position it
    // makes 12 + 16 = 28 bytes.
    place.orientation = {0, 0, 1, 0};
    // Compares the two fields set above.
    const auto samePlace = [](const qcServerTrack::sGridPlace& a, const qcServerTrack::sGridPlace& b) {
        return a.position == b.position && a.orientation == b.orientation;
    };
    // Kept as named lambdas because two rows use them: a state with a collision and one at rest.
    const auto writeState = [](FiOutputArchive& a, const qsBladeState& v) { WriteBladeState(a, v); };
    const auto readState = [](FiInputArchive& a, qsBladeState& v) { ReadBladeState(a, v); };

    // A row holds a name, a value and the exact byte count, followed where needed by functions to
    // write, read and compare. Sizes are literal sums, not sizeof, because padding in memory is
    // not part of the stored form. A vertex, for example, is a 2-byte colour and three 2-byte
    // coordinates, 8 in all. A new field in a record means a new number here.
    const tbRecordRow rows[] = {
        RecordRowWith("qcServerTrack::sGridPlace", place, 28,
                      [](FiOutputArchive& a, const qcServerTrack::sGridPlace& v) { Write(a, v); },
                      [](FiInputArchive& a, qcServerTrack::sGridPlace& v) { Read(a, v); }, samePlace),
        RecordRow("qsCollisionTriangle", Triangle(), 16 + 6 + 1),
        RecordRow("qsCollisionVertex", qsCollisionVertex{.colour = 0xF800, .position = {-32768, 12, 32767}}, 8),
        RecordRowWith(
            "qsBladeCollisionState", SampleCollision(), 37,
            [](FiOutputArchive& a, const qsBladeCollisionState& v) { WriteBladeCollisionState(a, v); },
            [](FiInputArchive& a, qsBladeCollisionState& v) { ReadBladeCollisionState(a, v); },
            Same<qsBladeCollisionState>),
        RecordRowWith(
            "qsBladeKeySample", Key(), 52, [](FiOutputArchive& a, const qsBladeKeySample& v) { WriteKeySample(a, v); },
            [](FiInputArchive& a, qsBladeKeySample& v) { ReadKeySample(a, v); }, Same<qsBladeKeySample>),
        RecordRowWith(
            "qsBladeDeltaSample",
            qsBladeDeltaSample{.x = 1, .y = -2, .z = 3, .vx = -4, .vy = 5, .vz = -6, .ow = 7, .ox = -8, .oy = 9,
                               .oz = -32767, .data = 0xA5C3, .accurate_event_timestamp = 250},
            23,
            [](FiOutputArchive& a, const qsBladeDeltaSample& v) { WriteDeltaSample(a, v); },
            [](FiInputArchive& a, qsBladeDeltaSample& v) { ReadDeltaSample(a, v); }, Same<qsBladeDeltaSample>),
        // 100 bytes and 37 for the one collision.
        RecordRowWith("qsBladeState", SampleBladeState(true), 137, writeState, readState, Same<qsBladeState>),
        RecordRowWith("qsBladeState at rest", qsBladeState{}, 100, writeState, readState, Same<qsBladeState>),
        RecordRowWith(
            "sIndependentVariable", axis, 20, [](FiOutputArchive& a, const Axis& v) { Write(a, v); },
            [](FiInputArchive& a, Axis& v) { Read(a, v); }, SameAxis),
        RecordRowWith(
            "qcAIAvoidanceKnowledge", avoidance, 24,
            [](FiOutputArchive& a, const qcAIAvoidanceKnowledge& v) { Write(a, v); },
            [](FiInputArchive& a, qcAIAvoidanceKnowledge& v) { Read(a, v); }, SameAvoidance),
    };
    for (const tbRecordRow& row : rows) {
        // Puts the record's name into a failure message, since all rows share the one check below.
        SCOPED_TRACE(row.name);
        // An empty string means the row passed; otherwise the text says what differed. A failing
        // row does not stop the ones after it.
        EXPECT_EQ(row.check(), "");
    }
}
