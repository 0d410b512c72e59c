#include "services/input/FiInputDevice.h"

FC_DEFINE_MODULE(GetInputModule, "FInput")

FC_DEFINE_ABSTRACT_CLASS(FiInputDevice, FiObject, GetInputModule)
{
}
