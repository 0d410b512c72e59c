#pragma once

#include "platform/files/HostFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The console's file calls, as the engine's disk volume uses them: files and
// folders named by console paths (a drive letter, then '\' between folders:
// "d:\xbox\tracks\oval.fab"), opened in one of two modes, read and written in
// the sizes the caller chooses, and directory entries found by pattern.
//
// The drives are host folders (HostPaths). The console's disks ignore case,
// so a name finds its file whatever the case of either; files and folders
// that a write creates are named in lower case.
//
// The program uses the host backend; a test puts another in its place
// (CountingDiskCalls counts and sizes every call and can make them fail).

// Error codes of the last failure, the console's own numbers.
constexpr std::uint32_t kDiskErrorNone = 0;
constexpr std::uint32_t kDiskErrorFileNotFound = 2;
constexpr std::uint32_t kDiskErrorPathNotFound = 3;
constexpr std::uint32_t kDiskErrorAccessDenied = 5;
constexpr std::uint32_t kDiskErrorWriteFault = 29;
constexpr std::uint32_t kDiskErrorReadFault = 30;
constexpr std::uint32_t kDiskErrorGeneralFailure = 31;
constexpr std::uint32_t kDiskErrorDiskFull = 112;
constexpr std::uint32_t kDiskErrorBadName = 123;

// Attribute bits of a directory entry.
constexpr std::uint32_t kDiskAttributeDirectory = 0x10;
constexpr std::uint32_t kDiskAttributeNormal = 0x80;

// The sector size of the game disc; the other drives have 512-byte sectors.
constexpr std::uint32_t kDiscSectorSize = 2048;

enum class DiskOpenMode {
    Read,  // an existing file, shared with other readers, read in sequence
    Write, // created, or truncated when it exists; not shared
};

struct DiskEntry {
    std::string name;
    std::uint32_t attributes = 0;
};

// An open file of a backend; only that backend looks inside.
class DiskFile {
public:
    virtual ~DiskFile();
};

class DiskCalls {
public:
    virtual ~DiskCalls();

    // The open file, or null with GetLastError saying why.
    virtual DiskFile* Open(const std::string& path, DiskOpenMode mode) = 0;
    // Up to count bytes at the file pointer; fewer only at the end of the
    // file, which is no failure. done is what arrived, also on failure.
    virtual bool Read(DiskFile* file, void* buffer, std::uint32_t count, std::uint32_t& done) = 0;
    // count bytes at the file pointer; done is what was stored.
    virtual bool Write(DiskFile* file, const void* data, std::uint32_t count, std::uint32_t& done) = 0;
    // Moves the file pointer; the new offset, or -1.
    virtual std::int64_t SetPointer(DiskFile* file, std::uint32_t offset) = 0;
    virtual std::uint64_t GetSize(DiskFile* file) = 0;
    // The last-write time; false when there is none.
    virtual bool GetTime(DiskFile* file, HostFileTime& time) = 0;
    // A file opened for writing takes the old file's place, whole, only
    // here: false (the old file kept) when it cannot, or a write failed.
    // The file stays open until Close, which drops a file never committed.
    virtual bool Commit(DiskFile* file) = 0;
    virtual void Close(DiskFile* file) = 0;
    // The entries that a pattern matches: when its last part is "*", every
    // entry of the folder ("." and ".." first, then in the backend's order);
    // otherwise the
    // one entry of that name. False (GetLastError says why) when none does.
    virtual bool Find(const std::string& pattern, std::vector<DiskEntry>& entries) = 0;
    virtual std::uint32_t GetLastError() const = 0;
    // The sector size of the drive of a root such as "d:\"; 0 for no drive.
    virtual std::uint32_t GetSectorSize(const std::string& root) = 0;
};

// The calls in force: the host backend unless a test set another.
DiskCalls& GetDiskCalls();
// Sets the calls in force (the caller keeps ownership); null brings back the
// host backend. Files keep the calls they were opened with.
void SetDiskCalls(DiskCalls* calls);

} // namespace platform
