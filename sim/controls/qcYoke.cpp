/*
 * Carries a player's controls over an archive and looks them up by number. Write clamps four
 * analogue values and packs eight button bits into one byte; Read takes the fields back in the
 * same order, into locals first, and assigns them only once the archive has not failed. Both sides
 * share the clamping helpers, so the ranges hold in either direction. The member table ties entry
 * numbers to fields and has to follow the order of the Entry enum.
 */
#include "sim/controls/qcYoke.h"

#include "core/archive/FiArchive.h"
#include "core/files/FcBitReader.h"
#include "core/files/FcBitWriter.h"

namespace {

// A control value as it may travel: finite and within the entry's range.
float WireValue(float value, float lowest, float highest)
{
    // This comes before the clamp because a NaN fails both comparisons below and would pass
    // through unchanged.
    value = FiniteControlValue(value);
    return value < lowest ? lowest : (value > highest ? highest : value);
}

float WireUnit(float value)
{
    return WireValue(value, 0.0f, 1.0f);
}

float WireAxis(float value)
{
    return WireValue(value, -1.0f, 1.0f);
}

// An entry as a button bit carries it: pressed and changed both the bit.
void SetFromBit(FsInputControlState& entry, u32 bit)
{
    // A bit of 1 reads back as a fresh press; a bit of 0 clears both bytes, so a button that is
    // merely held on the sending side arrives as released.
    entry.pressed = u8(bit);
    entry.changed = u8(bit);
}

// The members in entry order.
constexpr FsInputControlState qcYoke::*kEntries[qcYoke::kEntryCount] = {
    &qcYoke::throttle,      &qcYoke::brake,          &qcYoke::pitch,
    &qcYoke::steer,         &qcYoke::gear_up,        &qcYoke::gear_down,
    &qcYoke::power,         &qcYoke::repair,         &qcYoke::look_x,
    &qcYoke::look_y,        &qcYoke::glance_left,    &qcYoke::glance_right,
    &qcYoke::menu_a,        &qcYoke::menu_start,     &qcYoke::menu_b,
    &qcYoke::menu_back,     &qcYoke::respawn,        &qcYoke::cycle_camera,
    &qcYoke::menu_x,        &qcYoke::menu_y,         &qcYoke::menu_left_trigger,
    &qcYoke::menu_right_trigger, &qcYoke::menu_stick_x, &qcYoke::menu_stick_y,
    &qcYoke::menu_right_stick_y, &qcYoke::menu_right_stick_x, &qcYoke::pause,
    &qcYoke::dpad_left,     &qcYoke::dpad_right,     &qcYoke::dpad_up,
    &qcYoke::dpad_down,     &qcYoke::menu_white,     &qcYoke::menu_black,
};

} // namespace

FsInputControlState* qcYoke::GetEntry(u32 entry)
{
    // The bound is checked before the table is indexed, so kEntryCount itself already gives null.
    return entry < kEntryCount ? &(this->*kEntries[entry]) : nullptr;
}

const FsInputControlState* qcYoke::GetEntry(u32 entry) const
{
    return entry < kEntryCount ? &(this->*kEntries[entry]) : nullptr;
}

void qcYoke::Reset()
{
    *this = qcYoke();
}

FiOutputArchive& qcYoke::Write(FiOutputArchive& archive) const
{
    archive.BeginBlock("qcYoke");
    archive.Float32(WireUnit(throttle.value));
    archive.Float32(WireUnit(brake.value));
    // Steer goes before pitch, the reverse of the member order; Read relies on this order.
    archive.Float32(WireAxis(steer.value));
    archive.Float32(WireAxis(pitch.value));
    archive.Nat8(u8(gesture));

    u8 digital = 0;
    FcBitWriter bits(&digital, 8);
    // START also sets the accept bit, so a START press alone gives digital the value 3, and Read
    // then marks both menu_a and menu_start as pressed.
    bits.WriteBits(IsPositivePressEdge(menu_a) || IsPositivePressEdge(menu_start), 1);
    bits.WriteBits(IsPositivePressEdge(menu_start), 1);
    bits.WriteBits(IsPositivePressEdge(pause), 1);
    bits.WriteBits(IsPressEdge(gear_up), 1);
    bits.WriteBits(IsPressEdge(gear_down), 1);
    // The power move's held state travels, not only its edge.
    bits.WriteBits(power.pressed & 1u, 1);
    bits.WriteBits(power.changed != 0, 1);
    bits.WriteBits(IsPressEdge(repair), 1);
    archive.Nat8(digital);
    archive.EndBlock();
    return archive;
}

FiInputArchive& qcYoke::Read(FiInputArchive& archive)
{
    if (!archive.BeginBlock("qcYoke")) {
        return archive;
    }
    // Locals hold the message until it is known to be complete, which keeps the yoke untouched on
    // failure.
    float throttleValue = 0.0f;
    float brakeValue = 0.0f;
    float steerValue = 0.0f;
    float pitchValue = 0.0f;
    u8 gestureByte = 0;
    u8 digital = 0;
    archive.FieldName("throttle");
    archive.Float32(&throttleValue);
    archive.FieldName("brake");
    archive.Float32(&brakeValue);
    archive.FieldName("steer");
    archive.Float32(&steerValue);
    archive.FieldName("pitch");
    archive.Float32(&pitchValue);
    archive.FieldName("gesture");
    archive.Nat8(&gestureByte);
    archive.FieldName("digital_vals");
    archive.Nat8(&digital);
    archive.EndBlock();
    // A message cut short changes nothing: its zeros are not controls.
    if (archive.Failed()) {
        return archive;
    }

    // Clamped again on arrival, whatever was sent: a throttle of 1.5 becomes 1.
    throttle.value = WireUnit(throttleValue);
    brake.value = WireUnit(brakeValue);
    steer.value = WireAxis(steerValue);
    pitch.value = WireAxis(pitchValue);
    gesture = gestureByte;

    FcBitReader bits(&digital, 1);
    // The bits are taken in the order Write put them; moving one call shifts the meaning of those
    // after it.
    SetFromBit(menu_a, bits.ReadBits(1));
    SetFromBit(menu_start, bits.ReadBits(1));
    SetFromBit(pause, bits.ReadBits(1));
    SetFromBit(gear_up, bits.ReadBits(1));
    SetFromBit(gear_down, bits.ReadBits(1));
    power.pressed = u8(bits.ReadBits(1));
    power.changed = u8(bits.ReadBits(1));
    SetFromBit(repair, bits.ReadBits(1));
    return archive;
}
