#pragma once

#include "services/input/FiInputControl.h"

class fcGamepadXbox;

// One control of a pad: a stick axis, a digital button or an analog button
// (a face button, black, white or a trigger). Analog buttons and axes press
// and release at different values, so a value that hovers near one of them
// reports one press and one release, not a stream of them.
class fcGamepadControlXbox : public FiInputControl {
public:
    // Kinds.
    static constexpr u32 kAnalogButton = 1;
    static constexpr u32 kDigitalButton = 2;
    static constexpr u32 kAxis = 3;

    // Thresholds: an analog button presses above kAnalogPress and releases
    // below kAnalogRelease; an axis presses beyond ±kAxisPress and releases
    // inside ±kAxisRelease.
    static constexpr float kAnalogPress = 0.14f;
    static constexpr float kAnalogRelease = 0.12f;
    static constexpr float kAxisPress = 0.28f;
    static constexpr float kAxisRelease = 0.18f;

    // index: the axis 0 to 3, or the button 0 to 7 of its kind.
    fcGamepadControlXbox(u32 id, u32 index, u32 kind, fcGamepadXbox* controller);

    u8 ReadValue(FsInputControlState& out, u32 stamp) override;

    u32 GetId() const { return m_id; }
    u32 GetKind() const { return m_kind; }
    bool IsLatched() const { return m_latched; }

private:
    u32 m_id;
    u32 m_index;
    u32 m_kind;
    fcGamepadXbox* m_controller;
    bool m_latched = false;
    FsInputControlState m_cached;
    // No stamp yet: the first read always evaluates.
    u32 m_stamp = 0xFFFFFFFFu;
};
