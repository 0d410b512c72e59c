/*
 * Turns the port record filled by the controller's poll into press and release events for one
 * control. The stamp decides whether ReadValue evaluates or repeats its cached answer. Analog
 * buttons and axes use m_latched to remember a reported press, while digital buttons compare with
 * the cached value.
 */
#include "services/input/fcGamepadControlXbox.h"

#include "services/input/fcGamepadXbox.h"

fcGamepadControlXbox::fcGamepadControlXbox(u32 id, u32 index, u32 kind, fcGamepadXbox* controller)
    : m_id(id), m_index(index), m_kind(kind), m_controller(controller)
{
}

u8 fcGamepadControlXbox::ReadValue(FsInputControlState& out, u32 stamp)
{
    if (stamp == m_stamp) {
        out = m_cached;
        return out.changed;
    }
    if (m_controller == nullptr) {
        return 0;
    }
    m_stamp = stamp;
    const FsInputPortRecord& record = m_controller->GetRecord();
    float value = 0.0f;
    if (m_kind == kAnalogButton) {
        // In raw bytes, 36 (0.141) presses and 30 (0.118) releases; 31 to 35 lie between the
        // thresholds and change nothing.
        value = static_cast<float>(record.analog[m_index]) * (1.0f / 255.0f);
        if (value > kAnalogPress && !m_latched) {
            out.changed = 1;
            out.pressed = 1;
            m_latched = true;
        } else if (value < kAnalogRelease && m_latched) {
            out.changed = 1;
            out.pressed = 0;
            m_latched = false;
        } else {
            out.changed = 0;
        }
    } else if (m_kind == kDigitalButton) {
        const bool down = (record.buttons & m_controller->GetControlWord(m_id)) != 0;
        out.pressed = down ? 1 : 0;
        value = down ? 1.0f : 0.0f;
        // The value is exactly 0 or 1, so comparing it with the last evaluated one finds both
        // edges without a latch.
        out.changed = value != m_cached.value ? 1 : 0;
    } else {
        value = record.normalised[m_index];
        if (value > kAxisPress && !m_latched) {
            out.changed = 1;
            out.pressed = 1;
            m_latched = true;
        } else if (value < -kAxisPress && !m_latched) {
            // Both directions share one latch: a stick that jumps from 0.5 to -0.5 between reads
            // reports nothing until a read finds it back inside the release band.
            out.changed = 1;
            out.pressed = FsInputControlState::kPressedNegative;
            m_latched = true;
        } else if (value > -kAxisRelease && value < kAxisRelease && m_latched) {
            out.changed = 1;
            out.pressed = 0;
            m_latched = false;
        } else {
            out.changed = 0;
        }
    }
    out.value = value;
    m_cached = out;
    return out.changed;
}
