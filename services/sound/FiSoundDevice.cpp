/*
 * Keeps the global device pointer in a function-local static, null until SetSoundDevice fills it;
 * nothing here creates or destroys the device.
 */
#include "services/sound/FiSoundDevice.h"

FC_DEFINE_MODULE(GetSoundModule, "FSound")

FC_DEFINE_ABSTRACT_CLASS(FiSoundDevice, FiObject, GetSoundModule)
{
}

namespace {

FiSoundDevice*& GlobalSoundDevice()
{
    static FiSoundDevice* device = nullptr;
    return device;
}

} // namespace

FiSoundDevice* GetSoundDevice()
{
    return GlobalSoundDevice();
}

void SetSoundDevice(FiSoundDevice* device)
{
    GlobalSoundDevice() = device;
}
