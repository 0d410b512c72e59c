#include "graphics/interfaces/FiGraphicsDevice.h"

#include "services/device/TcDeviceHolder.h"

FC_DEFINE_MODULE(GetGraphicsModule, "FGraphics")

FC_DEFINE_ABSTRACT_CLASS(FiGraphicsDevice, FiObject, GetGraphicsModule) {}

FiGraphicsDevice* CreateGraphicsDevice(const char* moduleName)
{
    return CreateDevice<FiGraphicsDevice>(moduleName);
}
