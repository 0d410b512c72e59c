#pragma once

#include "services/input/FiInputDevice.h"
#include "services/input/FsInputPortRecord.h"

class fcGamepadXbox;

// "FInputDeviceXbox": the module of the console's input device.
FcModule* GetInputDeviceModule();

// The console's input device: watches the four controller ports through
// the platform's controller library (platform/input), makes a controller
// (fcGamepadXbox) for each pad plugged in and polls them once a frame.
//
// A pad pulled out takes its controller out of the array; the controller
// itself is kept, reading an idle pad (buttons up, sticks at 0, nothing
// sent to any pad), until Shutdown destroys it with the others, so that
// whoever still holds it can call it safely. A pad plugged in again gets a
// new controller.
class fcInputDeviceXbox : public FiInputDevice {
    FC_DECLARE_CLASS(fcInputDeviceXbox);

public:
    fcInputDeviceXbox() = default;
    // Shuts down when that was not done.
    ~fcInputDeviceXbox() override;

    bool Init(void* window) override;
    bool Shutdown() override;
    FcArray<FiInputController*>& GetControllers() override { return m_controllers; }
    void Update() override;

    bool IsInitialised() const { return m_initialised; }
    const FsInputPortRecord& GetPortRecord(u32 port) const { return m_ports[port]; }
    // Controllers of pads pulled out, kept until Shutdown.
    u32 GetRetiredCount() const { return m_retired.count; }

private:
    // Takes the port's controller out of the array and keeps it, idle.
    void Retire(u32 port);

    FsInputPortRecord m_ports[platform::kPadPorts];
    FcArray<FiInputController*> m_controllers;
    bool m_initialised = false;
    FcArray<FiInputController*> m_retired;
    // What retired controllers read: never written.
    FsInputPortRecord m_idle;
};
