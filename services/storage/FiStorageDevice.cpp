/*
 * Keeps one process-wide storage device pointer, shared by the getter and setter; replacing or
 * clearing it deletes nothing here.
 */
#include "services/storage/FiStorageDevice.h"

FC_DEFINE_MODULE(GetStorageModule, "FStorage")

FC_DEFINE_ABSTRACT_CLASS(FiStorageDevice, FiObject, GetStorageModule)
{
}

namespace {
FiStorageDevice* s_applicationDevice = nullptr;
}

FiStorageDevice* GetApplicationStorageDevice()
{
    return s_applicationDevice;
}

void SetApplicationStorageDevice(FiStorageDevice* device)
{
    s_applicationDevice = device;
}
