/*
 * Keeps the program's current window device in one static pointer, reached through a getter and a
 * setter.
 */
#include "services/window/FiWindowDevice.h"

FC_DEFINE_MODULE(GetWindowModule, "FWindow")

FC_DEFINE_ABSTRACT_CLASS(FiWindowDevice, FiObject, GetWindowModule)
{
}

namespace {

FiWindowDevice*& GlobalWindowDevice()
{
    // Null from the start, so asking early is harmless.
    static FiWindowDevice* device = nullptr;
    return device;
}

} // namespace

FiWindowDevice* GetWindowDevice()
{
    return GlobalWindowDevice();
}

void SetWindowDevice(FiWindowDevice* device)
{
    GlobalWindowDevice() = device;
}
