/*
 * Encodes a blade state as its difference from a reference and rebuilds it by adding that
 * difference to a reference again. Both steps need the same reference state and sample time, or
 * the result shifts by the gap between them. Orientation, power move and gesture are stored
 * outright, while members such as steer and damage are taken from the reference.
 */
#include "sim/state/qsBladeDeltaSample.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "sim/state/SampleQuantisation.h"

namespace SQ = SampleQuantisation;

namespace {

// 32767/5000 and its inverse: a difference of 5000 fills an i16.
constexpr float kDifferenceScale = 6.5534f;
// Truncation loses less than one step of about 0.15. A difference of 10 scales to 65.534, is
// stored as 65 and comes back as about 9.92.
constexpr float kDifferenceStep = 0.15259255f;

constexpr u16 kLapByteMask = 0x00FF;
constexpr u16 kDestroyedBit = 1u << 8;
constexpr u16 kExplodingBit = 1u << 9;
constexpr u16 kCollisionBit = 1u << 10;

// A difference beyond 5000 is held at code 32767, so a jump of 6000 is rebuilt as 5000.
s16 Difference(float current, float reference)
{
    return s16(SQ::Signed(current - reference, kDifferenceScale, -32767, 32767));
}

float Applied(float reference, s16 code)
{
    return reference + float(code) * kDifferenceStep;
}

} // namespace

void MakeDeltaSample(const qsBladeState& reference, const qsBladeState& current, qsBladeDeltaSample& out,
                     float sampleTime)
{
    out.x = Difference(current.position.x, reference.position.x);
    out.y = Difference(current.position.y, reference.position.y);
    out.z = Difference(current.position.z, reference.position.z);
    out.vx = Difference(current.velocity.x, reference.velocity.x);
    out.vy = Difference(current.velocity.y, reference.velocity.y);
    out.vz = Difference(current.velocity.z, reference.velocity.z);
    out.ow = SQ::OrientationCode(current.orientation.w);
    out.ox = SQ::OrientationCode(current.orientation.x);
    out.oy = SQ::OrientationCode(current.orientation.y);
    out.oz = SQ::OrientationCode(current.orientation.z);

    // Reads out.data before replacing it, so the lap byte already there survives. Bits 8-15 start
    // from zero, which keeps flags from an earlier use of the sample out of the new one.
    u32 data = out.data & kLapByteMask;
    if (current.flags.IsSet(qsBladeState::kFlagDestroyed)) {
        data |= kDestroyedBit;
    }
    if (current.flags.IsSet(qsBladeState::kFlagExploding)) {
        data |= kExplodingBit;
    }
    // Only the presence of a collision is recorded. ApplyDeltaSample does not read this bit and
    // leaves the reference's collisions in the result.
    if (current.collisions.count != 0) {
        data |= kCollisionBit;
    }
    // Field holds the value at 3 so that a larger one cannot run into the gesture bits above. A
    // power move of 2 adds 4096, and a gesture of 5 adds 40960.
    data |= SQ::Field(current.power_move, 3) << 11;
    data |= SQ::Field(current.gesture, 7) << 13;
    out.data = u16(data);
    out.accurate_event_timestamp = SQ::EventAgeByte(current.accurate_event_timestamp, sampleTime);
}

void ApplyDeltaSample(qsBladeState& out, const qsBladeDeltaSample& sample, const qsBladeState& reference,
                      float sampleTime)
{
    // The copy supplies every member the sample does not carry. Working on a local leaves the
    // reference untouched until the final assignment, even when out is the same object.
    qsBladeState state = reference;
    state.position = {Applied(reference.position.x, sample.x), Applied(reference.position.y, sample.y),
                      Applied(reference.position.z, sample.z)};
    state.velocity = {Applied(reference.velocity.x, sample.vx), Applied(reference.velocity.y, sample.vy),
                      Applied(reference.velocity.z, sample.vz)};
    state.orientation = {SQ::OrientationValue(sample.ow), SQ::OrientationValue(sample.ox),
                         SQ::OrientationValue(sample.oy), SQ::OrientationValue(sample.oz)};
    if (sample.data & kDestroyedBit) {
        state.flags.Set(qsBladeState::kFlagDestroyed);
    }
    if (sample.data & kExplodingBit) {
        state.flags.Set(qsBladeState::kFlagExploding);
    }
    state.power_move = (sample.data >> 11) & 0x3u;
    state.gesture = (sample.data >> 13) & 0x7u;
    state.accurate_event_timestamp = SQ::EventTime(sample.accurate_event_timestamp, sampleTime);
    out = state;
}

// Shared by the writer and the reader; a member added to the sample is archived only if it is
// listed here too.
constexpr auto kDeltaSampleFields = [](auto& io, auto& sample) {
    io("x", sample.x);
    io("y", sample.y);
    io("z", sample.z);
    io("vx", sample.vx);
    io("vy", sample.vy);
    io("vz", sample.vz);
    io("ow", sample.ow);
    io("ox", sample.ox);
    io("oy", sample.oy);
    io("oz", sample.oz);
    io("data", sample.data);
    io("accurate_event_timestamp", sample.accurate_event_timestamp);
};

FiOutputArchive& WriteDeltaSample(FiOutputArchive& archive, const qsBladeDeltaSample& sample)
{
    return FcWriteFields(archive, sample, kDeltaSampleFields);
}

FiInputArchive& ReadDeltaSample(FiInputArchive& archive, qsBladeDeltaSample& sample)
{
    return FcReadFields(archive, sample, kDeltaSampleFields);
}
