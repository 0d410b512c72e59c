/*
 * Turns console paths such as "d:\a\b" into host paths, and checks that names stay below their
 * root. ToHostPath takes the drive's folder from DriveFolder, has the rest of the path vetted by
 * IsContainedName, and joins the two. That check works on the text alone; StaysInside is a
 * separate one that looks at the links on the disk, and ToHostPath does not call it. The folders
 * come from PlatformSettings, with defaults built from the environment or from the program's own
 * location.
 */
#include "platform/files/HostPaths.h"

#include "platform/settings/PlatformSettings.h"

#include <cctype>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return (home && *home) ? home : ".";
}

std::string XdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* xdg = std::getenv(variable);
    // Only an absolute path counts, as the XDG base directory rules ask; an unset, empty or
    // relative value falls back to the home folder.
    if (xdg && *xdg == '/')
        return xdg;
    return HomeFolder() + "/" + fallbackUnderHome;
}

std::string TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp) ? tmp : "/tmp";
    // The user id in the name gives each user a separate folder under a shared place such as /tmp.
    return base + "/quintavale-" + std::to_string(static_cast<unsigned long>(getuid())) + "/t";
}

} // namespace

void HostPaths::RegisterSettings()
{
    PlatformSettings& s = PlatformSettings::Instance();
    s.Register("content-dir", "host folder of the content drive d:", "DIR");
    s.Register("save-dir", "host folder of the save drive u:", "DIR");
    s.Register("cache-dir", "host folder of the cache drive z:", "DIR");
    s.Register("temp-dir", "host folder of the scratch drive t:", "DIR");
    s.Register("save-free-blocks", "at most N blocks of 16 KB free on the save drive u: (the no-room paths)", "N",
               [](const std::string& value, std::string& why) {
                   // At most nine digits, so the value fits a 32-bit integer. A sign or a space is
                   // refused too, as only digits pass.
                   if (value.empty() || value.size() > 9 ||
                       value.find_first_not_of("0123456789") != std::string::npos) {
                       why = "a number of blocks 0 to 999999999 is wanted";
                       return false;
                   }
                   return true;
               });
}

std::string HostPaths::ProgramFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminating NUL and cuts a long path without saying so. A result that fills
    // the whole buffer may be such a cut path, so it counts as a failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) {
        return {};
    }
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.find_last_of('/');
    // "/opt/bin/tool" gives "/opt/bin". For "/tool" the slash itself is kept, giving "/" rather
    // than an empty string, which would mean failure.
    return slash == std::string::npos ? std::string() : program.substr(0, slash == 0 ? 1 : slash);
}

std::string HostPaths::ProgramContentFolder()
{
    const std::string folder = ProgramFolder();
    return folder.empty() ? std::string("content") : folder + "/../content";
}

std::string HostPaths::ToolContentFolder()
{
    return PlatformSettings::Instance().Get("content-dir", ProgramContentFolder());
}

std::string HostPaths::DriveFolder(char drive)
{
    const PlatformSettings& s = PlatformSettings::Instance();
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    switch (std::tolower(static_cast<unsigned char>(drive))) {
    case 'd':
        return s.Get("content-dir", "content");
    case 'u':
        return s.Get("save-dir", XdgFolder("XDG_DATA_HOME", ".local/share") + "/quintavale/u");
    case 'z':
        return s.Get("cache-dir", XdgFolder("XDG_CACHE_HOME", ".cache") + "/quintavale/z");
    case 't':
        return s.Get("temp-dir", TempFolder());
    default:
        return {};
    }
}

bool HostPaths::IsContainedName(std::string_view name, std::string* why)
{
    auto fail = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (name.empty())
        return fail("empty name");
    if (name.find('\0') != std::string_view::npos)
        return fail("name holds a NUL byte");
    if (name[0] == '/' || name[0] == '\\')
        return fail("absolute name");
    if (name.size() >= 2 && name[1] == ':')
        return fail("name carries a drive letter");
    size_t start = 0;
    // The bound includes name.size(), so a name that ends in a separator gets one last, empty
    // segment, which passes. Whole segments are compared: "a/../b" is refused, "a..b" is not.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view segment = name.substr(start, end - start);
        if (segment == "..")
            return fail("name leaves its folder (\"..\")");
        start = end + 1;
    }
    return true;
}

bool HostPaths::StaysInside(const std::string& folder, const std::string& hostPath)
{
    char* real = realpath(folder.c_str(), nullptr);
    if (real == nullptr) {
        // No folder: nothing below it to follow.
        return true;
    }
    const std::string root = real;
    std::free(real);
    auto inside = [&root](const std::string& path) {
        // The character after the root must be a slash, or "/data2" would count as inside "/data".
        // The root "/" already ends in its slash, so it is let through separately.
        return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                                (path[root.size()] == '/' || root == "/"));
    };
    if (hostPath.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    // Walks down from the folder one part at a time, so that a link in the middle of the path is
    // seen as well as one at its end. Empty parts from doubled slashes are skipped.
    std::string current = folder;
    size_t start = folder.size();
    while (start < hostPath.size()) {
        size_t end = hostPath.find('/', start);
        if (end == std::string::npos) {
            end = hostPath.size();
        }
        if (end > start) {
            current.append("/").append(hostPath, start, end - start);
            struct stat status;
            // lstat looks at the link itself, where stat would already have followed it. Once a
            // part is missing, nothing below it can exist either, so the walk ends.
            if (lstat(current.c_str(), &status) != 0) {
                return true;
            }
            if (S_ISLNK(status.st_mode)) {
                char* target = realpath(current.c_str(), nullptr);
                // realpath gives null for a link that leads nowhere, and such a link counts as
                // leaving the folder.
                const bool stays = target != nullptr && inside(target);
                std::free(target);
                if (!stays) {
                    return false;
                }
            }
        }
        start = end + 1;
    }
    return true;
}

bool HostPaths::ToHostPath(std::string_view consolePath, std::string& hostPath, std::string* error)
{
    if (consolePath.size() < 2 || consolePath[1] != ':') {
        if (error)
            *error = "no drive letter in \"" + std::string(consolePath) + "\"";
        return false;
    }
    std::string folder = DriveFolder(consolePath[0]);
    if (folder.empty()) {
        if (error)
            *error = "unknown drive in \"" + std::string(consolePath) + "\"";
        return false;
    }
    std::string_view rest = consolePath.substr(2);
    // The slashes after the colon go first, since IsContainedName would refuse them as an absolute
    // name. "d:" and "d:\" both end up as the drive's folder itself.
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    std::string result = folder;
    if (!rest.empty()) {
        std::string why;
        if (!IsContainedName(rest, &why)) {
            if (error)
                *error = why + ": \"" + std::string(consolePath) + "\"";
            return false;
        }
        result += '/';
        for (char c : rest)
            result += (c == '\\') ? '/' : c;
    }
    // hostPath is written only here, so a failed call leaves the caller's string unchanged.
    hostPath = std::move(result);
    return true;
}

} // namespace platform
