/*
 * Defines the graphics module, makes devices by module name, and holds the application's device.
 * That pointer isn't owned: replacing it neither destroys the old device nor keeps the new one
 * alive.
 */
#include "graphics/interfaces/FiGraphicsDevice.h"

#include "services/device/TcDeviceHolder.h"

FC_DEFINE_MODULE(GetGraphicsModule, "FGraphics")

FC_DEFINE_ABSTRACT_CLASS(FiGraphicsDevice, FiObject, GetGraphicsModule) {}

FiGraphicsDevice* CreateGraphicsDevice(const char* moduleName)
{
    return CreateDevice<FiGraphicsDevice>(moduleName);
}

namespace {

FiGraphicsDevice* s_applicationDevice = nullptr;

} // namespace

FiGraphicsDevice* GetApplicationGraphicsDevice()
{
    return s_applicationDevice;
}

void SetApplicationGraphicsDevice(FiGraphicsDevice* device)
{
    s_applicationDevice = device;
}
