#pragma once

#include "core/files/FiFileVolume.h"

#include <string>

// "FDiskDeviceXbox": the module of the console's disk volume.
FcModule* GetDiskDeviceModule();

// The console's disk file volume: a drive root ("d:/" the game disc, "u:/"
// the user partition, "z:/" the hard-disk cache) plus a base path. The drives
// are host folders (platform/files). Names never leave their root: a name or
// path that is absolute, carries a drive letter or climbs with ".." is
// refused before anything is opened. Below the root, names reach the host in
// lower case, as content file names are (and as the console's disks, which
// ignore case, would find them).
class fcDiskFileVolumeXbox : public FiFileVolume {
    FC_DECLARE_CLASS(fcDiskFileVolumeXbox);

public:
    // Longest full path (root + base path + name) that reaches the device;
    // a longer one is refused rather than cut, which could name another file.
    static constexpr u32 kMaxPathLength = 511;

    fcDiskFileVolumeXbox();

    void Initialise(int location) override;
    void SetBasePath(const FcString& path) override { m_basePath = path; }
    const FcString& GetBasePath() const override { return m_basePath; }
    const FcString& GetRoot() const { return m_root; }
    void SetWritable(bool writable) override { m_writable = writable; }
    bool IsWritable() const override { return m_writable; }

    // A file on the disc that is there but cannot be opened means the disc
    // cannot be read: the fatal disc screen, which does not return.
    FiInputFile* OpenRead(const FcString& name) override;
    // Creates or truncates the file (and the folders above it), whatever the
    // writable flag says.
    FiOutputFile* OpenWrite(const FcString& name) override;
    bool IsFile(const FcString& name) override;
    bool IsDirectory(const FcString& name) override;
    bool GetFileSize(const FcString& name, u32& size) override;
    bool GetFileTime(const FcString& name, FsFileTime& time) override;
    // root + base path + name with every '/' turned into '\'.
    bool GetNativePath(const FcString& name, FcString& path) override;
    // The extension is matched regardless of case; the names are appended in
    // lower case, in the host's order.
    void ListFiles(const FcString& folder, const FcString& extension, FcArray<FcString>& names) override;
    void ListDirectories(const FcString& folder, FcArray<FcString>& names) override;

private:
    // The full console path (root + base path + name) and the host path of a
    // name; false when the name or the path would leave the root or is too
    // long.
    bool MapName(const FcString& name, FcString& fullPath, std::string& hostPath) const;
    bool IsDisc() const;

    FcString m_basePath;
    FcString m_root;
    bool m_writable = false;
};
