#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "services/device/TcDeviceHolder.h"

class FiInputController;

// "FInput": the module of the input device interface.
FcModule* GetInputModule();

// Game controllers: a controller object for each pad plugged in, polled
// once a frame, each offering named controls (FiInputController).
// Implementations are made by module name (CreateInputDevice) and released
// with DestroyDevice after Shutdown.
class FiInputDevice : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiInputDevice);

public:
    // Starts watching the pads; the window handle is not needed here.
    virtual bool Init(void* window) = 0;
    // Destroys the controllers; false when the device was not initialised.
    virtual bool Shutdown() = 0;
    // The controllers of the pads plugged in now.
    virtual FcArray<FiInputController*>& GetControllers() = 0;
    // Once a frame: pads pulled out and plugged in, then every controller polled.
    virtual void Update() = 0;

protected:
    FiInputDevice() = default;
    FiInputDevice(const FiInputDevice&) = delete;
};

// The input device of the named module ("FInputDeviceXbox"), or null;
// released with DestroyDevice and the same name.
inline FiInputDevice* CreateInputDevice(const char* moduleName)
{
    return CreateDevice<FiInputDevice>(moduleName);
}

// The program's input device, which its owner (the application) installs
// once made and removes before releasing it; null while there is none.
FiInputDevice* GetInputDevice();
void SetInputDevice(FiInputDevice* device);
