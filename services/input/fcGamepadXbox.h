#pragma once

#include "platform/input/PadCalls.h"
#include "services/input/FiInputController.h"
#include "services/input/FsInputPortRecord.h"

// The controller of a pad on one of the console's four ports: twenty
// controls (four stick axes, eight digital buttons, eight analog buttons;
// see kControlNames) read from the port record that each poll fills.
class fcGamepadXbox : public FiInputController {
public:
    static constexpr u32 kControlCount = 20;
    // Control names by id: ids 0 to 3 the axes, 4 to 11 the digital
    // buttons, 12 to 19 the analog buttons.
    static const char* const kControlNames[kControlCount];
    // The same controls under the names of the other maker's pad on its
    // adapter: face buttons "cross", "circle", "square", "triangle",
    // shoulders "l1" and "r1", triggers "l2" and "r2", "select", "l3", "r3".
    static const char* const kAdapterControlNames[kControlCount];
    static constexpr float kDefaultDeadZone = 0.24f;
    static const FsGuid kProductGuid;
    // The product identifier of the other maker's pad on its adapter.
    static const FsGuid kAdapterProductGuid;
    static const FsGuid kInstanceGuids[platform::kPadPorts];

    // name: "XBox Gamepad" and the port number. adapter: the other maker's
    // pad (its product identifier and control names).
    fcGamepadXbox(FsInputPortRecord* record, u32 type, const FcString& name, u32 port, const FsGuid& instance,
                  bool adapter = false);
    // Closes its pad when one is open on its record.
    ~fcGamepadXbox() override;

    u32 GetType() const override { return m_type; }
    const FcString& GetName() const override { return m_name; }
    const FsGuid& GetProductGuid() const override { return m_adapter ? kAdapterProductGuid : kProductGuid; }
    const FsGuid& GetInstanceGuid() const override { return m_instance; }
    u32 GetPort() const override { return m_port; }
    bool IsConnected() const override { return true; }
    // Each clamped to 0..1 and scaled to 65535: b drives the left motor, a
    // the right one; sent with the next poll.
    void SetRumble(float a, float b) override;
    void SetDeadZone(float deadZone) override { m_deadZone = deadZone; }

    // Reads the pad into the record: raw values, normalised sticks, newly
    // pressed buttons, then sends the rumble unless a request is pending.
    // Nothing happens while the record holds no open pad.
    virtual void Poll();

    // Points the controller at another record (a removed pad's controller
    // reads an idle one from then on).
    void SetRecord(FsInputPortRecord* record) { m_record = record; }
    const FsInputPortRecord& GetRecord() const { return *m_record; }
    u16 GetLeftMotor() const { return m_leftMotor; }
    u16 GetRightMotor() const { return m_rightMotor; }
    float GetDeadZone() const { return m_deadZone; }

    // A raw stick value to -1..1 with the dead zone taken out.
    static float NormaliseStick(s16 raw, float deadZone);
    // Stretches a stick's circle onto the unit square: a full push in any
    // direction reaches the square's edge.
    static void SquareStick(float& x, float& y);

private:
    u32 m_type;
    FcString m_name;
    FsGuid m_instance;
    u32 m_port;
    bool m_adapter;
    FsInputPortRecord* m_record;
    platform::PadState m_state;
    u16 m_leftMotor = 0;
    u16 m_rightMotor = 0;
    float m_deadZone = kDefaultDeadZone;
};
