#pragma once

#include "core/object/ClassRegistration.h"
#include "services/device/TcDeviceHolder.h"

// "FWindow": the module of the window interface.
FcModule* GetWindowModule();

// The engine's window service: opens the application's window, pumps its
// messages once a frame and hands its native handle and mode to the
// graphics, input and sound devices. Made by module name
// (CreateWindowDevice) and released with DestroyDevice; the program keeps it
// in the global window device.
class FiWindowDevice : public FiObject {
    FC_DECLARE_ABSTRACT_CLASS(FiWindowDevice);

public:
    virtual bool Open(void* application, const char* title, u32 width, u32 height, bool windowed, u32 value1,
                      u32 value2) = 0;
    virtual bool IsOpen() = 0;
    virtual void Close() = 0;
    // False when the program is to end.
    virtual bool PumpMessages() = 0;
    virtual void* GetNativeHandle() = 0;
    virtual bool IsWindowed() = 0;

protected:
    FiWindowDevice() = default;
    FiWindowDevice(const FiWindowDevice&) = delete;
};

// The window device of the named module ("FWindowDeviceXbox"), or null;
// released with DestroyDevice and the same name.
inline FiWindowDevice* CreateWindowDevice(const char* moduleName)
{
    return CreateDevice<FiWindowDevice>(moduleName);
}

// The global window device: null while the program has none.
FiWindowDevice* GetWindowDevice();
// Installs it (null removes it); the caller keeps ownership.
void SetWindowDevice(FiWindowDevice* device);
