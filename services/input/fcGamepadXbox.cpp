/*
 * Builds the twenty controls of one pad and refreshes the port record they read. Poll copies the
 * raw state, shapes the sticks, works out which buttons are newly down and then sends the motor
 * speeds stored by SetRumble. The controls hold no pad data of their own beyond their last
 * reading; they reach the record through this controller, so redirecting it with SetRecord
 * redirects them too.
 */
#include "services/input/fcGamepadXbox.h"

#include "services/input/fcGamepadControlXbox.h"

#include <cmath>
#include <new>

// The position in the table is the control's id and so decides which input it reads; both name
// tables must keep the same order as the ranges in the constructor.
const char* const fcGamepadXbox::kControlNames[kControlCount] = {
    "left-x",    "left-y", "right-x",    "right-y",     "dpad-up", "dpad-down", "dpad-left",
    "dpad-right", "start", "back",       "left-thumb",  "right-thumb", "a", "b",
    "x",          "y",     "black",      "white",       "left-trigger", "right-trigger",
};

const char* const fcGamepadXbox::kAdapterControlNames[kControlCount] = {
    "left-x",     "left-y", "right-x", "right-y", "dpad-up", "dpad-down", "dpad-left",
    "dpad-right", "start",  "select",  "l3",      "r3",      "cross",     "circle",
    "square",     "triangle", "r1",    "l1",      "l2",      "r2",
};

const FsGuid fcGamepadXbox::kAdapterProductGuid = {0x76FF8CEC, 0x5865, 0x4177, {0x82, 0x36, 0x4F, 0x9D, 0xCB, 0xE2, 0x0D, 0x94}};

const FsGuid fcGamepadXbox::kProductGuid = {0x67972169, 0x2491, 0x4D4A, {0xB0, 0x5F, 0xD5, 0xD9, 0xF6, 0x52, 0xAD, 0x71}};

// Indexed by port, so the identity belongs to the port: another pad plugged into the same one gets
// the same value.
const FsGuid fcGamepadXbox::kInstanceGuids[platform::kPadPorts] = {
    {0x17F2CE37, 0x79FB, 0x4ADD, {0x8D, 0x67, 0x31, 0xBD, 0x34, 0xC8, 0x56, 0xEE}},
    {0x904A92C9, 0x04FA, 0x4271, {0xBC, 0x36, 0x0E, 0x9A, 0xBF, 0x80, 0xC4, 0xD2}},
    {0x2B19FD01, 0x2400, 0x4F85, {0xA1, 0x12, 0x13, 0xF8, 0x91, 0xD0, 0x44, 0x57}},
    {0xCEAB59FC, 0x3155, 0x45ED, {0x9E, 0x7B, 0xB2, 0x11, 0x34, 0xF8, 0x20, 0x4F}},
};

namespace {

u16 MotorSpeed(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<u16>(clamped * 65535.0f);
}

float Clamp1(float value)
{
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

} // namespace

fcGamepadXbox::fcGamepadXbox(FsInputPortRecord* record, u32 type, const FcString& name, u32 port,
                             const FsGuid& instance, bool adapter)
    : m_type(type), m_name(name), m_instance(instance), m_port(port), m_adapter(adapter), m_record(record)
{
    // Axes, then digital buttons (their masks 0x01 to 0x80 as words), then
    // analog buttons.
    for (u32 id = 0; id < kControlCount; ++id) {
        u32 kind = fcGamepadControlXbox::kAxis;
        u32 index = id;
        u32 word = 0;
        // For example, id 6 is digital button 2 with mask 0x04, and id 14 is analog button 2,
        // named "x" or "square".
        if (id >= 12) {
            kind = fcGamepadControlXbox::kAnalogButton;
            index = id - 12;
        } else if (id >= 4) {
            kind = fcGamepadControlXbox::kDigitalButton;
            index = id - 4;
            word = 1u << index;
        }
        // AddControl numbers controls by their count so far, so adding them in id order is what
        // makes GetControlWord(id) return the matching mask.
        AddControl(adapter ? kAdapterControlNames[id] : kControlNames[id], new (std::nothrow) fcGamepadControlXbox(id, index, kind, this), word);
    }
}

fcGamepadXbox::~fcGamepadXbox()
{
    if (m_record->handle != 0) {
        platform::GetPadCalls().Close(m_record->handle);
        m_record->handle = 0;
    }
}

void fcGamepadXbox::SetRumble(float a, float b)
{
    m_leftMotor = MotorSpeed(b);
    m_rightMotor = MotorSpeed(a);
}

float fcGamepadXbox::NormaliseStick(s16 raw, float deadZone)
{
    // The half step makes the uneven s16 range symmetric: -32768 becomes -1 and 32767 becomes 1.
    const float v = (static_cast<float>(raw) + 0.5f) * (1.0f / 32767.5f);
    // Rescales what lies beyond the dead zone so that output starts at 0 there instead of jumping:
    // with 0.24, an input of 0.62 gives 0.38 / 0.76 = 0.5. The dead zone must stay below 1, or the
    // divisor reaches zero.
    float a = (std::fabs(v) - deadZone) / (1.0f - deadZone);
    if (a < 0.0f) {
        a = 0.0f;
    }
    return v >= 0.0f ? a : -a;
}

void fcGamepadXbox::SquareStick(float& x, float& y)
{
    const float theta = std::atan2(y, x);
    // The larger of the two is at least about 0.707, so the division is sound; a centred stick has
    // angle 0 and m = 1 and stays at 0. A full diagonal push of (0.707, 0.707) becomes (1, 1).
    const float m = std::fmax(std::fabs(std::cos(theta)), std::fabs(std::sin(theta)));
    x = Clamp1(x / m);
    y = Clamp1(y / m);
}

void fcGamepadXbox::Poll()
{
    FsInputPortRecord& r = *m_record;
    if (r.handle == 0) {
        return;
    }
    platform::PadCalls& calls = platform::GetPadCalls();
    calls.GetState(r.handle, m_state);
    r.buttons = m_state.buttons;
    for (u32 i = 0; i < 8; ++i) {
        r.analog[i] = m_state.analog[i];
    }
    for (u32 i = 0; i < 4; ++i) {
        r.sticks[i] = m_state.sticks[i];
        r.normalised[i] = NormaliseStick(r.sticks[i], m_deadZone);
    }
    SquareStick(r.normalised[0], r.normalised[1]);
    SquareStick(r.normalised[2], r.normalised[3]);
    // Keeps the bits that changed and are now set: 0x01 before and 0x03 now gives 0x02. This must
    // come before previous_buttons is overwritten.
    r.new_buttons = static_cast<u16>((r.previous_buttons ^ r.buttons) & r.buttons);
    r.previous_buttons = r.buttons;
    for (u32 i = 0; i < 8; ++i) {
        const u32 held = r.analog[i] > FsInputPortRecord::kAnalogHeld ? 1 : 0;
        r.analog_pressed[i] = held != 0 && r.analog_held[i] == 0 ? 1 : 0;
        r.analog_held[i] = held;
    }
    // A pending request is left untouched. The speeds wait in the members, so the latest SetRumble
    // goes out with the first poll after it finishes.
    if (r.rumble.status != platform::kPadRumblePending) {
        r.rumble.left = m_leftMotor;
        r.rumble.right = m_rightMotor;
        calls.SendRumble(r.handle, r.rumble);
    }
}
