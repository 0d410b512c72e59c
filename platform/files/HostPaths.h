#pragma once

#include <string>
#include <string_view>

namespace platform {

// Maps the console's drive letters to host folders and keeps names inside them.
//   d:  content (the disc)          setting "content-dir", default ./content
//   u:  user saves                  setting "save-dir",    default ~/.local/share/quintavale/u
//   z:  hard-disk cache             setting "cache-dir",   default ~/.cache/quintavale/z
//   t:  scratch                     setting "temp-dir",    default $TMPDIR/quintavale-<uid>/t
// Settings come from platform::PlatformSettings (option, QV_* variable, default).
class HostPaths {
public:
    // Host folder of a drive letter (either case); empty for an unknown drive.
    static std::string DriveFolder(char drive);

    // True when a name relative to a root cannot leave it: not empty, not
    // absolute, no drive letter, no ".." segment, no NUL byte. Both '/' and
    // '\' separate folders. On false, why says what is wrong.
    static bool IsContainedName(std::string_view name, std::string* why = nullptr);

    // True when the host path, below the folder, stays inside the folder
    // once its links are followed: no folder or file on the way is a link
    // that leads elsewhere (or nowhere). Parts that do not exist yet are no
    // links. A folder that is itself a link is the folder where it leads.
    static bool StaysInside(const std::string& folder, const std::string& hostPath);

    // "d:\xbox\a.fab" or "d:/xbox/a.fab" -> <content folder>/xbox/a.fab.
    // False (with error) for an unknown drive or a name that would leave the root.
    static bool ToHostPath(std::string_view consolePath, std::string& hostPath, std::string* error = nullptr);

    // The host folder that holds the running program's file, links
    // resolved (so a program run through PATH or a link finds what lies
    // beside it); empty when the system does not say.
    static std::string ProgramFolder();
    // The content tree that tools read by default: "content" beside the
    // program's folder, or in the working folder when the program's own
    // folder cannot be had.
    static std::string ProgramContentFolder();
    // The content tree a tool reads: the "content-dir" setting, else
    // ProgramContentFolder().
    static std::string ToolContentFolder();

    // Registers the drive settings with PlatformSettings so programs accept them.
    static void RegisterSettings();
};

} // namespace platform
