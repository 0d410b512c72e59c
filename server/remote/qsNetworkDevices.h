#pragma once

#include "core/CoreTypes.h"

class FiNetworkDeviceClient;
class FiNetworkDeviceServer;
struct FsGuid;

// The program's network devices, each with the module name that made it: the
// client device of a joining console (made by its remote server connection)
// and the host device of a hosting console (made by its remote client
// manager). Their makers own them; others reach them here, as the race
// server does to keep the links alive during a track load.
struct qsNetworkDevices {
    FiNetworkDeviceClient* client = nullptr;
    const char* client_module = nullptr;
    FiNetworkDeviceServer* host = nullptr;
    const char* host_module = nullptr;
};

// The one record of the program.
qsNetworkDevices& GetNetworkDevices();

// The module whose devices the remote connections make.
constexpr const char* kNetworkDeviceModule = "FNetworkDeviceXbox";

// The identity that both sides give their network devices.
const FsGuid& GetNetworkIdentifier();
