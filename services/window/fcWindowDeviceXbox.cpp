/*
 * Remembers what Open was asked for and passes full-screen requests and event pumping on to the
 * platform layer.
 */
#include "services/window/fcWindowDeviceXbox.h"

#include "platform/window/WindowEvents.h"

FC_DEFINE_MODULE(GetWindowDeviceXboxModule, "FWindowDeviceXbox")

FC_DEFINE_CLASS(fcWindowDeviceXbox, FiWindowDevice, GetWindowDeviceXboxModule)
{
}

bool fcWindowDeviceXbox::Open(void*, const char*, u32, u32, bool windowedFlag, u32, u32)
{
    windowed = windowedFlag;
    platform::RequestFullScreen(!windowedFlag);
    open = true;
    // No step here reports failure.
    return true;
}

bool fcWindowDeviceXbox::PumpMessages()
{
    return platform::PumpWindowEvents();
}
