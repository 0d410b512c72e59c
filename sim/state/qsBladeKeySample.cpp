/*
 * Encodes a whole blade state into a key sample without a reference, and expands it again.
 * Position and velocity are copied as floats, while most other members are reduced to small
 * integer fields in two 32-bit words. The shifts in QuantiseBladeState and the positions and
 * widths in ExpandKeySample describe the same layout twice and must change together. The event age
 * is relative, so both sides need the same sample time.
 */
#include "sim/state/qsBladeKeySample.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "sim/state/SampleQuantisation.h"

namespace SQ = SampleQuantisation;

namespace {

// Takes width bits starting at bit first: Bits(d1, 8, 4) shifts right by 8 and masks with 15. The
// width must stay below 32, since a shift by the full word size is undefined; the widest field
// here is 8.
u32 Bits(u32 word, u32 first, u32 width)
{
    return (word >> first) & ((1u << width) - 1u);
}

FcVector FiniteVector(const FcVector& v)
{
    return {SQ::Finite(v.x), SQ::Finite(v.y), SQ::Finite(v.z)};
}

} // namespace

void QuantiseBladeState(qsBladeKeySample& out, const qsBladeState& state, float sampleTime, u32 powerMove)
{
    out.position = state.position;
    out.velocity = state.velocity;
    out.ow = SQ::OrientationCode(state.orientation.w);
    out.ox = SQ::OrientationCode(state.orientation.x);
    out.oy = SQ::OrientationCode(state.orientation.y);
    out.oz = SQ::OrientationCode(state.orientation.z);

    // Steer is stored as a sign bit and a magnitude, because Unsigned would turn a negative value
    // into 0. A steer of -0.5 gives magnitude 63 and sign 1, so the low byte is 63 x 2 + 1 = 127,
    // and it decodes as about -0.496.
    const bool left = state.steer < 0.0f;
    out.d1 = (left ? 1u : 0u)                                                  //
             | SQ::Unsigned(left ? -state.steer : state.steer, 127.0f, 127) << 1 //
             | SQ::Field(state.ai_target_player, 15) << 8                      //
             | SQ::Field(state.gesture, 7) << 12                               //
             | SQ::Field(powerMove, 3) << 15                                   //
             | SQ::Field(state.power_uses, 3) << 17                            //
             | SQ::Unsigned(state.power_level, 31.0f, 31) << 19               //
             | (state.flags.bits & 0xFFu) << 24;

    // Each value is held within its field before the shift, so none can spill into its neighbour.
    // The fields fill all 32 bits, as they do in d1, so widening one means taking bits from
    // another. A throttle of 0.5 scales to 15.5 and is stored as 15.
    out.d2 = SQ::Unsigned(state.throttle, 31.0f, 31)                //
             | SQ::Unsigned(state.brakes, 31.0f, 31) << 5           //
             | SQ::Unsigned(state.rpm, 63.0f, 63) << 10             //
             | u32(state.high_gear) << 16                           //
             | u32(state.change_gear) << 17                         //
             | SQ::Unsigned(state.damage, 15.0f, 15) << 18          //
             | SQ::Unsigned(state.skid, 15.0f, 15) << 22            //
             | SQ::Unsigned(state.slipstream_edge, 7.0f, 7) << 26   //
             | SQ::Unsigned(state.slipstream, 7.0f, 7) << 29;

    PackCollisions(out.collision, state.collisions);
    out.accurate_event_timestamp = SQ::EventAgeByte(state.accurate_event_timestamp, sampleTime);
}

void QuantiseBladeStateForReplay(qsBladeKeySample& out, const qsBladeState& state, float sampleTime)
{
    QuantiseBladeState(out, state, sampleTime, state.power_move);
}

void ExpandKeySample(qsBladeState& out, const qsBladeKeySample& sample, float sampleTime)
{
    // Decodes into a fresh state, so nothing that out held before shows through in the result.
    qsBladeState state;
    // The encoder copies these floats unchecked, so NaN and infinities are caught here.
    state.position = FiniteVector(sample.position);
    state.velocity = FiniteVector(sample.velocity);
    state.orientation = {SQ::OrientationValue(sample.ow), SQ::OrientationValue(sample.ox),
                         SQ::OrientationValue(sample.oy), SQ::OrientationValue(sample.oz)};

    const u32 d1 = sample.d1;
    const float steer = float(Bits(d1, 1, 7)) * SQ::kInv127;
    state.steer = Bits(d1, 0, 1) ? -steer : steer;
    state.ai_target_player = u8(Bits(d1, 8, 4));
    state.gesture = Bits(d1, 12, 3);
    state.power_move = Bits(d1, 15, 2);
    state.power_uses = Bits(d1, 17, 2);
    state.power_level = float(Bits(d1, 19, 5)) * SQ::kInv31;
    state.flags.bits = Bits(d1, 24, 8);

    const u32 d2 = sample.d2;
    state.throttle = float(Bits(d2, 0, 5)) * SQ::kInv31;
    state.brakes = float(Bits(d2, 5, 5)) * SQ::kInv31;
    state.rpm = float(Bits(d2, 10, 6)) * SQ::kInv63;
    state.high_gear = Bits(d2, 16, 1) != 0;
    state.change_gear = Bits(d2, 17, 1) != 0;
    state.damage = float(Bits(d2, 18, 4)) * SQ::kInv15;
    state.skid = float(Bits(d2, 22, 4)) * SQ::kInv15;
    state.slipstream_edge = float(Bits(d2, 26, 3)) * SQ::kInv7;
    state.slipstream = float(Bits(d2, 29, 3)) * SQ::kInv7;

    UnpackCollisions(sample.collision, state.collisions);
    state.accurate_event_timestamp = SQ::EventTime(sample.accurate_event_timestamp, sampleTime);
    out = state;
}

constexpr auto kKeySampleFields = [](auto& io, auto& sample) {
    io("position", sample.position);
    io("velocity", sample.velocity);
    io("ow", sample.ow);
    io("ox", sample.ox);
    io("oy", sample.oy);
    io("oz", sample.oz);
    io("d1", sample.d1);
    io("d2", sample.d2);
    // The block has its own pair of functions because its length varies: one byte without a
    // collision, ten with one.
    io.With("collision", sample.collision, WriteCollisionBlock, ReadCollisionBlock);
    io("lapposition", sample.lapposition);
    io("accurate_event_timestamp", sample.accurate_event_timestamp);
};

FiOutputArchive& WriteKeySample(FiOutputArchive& archive, const qsBladeKeySample& sample)
{
    return FcWriteFields(archive, sample, kKeySampleFields);
}

FiInputArchive& ReadKeySample(FiInputArchive& archive, qsBladeKeySample& sample)
{
    return FcReadFields(archive, sample, kKeySampleFields);
}
