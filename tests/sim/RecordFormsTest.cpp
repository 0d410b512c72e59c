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

#include <gtest/gtest.h>

namespace {

qsBladeCollisionState Contact()
{
    qsBladeCollisionState collision;
    collision.delta = {0.5f, -1, 2};
    collision.normal = {0, 1, 0};
    collision.velocity = {3, 4, -5};
    collision.type = 4;
    return collision;
}

qsBladeState Racing()
{
    qsBladeState state;
    state.position = {100, -2, 3.5f};
    state.orientation = {0.5f, 0.5f, -0.5f, 0.5f};
    state.velocity = {-10, 0.25f, 40};
    state.throttle = 0.9f;
    state.brakes = 0.1f;
    state.steer = -0.5f;
    state.rpm = 0.75f;
    state.high_gear = true;
    state.change_gear = true;
    state.skid = 0.2f;
    state.slipstream_edge = 0.3f;
    state.slipstream = 0.4f;
    state.damage = 0.6f;
    state.power_move = qsBladeState::kPowerRam;
    state.power_level = 0.8f;
    state.power_uses = 2;
    state.gesture = 7;
    state.ai_target_player = 15;
    state.collisions.Add(Contact());
    state.flags.Set(qsBladeState::kFlagExploding);
    state.accurate_event_timestamp = 12.5f;
    return state;
}

qsBladeKeySample Key()
{
    qsBladeKeySample sample;
    sample.position = {1, 2, 3};
    sample.velocity = {-4, 5, -6};
    sample.ow = 32767;
    sample.ox = -32767;
    sample.oy = 100;
    sample.oz = -100;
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

qsBladeDeltaSample Delta()
{
    qsBladeDeltaSample sample;
    sample.x = 1;
    sample.y = -2;
    sample.z = 3;
    sample.vx = -4;
    sample.vy = 5;
    sample.vz = -6;
    sample.ow = 7;
    sample.ox = -8;
    sample.oy = 9;
    sample.oz = -32767;
    sample.data = 0xA5C3;
    sample.accurate_event_timestamp = 250;
    return sample;
}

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

qsCollisionVertex Vertex()
{
    qsCollisionVertex vertex;
    vertex.position.x = -32768;
    vertex.position.y = 12;
    vertex.position.z = 32767;
    vertex.colour = 0xF800;
    return vertex;
}

bool SameAxis(const qcAIResponseFunction::sIndependentVariable& a,
              const qcAIResponseFunction::sIndependentVariable& b)
{
    return a.min == b.min && a.max == b.max && a.divisions == b.divisions &&
           a.index_multiplier == b.index_multiplier && a.delta == b.delta;
}

bool SameAvoidance(const qcAIAvoidanceKnowledge& a, const qcAIAvoidanceKnowledge& b)
{
    return a.min_x == b.min_x && a.min_y == b.min_y && a.min_z == b.min_z && a.max_x == b.max_x &&
           a.max_y == b.max_y && a.max_z == b.max_z;
}

template <typename T>
bool Same(const T& a, const T& b)
{
    return a == b;
}

} // namespace

TEST(SimRecordForms, EveryRecordRoundTrips)
{
    using Axis = qcAIResponseFunction::sIndependentVariable;
    Axis axis;
    axis.min = -1;
    axis.max = 1;
    axis.divisions = 8;
    axis.index_multiplier = 9;
    axis.delta = 0.25f;
    qcAIAvoidanceKnowledge avoidance;
    avoidance.min_x = -1;
    avoidance.min_y = -2;
    avoidance.min_z = -3;
    avoidance.max_x = 4;
    avoidance.max_y = 5;
    avoidance.max_z = 6;
    qcServerTrack::sGridPlace place;
    place.position = {10, 0, -20};
    place.orientation = {0, 0, 1, 0};
    const auto samePlace = [](const qcServerTrack::sGridPlace& a, const qcServerTrack::sGridPlace& b) {
        return a.position == b.position && a.orientation == b.orientation;
    };
    const auto writeState = [](FiOutputArchive& a, const qsBladeState& v) { WriteBladeState(a, v); };
    const auto readState = [](FiInputArchive& a, qsBladeState& v) { ReadBladeState(a, v); };

    const tbRecordRow rows[] = {
        RecordRowWith("qcServerTrack::sGridPlace", place, 28,
                      [](FiOutputArchive& a, const qcServerTrack::sGridPlace& v) { Write(a, v); },
                      [](FiInputArchive& a, qcServerTrack::sGridPlace& v) { Read(a, v); }, samePlace),
        RecordRow("qsCollisionTriangle", Triangle(), 16 + 6 + 1),
        RecordRow("qsCollisionVertex", Vertex(), 8),
        RecordRowWith(
            "qsBladeCollisionState", Contact(), 37,
            [](FiOutputArchive& a, const qsBladeCollisionState& v) { WriteBladeCollisionState(a, v); },
            [](FiInputArchive& a, qsBladeCollisionState& v) { ReadBladeCollisionState(a, v); },
            Same<qsBladeCollisionState>),
        RecordRowWith(
            "qsBladeKeySample", Key(), 52, [](FiOutputArchive& a, const qsBladeKeySample& v) { WriteKeySample(a, v); },
            [](FiInputArchive& a, qsBladeKeySample& v) { ReadKeySample(a, v); }, Same<qsBladeKeySample>),
        RecordRowWith(
            "qsBladeDeltaSample", Delta(), 23,
            [](FiOutputArchive& a, const qsBladeDeltaSample& v) { WriteDeltaSample(a, v); },
            [](FiInputArchive& a, qsBladeDeltaSample& v) { ReadDeltaSample(a, v); }, Same<qsBladeDeltaSample>),
        // 100 bytes and 37 for the one collision.
        RecordRowWith("qsBladeState", Racing(), 137, writeState, readState, Same<qsBladeState>),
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
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.check(), "");
    }
}
