#pragma once

#include "core/string/FcString.h"

#include <string>

class FiFileVolume;

// A host folder put in front of the file-volume list for the object's
// lifetime, so that object files and the files they include are found by
// their content names (the content tree for a tool or a test). The folder
// is reached as the hard-disk cache drive, whose unreadable files are errors
// of the file rather than the console's fatal disc screen; the cache
// drive's setting is put back as it was when the folder is taken down.
class FcHostFolderMount {
public:
    FcHostFolderMount() = default;
    ~FcHostFolderMount() { Unmount(); }
    FcHostFolderMount(const FcHostFolderMount&) = delete;
    FcHostFolderMount& operator=(const FcHostFolderMount&) = delete;

    // False with error (naming the folder) when the folder is not there or
    // no disk volume can be made.
    bool Mount(const std::string& folder, FcString& error);
    // Mounts the content tree a tool reads (platform::HostPaths::
    // ToolContentFolder(): the content-dir setting, else the content beside
    // the program); false with error as Mount.
    bool MountToolContent(FcString& error);
    void Unmount();
    bool IsMounted() const { return m_volume != nullptr; }
    // The folder's volume while mounted (to make it writable, say), else null.
    FiFileVolume* GetVolume() const { return m_volume; }
    // The host folder while mounted, else empty.
    const std::string& GetFolder() const { return m_folder; }

private:
    FiFileVolume* m_volume = nullptr;
    std::string m_folder;
    bool m_settingTaken = false;  // the cache drive's setting is ours until Unmount
    bool m_hadSetting = false;
    std::string m_previousSetting;
};
