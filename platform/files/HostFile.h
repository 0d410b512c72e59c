#pragma once

#include "platform/files/ReplacingFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Calendar time of a file's last write, in UTC.
struct HostFileTime {
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};

// A file of the host opened by its host path: the backend of the engine's
// disk volume streams. Closed when destroyed.
class HostFile {
public:
    enum class Mode { Read, Write };

    HostFile() = default;
    ~HostFile();
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    // Write creates the folders above the file and writes a new file in
    // the old one's stead (a ReplacingFile): it takes the old one's place
    // only at Commit, whole.
    bool Open(const std::string& hostPath, Mode mode);
    // Puts a file written since Open in place (it is closed then); false,
    // with the old file kept, when that or any write failed.
    bool Commit();
    // Closes the file; a written file not committed is dropped.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Exactly size bytes, or false (short reads at the end fail).
    bool Read(void* buffer, std::uint64_t size);
    // Up to size bytes: fewer only at the end of the file, which is no
    // failure. done is what arrived, also on failure.
    bool ReadSome(void* buffer, std::uint64_t size, std::uint64_t& done);
    bool Write(const void* data, std::uint64_t size);
    // done is what was stored, also on failure (a full disk stores part).
    bool Write(const void* data, std::uint64_t size, std::uint64_t& done);
    bool Seek(std::uint64_t position);
    std::uint64_t Tell() const { return m_position; }
    std::uint64_t Size() const;
    bool Time(HostFileTime& time) const;
    // The errno of the last failed call of this file (0 when none failed);
    // opening a folder for reading fails with EISDIR.
    int GetError() const { return m_error; }

    // Queries by path.
    static bool IsFile(const std::string& hostPath);
    static bool IsDirectory(const std::string& hostPath);
    static bool FileSize(const std::string& hostPath, std::uint64_t& size);
    static bool FileTime(const std::string& hostPath, HostFileTime& time);
    // Names (not paths) of the plain files / sub-folders of a folder, sorted.
    static bool ListFiles(const std::string& hostFolder, std::vector<std::string>& names);
    static bool ListDirectories(const std::string& hostFolder, std::vector<std::string>& names);
    static bool MakeDirectories(const std::string& hostFolder);
    static bool Remove(const std::string& hostPath);
    // Sets the file's last-write (and access) time.
    static bool SetTime(const std::string& hostPath, const HostFileTime& time);

private:
    int m_fd = -1;
    std::uint64_t m_position = 0;
    int m_error = 0;
    ReplacingFile m_written; // open while writing; m_fd is its descriptor
};

} // namespace platform
