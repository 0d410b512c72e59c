#pragma once

#include "core/files/FiFileVolume.h"
#include "platform/files/DiskCalls.h"

#include <string>

// "FDiskDeviceXbox": the module of the console's disk volume.
FcModule* GetDiskDeviceModule();

// The console's disk file volume: a drive root ("d:/" the game disc, "u:/"
// the user partition, "z:/" the hard-disk cache) plus a base path. Every name
// becomes the full path root + base path + name, which reaches the console's
// file calls (platform/files) with '\' between folders. The drives ignore
// case: a name finds its file whatever the case of either.
//
// Names never leave their root: a name that is absolute, carries a drive
// letter or climbs with "..", or a full path longer than 511 characters, is
// refused before anything is opened (a path cut short could name another
// file).
class fcDiskFileVolumeXbox : public FiFileVolume {
    FC_DECLARE_CLASS(fcDiskFileVolumeXbox);

public:
    // Longest full path that reaches the device.
    static constexpr u32 kMaxPathLength = 511;

    fcDiskFileVolumeXbox();

    // 8 the user partition, 9 the cache; any other location keeps the root.
    // The base path becomes empty.
    void Initialise(int location) override;
    void SetBasePath(const FcString& path) override { m_basePath = path; }
    const FcString& GetBasePath() const override { return m_basePath; }
    const FcString& GetRoot() const { return m_root; }
    void SetWritable(bool writable) override { m_writable = writable; }
    bool IsWritable() const override { return m_writable; }

    // A file on the game disc (the drive of 2048-byte sectors) that is there
    // but cannot be opened means the disc cannot be read: the fatal disc
    // screen, which does not return. A missing file or folder, or a bad
    // name, is only null, on every drive.
    FiInputFile* OpenRead(const FcString& name) override;
    // Creates or truncates the file (and the folders above it), whatever the
    // writable flag says.
    FiOutputFile* OpenWrite(const FcString& name) override;
    bool IsFile(const FcString& name) override;
    bool IsDirectory(const FcString& name) override;
    bool GetFileSize(const FcString& name, u32& size) override;
    bool GetFileTime(const FcString& name, FsFileTime& time) override;
    // root + base path + name with every '/' turned into '\', for a file
    // that opens.
    bool GetNativePath(const FcString& name, FcString& path) override;
    // The folder is relative and ends with '/' (or is empty). The extension
    // is matched regardless of case; names are appended in lower case, in
    // the device's order, after what the array holds.
    void ListFiles(const FcString& folder, const FcString& extension, FcArray<FcString>& names) override;
    void ListDirectories(const FcString& folder, FcArray<FcString>& names) override;

private:
    // The full path (root + base path + name) with '/', and the device's
    // path with '\'; false when the name would leave the root or the path
    // is too long.
    bool MapName(const FcString& name, FcString& fullPath, std::string& nativePath) const;
    // Opens the device's path; on the disc, a read open that fails for
    // another reason than a missing file or folder or a bad name is the
    // fatal disc screen.
    platform::DiskFile* OpenNative(platform::DiskCalls& calls, const std::string& nativePath,
                                   platform::DiskOpenMode mode) const;
    // MapName, then OpenNative; null when either fails.
    platform::DiskFile* OpenName(const FcString& name, platform::DiskOpenMode mode, FcString& fullPath,
                                 std::string& nativePath) const;
    bool IsDisc(platform::DiskCalls& calls, const std::string& nativePath) const;
    // The entries of the folder's "*" pattern.
    bool FindEntries(const FcString& folder, std::vector<platform::DiskEntry>& entries) const;
    // The first entry of the name's own pattern.
    bool FindEntry(const FcString& name, platform::DiskEntry& entry) const;

    FcString m_basePath;
    FcString m_root;
    bool m_writable = false;
};
