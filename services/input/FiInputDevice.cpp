/*
 * Registers the abstract input device class with its module and keeps the installed device's
 * pointer without owning it.
 */
#include "services/input/FiInputDevice.h"

FC_DEFINE_MODULE(GetInputModule, "FInput")

FC_DEFINE_ABSTRACT_CLASS(FiInputDevice, FiObject, GetInputModule)
{
}

namespace {

FiInputDevice* g_inputDevice = nullptr;

} // namespace

FiInputDevice* GetInputDevice()
{
    return g_inputDevice;
}

void SetInputDevice(FiInputDevice* device)
{
    g_inputDevice = device;
}
