/*
 * Replaces a file's contents by writing a temporary file beside it and renaming that over the old
 * one. Open makes the temporary file, Write and Print fill it, and Commit or Abandon ends the work
 * and closes the descriptor. The first error sticks in m_error until the next Open, and any error
 * makes Commit fail. A non-empty m_temporary means there is a temporary file still to be removed.
 */
#include "platform/files/ReplacingFile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/x/a" gives "/x", while "/a" gives "/", as cutting at index 0 would leave an empty name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

std::string ReplacingFile::TemporaryName(const std::string& path)
{
    // One name per file, so that a write after a kill replaces the leftover.
    return path + ".partial";
}

bool ReplacingFile::Open(const std::string& path, mode_t permissions)
{
    Abandon();
    m_error = 0;
    m_path = path;
    m_inPlace = false;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) {
            m_error = EISDIR;
            return false;
        }
        // A device or a pipe has no contents to keep whole and cannot be
        // renamed over: it is written as it stands.
        m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        m_inPlace = m_fd >= 0;
        if (m_fd < 0) {
            m_error = errno;
        }
        return m_fd >= 0;
    }
    m_temporary = TemporaryName(path);
    ::unlink(m_temporary.c_str());
    // O_EXCL makes the open fail if something has taken the name since the unlink, so the bytes go
    // only to a file made here, never through a link.
    m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (m_fd < 0) {
        m_error = errno;
        // Without a file of its own, Abandon must have nothing to remove.
        m_temporary.clear();
        return false;
    }
    return true;
}

bool ReplacingFile::Write(const void* data, std::size_t size)
{
    if (m_fd < 0) {
        NoteFailure(EBADF);
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(m_fd, in + done, size - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A write that returns 0 sets no errno, so it is taken for a full disk.
            NoteFailure(put < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool ReplacingFile::Print(const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0) {
        NoteFailure(EINVAL);
        return false;
    }
    // vsnprintf returns the full length without the NUL: 511 characters still fit in line, 512 do
    // not.
    if (static_cast<std::size_t>(length) < sizeof line) {
        return Write(line, static_cast<std::size_t>(length));
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again for the second
    // pass.
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    return Write(text.data(), static_cast<std::size_t>(length));
}

void ReplacingFile::NoteFailure(int error)
{
    if (m_error == 0) {
        // Later failures are often only results of the first, so the first is kept. An error of 0
        // becomes EIO, or the failure would go unnoticed at Commit.
        m_error = error != 0 ? error : EIO;
    }
}

bool ReplacingFile::Commit()
{
    if (m_fd < 0) {
        NoteFailure(EBADF);
        return false;
    }
    if (m_inPlace) {
        if (::close(m_fd) != 0) {
            NoteFailure(errno);
        }
        m_fd = -1;
        return m_error == 0;
    }
    // The contents must be on the disk before the rename, or a crash could leave the final name on
    // a file with missing data.
    if (m_error == 0 && ::fsync(m_fd) != 0) {
        NoteFailure(errno);
    }
    if (::close(m_fd) != 0) {
        NoteFailure(errno);
    }
    // The descriptor is gone even if close failed; forgetting it here keeps Abandon from closing
    // it a second time.
    m_fd = -1;
    if (m_error == 0 && ::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        NoteFailure(errno);
    }
    if (m_error != 0) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        return false;
    }
    // After the rename the temporary name no longer exists, so Abandon must not try to remove it.
    m_temporary.clear();
    // The rename itself reaches the disk with the folder.
    if (!SyncFolder(FolderOf(m_path))) {
        NoteFailure(errno);
        return false;
    }
    return true;
}

void ReplacingFile::Abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // For a device or pipe m_temporary is empty: it is only closed, and what was written to it
    // stays written.
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

bool ReplaceFileContents(const std::string& path, const void* data, std::size_t size, int* error, mode_t permissions)
{
    ReplacingFile file;
    // The chain stops at the first failure, and the destructor of file then removes what is left
    // of the temporary file.
    const bool ok = file.Open(path, permissions) && file.Write(data, size) && file.Commit();
    if (error != nullptr) {
        *error = ok ? 0 : file.GetError();
    }
    return ok;
}

} // namespace platform
