// Names from data and from remote hosts become host paths: whatever the bytes,
// an accepted path stays inside its drive's folder.
#include "platform/files/HostPaths.h"
#include "platform/settings/PlatformSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    for (const char* name : {"content-dir", "save-dir", "cache-dir", "temp-dir"})
        settings.Set(name, "/drive");
    std::string path(reinterpret_cast<const char*>(data), size);
    std::string host;
    if (!platform::HostPaths::ToHostPath(path, host))
        return 0;
    if (host != "/drive" && host.rfind("/drive/", 0) != 0)
        std::abort();
    std::string rest = host.substr(6);
    for (size_t pos = 0; (pos = rest.find("/..", pos)) != std::string::npos; ++pos)
        if (pos + 3 == rest.size() || rest[pos + 3] == '/')
            std::abort();
    return 0;
}
