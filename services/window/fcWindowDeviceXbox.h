#pragma once

#include "services/window/FiWindowDevice.h"

// "FWindowDeviceXbox": the module of the console's window device.
FcModule* GetWindowDeviceXboxModule();

// The console has no window system: the device only records whether it is
// open, has no native handle and is never windowed (the display is always
// full screen). Its pump keeps the program running until the platform's
// window (the graphics layer's, on this host) is closed.
class fcWindowDeviceXbox : public FiWindowDevice {
    FC_DECLARE_CLASS(fcWindowDeviceXbox);

public:
    fcWindowDeviceXbox() = default;
    fcWindowDeviceXbox(const fcWindowDeviceXbox&) = default;

    // Only the windowed flag is used: on this host it asks the platform's
    // window for full screen when clear.
    bool Open(void*, const char*, u32, u32, bool windowedFlag, u32, u32) override;
    bool IsOpen() override { return open; }
    void Close() override { open = false; }
    bool PumpMessages() override;
    void* GetNativeHandle() override { return nullptr; }
    bool IsWindowed() override { return false; }

    bool open = false;
    // What Open was asked for (the console is always full screen: IsWindowed
    // answers false whatever was asked).
    bool windowed = true;
};
