/*
 * Moves device readings into a player's qcYoke through a list of bindings, and manages that list.
 * AttachWith stores the device and adds the class's fixed rows, then SelectWith replaces the
 * configurable ones; both use AddBindings, which finds each control on the device by name. Each
 * frame Update reads the bound controls and derives gestures and pedals, and ApplyRepeat then
 * works on the change flags in the same record.
 */
#include "client/input/qiInputController.h"

#include "client/input/qsControllerTables.h"
#include "core/time/FcFrameClock.h"
#include "services/input/FiInputController.h"
#include "services/input/FiInputDevice.h"
#include "services/input/fcGamepadControlXbox.h"
#include "sim/controls/qcYoke.h"

FC_DEFINE_ABSTRACT_CLASS(qiInputController, FiObject, GetGameModule)
{
    FC_FIELD(controller_name);
}

namespace {

// The entries a configuration binds, in the order they are cleared.
constexpr u32 kConfigurable[] = {
    qcYoke::kLookX,  qcYoke::kGlanceLeft, qcYoke::kGlanceRight, qcYoke::kLookY,       qcYoke::kSteer, qcYoke::kThrottle,
    qcYoke::kBrake,  qcYoke::kGearUp,     qcYoke::kGearDown,    qcYoke::kCycleCamera, qcYoke::kPower, qcYoke::kRepair,
};

// The field is unsigned but carries a direction: 255 reads as -1, the negative side of an axis.
s8 Signed(u8 pressed)
{
    return static_cast<s8>(pressed);
}

// pressed held to 0..1 (the negative side counts as released).
u8 ClampPressed(u8 pressed)
{
    const s8 p = Signed(pressed);
    return p < 0 ? 0 : (p > 1 ? 1 : static_cast<u8>(p));
}

float ClampUnit(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

} // namespace

float qiInputController::LookDeadZone(float value)
{
    if (value > -kLookDeadZone && value < kLookDeadZone) {
        return 0.0f;
    }
    const float side = value < 0.0f ? -1.0f : 1.0f;
    // 1.25 is 1 / (1 - kLookDeadZone), so the two must change together. A reading of 0.6 gives
    // (0.6 - 0.2) * 1.25 = 0.5, and full deflection stays 1.
    return (value - side * kLookDeadZone) * 1.25f;
}

void qiInputController::AddBindings(u32 count, const qsControlBinding* templates)
{
    for (u32 i = 0; i < count && bindings.count < kMaxBindings; ++i) {
        qsControlBinding* added = bindings.Add(templates[i]);
        if (added == nullptr) {
            return;
        }
        // Cleared first, so that a missing device leaves the binding without a control.
        added->control = nullptr;
        if (device == nullptr) {
            continue;
        }
        FcString folded = added->control_name;
        folded.ToLower();
        // The cast also gives null for a control of another type; the binding is kept and Update
        // skips it.
        added->control = dynamic_cast<fcGamepadControlXbox*>(device->FindControl(folded));
    }
}

// Removes in place without keeping the order. With targets steer, look, steer, removing steer
// copies the last one to the front, finds steer there again, then moves look to the front and
// stops with one binding.
void qiInputController::RemoveBindings(u32 target)
{
    u32 i = 0;
    while (i < bindings.count) {
        if (bindings[i].target != target) {
            ++i;
            continue;
        }
        // The last binding takes the freed place and is looked at in turn.
        const u32 last = bindings.count - 1;
        if (i != last) {
            bindings[i] = bindings[last];
        }
        // The slot now falls outside the count; resetting it drops the old name and control
        // pointer.
        bindings[last] = qsControlBinding();
        bindings.count = last;
    }
}

void qiInputController::ClearBindings()
{
    // Works by target, so rows from the control table go too if they feed one of these entries.
    // Menu entries and kPitch are not listed and survive.
    for (u32 target : kConfigurable) {
        RemoveBindings(target);
    }
}

void qiInputController::BindToDevice()
{
    FiInputDevice* input = GetInputDevice();
    if (input == nullptr) {
        return;
    }
    for (FiInputController* entry : input->GetControllers()) {
        if (entry != nullptr && entry->GetName() == controller_name) {
            // Only the device changes here; controls already held by bindings are not looked up
            // again.
            device = entry;
        }
    }
}

void qiInputController::Update(qcYoke& yoke)
{
    const u32 stamp = FcFrameClock::Global().application_total;
    for (qsControlBinding& binding : bindings) {
        FsInputControlState* entry = yoke.GetEntry(binding.target);
        if (binding.control != nullptr && entry != nullptr) {
            binding.control->ReadValue(*entry, stamp);
        }
    }

    // Must follow the reads and precede the gestures, which test the rescaled value:
    // kGlanceGesture of 0.3 is a raw deflection of 0.44.
    yoke.look_x.value = LookDeadZone(yoke.look_x.value);
    yoke.look_y.value = LookDeadZone(yoke.look_y.value);

    // Gestures: a glance button alone, else the look stick; a d-pad press
    // takes its own frame.
    float x = yoke.look_x.value;
    // Both glance buttons together cancel out and leave the stick in charge. Only the local x is
    // replaced, so look_x keeps its reading.
    if (yoke.glance_left.pressed == 1 && yoke.glance_right.pressed == 0) {
        x = -1.0f;
    } else if (yoke.glance_left.pressed == 0 && yoke.glance_right.pressed == 1) {
        x = 1.0f;
    }
    yoke.gesture = x < -kGlanceGesture ? 1 : (x > kGlanceGesture ? 2 : 0);
    // Overrides a glance gesture; if several edges fall in one frame, up wins, then down, left and
    // right.
    if (qcYoke::IsPressEdge(yoke.dpad_up)) {
        yoke.gesture = 5;
    } else if (qcYoke::IsPressEdge(yoke.dpad_down)) {
        yoke.gesture = 6;
    } else if (qcYoke::IsPressEdge(yoke.dpad_left)) {
        yoke.gesture = 3;
    } else if (qcYoke::IsPressEdge(yoke.dpad_right)) {
        yoke.gesture = 4;
    }

    // The brake is negated before clamping, or its half of the axis would be lost. A reading of
    // -0.6 on both entries ends as throttle 0 and brake 0.6.
    if (shared_pedal_axis != 0) {
        // One axis: forward is throttle, back is brake.
        yoke.brake.value = -yoke.brake.value;
        yoke.brake.pressed = static_cast<u8>(-Signed(yoke.brake.pressed));
        yoke.throttle.value = ClampUnit(yoke.throttle.value);
        yoke.brake.value = ClampUnit(yoke.brake.value);
        yoke.throttle.pressed = ClampPressed(yoke.throttle.pressed);
        yoke.brake.pressed = ClampPressed(yoke.brake.pressed);
    }
}

bool qiInputController::RepeatStep(u32 index, bool held, u32 frameMs)
{
    if (!held) {
        hold_times[index] = 0.0f;
        return false;
    }
    hold_times[index] += static_cast<float>(frameMs);
    if (hold_times[index] >= kRepeatFirst) {
        // Time beyond the threshold is dropped, so repeats fall on whole frames: at 16 ms a frame
        // the first comes after 400 ms and the next ones 160 ms apart.
        hold_times[index] = kRepeatRestart;
        return true;
    }
    return false;
}

void qiInputController::ApplyRepeat(qcYoke& yoke)
{
    const u32 frameMs = FcFrameClock::Global().application_frame_ms;
    // The second limit keeps the index inside hold_times.
    for (u32 i = 0; i < bindings.count && i < kMaxBindings; ++i) {
        const qsControlBinding& binding = bindings[i];
        if (binding.control == nullptr || binding.control->GetKind() != fcGamepadControlXbox::kAxis) {
            continue;
        }
        FsInputControlState* entry = yoke.GetEntry(binding.target);
        if (entry == nullptr) {
            continue;
        }
        if (entry->changed != 0) {
            // A press or a release starts the wait anew, also when the
            // stick is pushed again in the very next frame.
            hold_times[i] = 0.0f;
            continue;
        }
        const bool held = Signed(entry->pressed) == 1 || Signed(entry->pressed) == -1;
        entry->changed = RepeatStep(i, held, frameMs) ? 1 : 0;
    }
}

void qiInputController::AttachWith(FiInputController* entry, const qsControllerTables& tables)
{
    // Set before AddBindings, which resolves names on this device. The rows are appended to
    // whatever the list already holds.
    device = entry;
    controller_name = entry != nullptr ? entry->GetName() : FcString::GetEmpty();
    AddBindings(tables.control_table.count, tables.control_table.items);
}

bool qiInputController::SelectWith(u32 index, const qsControllerTables& tables)
{
    // Checked before anything is cleared, so a bad index leaves the current bindings intact.
    if (index >= tables.configurations.count) {
        return false;
    }
    const qsControllerConfiguration& configuration = tables.configurations[index];
    // Clearing first also makes room; a full list would take no new bindings.
    ClearBindings();
    AddBindings(configuration.bindings.count, configuration.bindings.items);
    shared_pedal_axis = configuration.shared_pedal_axis;
    return true;
}

const qsControlBinding& qiInputController::ConfigurationBindingOf(const qsControllerTables& tables,
                                                                  u32 configuration, u32 binding)
{
    // The first test guards the second, which indexes configurations.
    if (configuration >= tables.configurations.count ||
        binding >= tables.configurations[configuration].bindings.count) {
        return qsControlBinding::GetEmpty();
    }
    return tables.configurations[configuration].bindings[binding];
}

const qsControllerConfiguration& qiInputController::ConfigurationOf(const qsControllerTables& tables, u32 index)
{
    return index < tables.configurations.count ? tables.configurations[index] : qsControllerConfiguration::GetEmpty();
}
