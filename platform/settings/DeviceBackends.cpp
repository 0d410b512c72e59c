/*
 * Keeps the process's single table of device backends, built on first use, and words the error for
 * a missing one.
 */
#include "platform/settings/DeviceBackends.h"

namespace platform {

DeviceBackends& DeviceBackends::Instance()
{
    static DeviceBackends backends;
    return backends;
}

std::string MissingDeviceBackendError(const std::string& setting, const std::string& backend)
{
    return "the " + setting + " backend \"" + backend + "\" is not part of this program (it links no window, "
           "OpenGL, sound or pad libraries)";
}

} // namespace platform
