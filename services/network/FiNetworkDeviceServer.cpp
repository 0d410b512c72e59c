/*
 * Registers the abstract host device with the module of GetNetworkModule.
 */
#include "services/network/FiNetworkDeviceServer.h"

FC_DEFINE_ABSTRACT_CLASS(FiNetworkDeviceServer, FiObject, GetNetworkModule)
{
}
