/*
 * Holds the program's shared device record and network identifier as function statics, each built
 * on its first call.
 */
#include "server/remote/qsNetworkDevices.h"

#include "services/network/FsGuid.h"

qsNetworkDevices& GetNetworkDevices()
{
    static qsNetworkDevices devices;
    return devices;
}

const FsGuid& GetNetworkIdentifier()
{
    static const FsGuid identifier{0x51D0A7E3, 0x6C2B, 0x4F1E, {0x9A, 0x47, 0x3D, 0x85, 0xC1, 0x0E, 0x72, 0xB6}};
    return identifier;
}
