#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace platform {

// A file written whole or not at all. The bytes go to a temporary file
// beside the final one (same folder, so on the same file system); Commit
// flushes it to the disk, renames it over the final name and flushes the
// folder. A program killed at any moment leaves the old file or the new one,
// never part of either; what a kill leaves behind is a temporary file, which
// the next write of that name removes. Left without Commit (a failed write),
// the temporary file is removed and the old file stays.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile() { Abandon(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Opens the temporary file for path (the folders above must exist);
    // false with GetError set when it cannot be made, or path is a folder
    // (EISDIR). A device or pipe at path is opened as it stands.
    bool Open(const std::string& path, mode_t permissions = 0644);
    bool IsOpen() const { return m_fd >= 0; }
    // The temporary file's descriptor, for writes and seeks; -1 when closed.
    int GetDescriptor() const { return m_fd; }
    // Every byte, or false (a full disk, say; the file is then not committed).
    bool Write(const void* data, std::size_t size);
    // Text as std::printf formats it, written at once.
    bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Puts the written file in place; false (and the old file kept) when
    // any step fails or a write failed before.
    bool Commit();
    // Removes the temporary file; the old file stays.
    void Abandon();
    // A write failed outside Write (through the descriptor): Commit refuses.
    void NoteFailure(int error);
    // The errno of the first failure, 0 when none.
    int GetError() const { return m_error; }

    // The temporary name beside path that a write of path uses.
    static std::string TemporaryName(const std::string& path);

private:
    int m_fd = -1;
    int m_error = 0;
    bool m_inPlace = false; // a device or pipe, written as it stands
    std::string m_path;
    std::string m_temporary;
};

// Writes size bytes as the whole of the file at path through a
// ReplacingFile; false with errno's reason in error (may be null).
bool ReplaceFileContents(const std::string& path, const void* data, std::size_t size, int* error = nullptr,
                         mode_t permissions = 0644);

} // namespace platform
