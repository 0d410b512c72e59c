#pragma once

#include "platform/files/DiskCalls.h"
#include "platform/files/HostNameIndex.h"

#include <vector>

namespace platform {

// The console's file calls on the host: each drive is the host folder that
// HostPaths gives it, and each part of a path is found regardless of case
// (HostNameIndex). A name that would leave its drive's folder is a bad name.
// What a write creates (the file and missing folders above it) is named in
// lower case. Folders list by name regardless of case. The disc ("d:") has
// 2048-byte sectors, the other drives 512.
class HostDiskCalls final : public DiskCalls {
public:
    DiskFile* Open(const std::string& path, DiskOpenMode mode) override;
    bool Read(DiskFile* file, void* buffer, std::uint32_t count, std::uint32_t& done) override;
    bool Write(DiskFile* file, const void* data, std::uint32_t count, std::uint32_t& done) override;
    std::int64_t SetPointer(DiskFile* file, std::uint32_t offset) override;
    std::uint64_t GetSize(DiskFile* file) override;
    bool GetTime(DiskFile* file, HostFileTime& time) override;
    bool Commit(DiskFile* file) override;
    void Close(DiskFile* file) override;
    bool Find(const std::string& pattern, std::vector<DiskEntry>& entries) override;
    std::uint32_t GetLastError() const override { return m_lastError; }
    std::uint32_t GetSectorSize(const std::string& root) override;

    // The host path of a console path, each existing part in its case on
    // the disk; with forWriting, parts that do not exist follow in lower
    // case. False (with the error code) when the path is bad or, for
    // reading, a part is missing.
    bool Resolve(const std::string& path, bool forWriting, std::string& hostPath, std::uint32_t& error);

    const HostNameIndex& GetNameIndex() const { return m_names; }

private:
    // The host folder of the drive and the parts of the path below it.
    static bool Split(const std::string& path, std::string& driveFolder, std::vector<std::string>& parts,
                      std::uint32_t& error);
    bool Fail(std::uint32_t error);

    HostNameIndex m_names;
    std::uint32_t m_lastError = kDiskErrorNone;
};

} // namespace platform
