#include "services/storage/FiStorageDevice.h"

FC_DEFINE_MODULE(GetStorageModule, "FStorage")

FC_DEFINE_ABSTRACT_CLASS(FiStorageDevice, FiObject, GetStorageModule)
{
}
