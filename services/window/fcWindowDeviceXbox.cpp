#include "services/window/fcWindowDeviceXbox.h"

#include "platform/window/WindowEvents.h"

FC_DEFINE_MODULE(GetWindowDeviceXboxModule, "FWindowDeviceXbox")

FC_DEFINE_CLASS(fcWindowDeviceXbox, FiWindowDevice, GetWindowDeviceXboxModule)
{
}

bool fcWindowDeviceXbox::PumpMessages()
{
    return platform::PumpWindowEvents();
}
