/*
 * Defines the "FNetwork" module and registers the abstract client device there.
 */
#include "services/network/FiNetworkDeviceClient.h"

FC_DEFINE_MODULE(GetNetworkModule, "FNetwork")

FC_DEFINE_ABSTRACT_CLASS(FiNetworkDeviceClient, FiObject, GetNetworkModule)
{
}
