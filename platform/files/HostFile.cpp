/*
 * Reads and writes host files through POSIX descriptors and answers questions about paths with
 * stat. A file opened for reading owns its descriptor; one opened for writing borrows it from
 * m_written, which puts the new contents in place at Commit and drops them at Close. Reads and
 * writes both run through TransferAll, which keeps m_position in step with the kernel's own file
 * offset. A failed write is also noted in m_written, so that a later Commit refuses. The path
 * functions are static and touch no open file.
 */
#include "platform/files/HostFile.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void ToFileTime(time_t seconds, HostFileTime& time)
{
    struct tm parts {};
    gmtime_r(&seconds, &parts);
    // struct tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is January
    // 2024.
    time.year = static_cast<std::uint16_t>(parts.tm_year + 1900);
    time.month = static_cast<std::uint8_t>(parts.tm_mon + 1);
    time.day = static_cast<std::uint8_t>(parts.tm_mday);
    time.hour = static_cast<std::uint8_t>(parts.tm_hour);
    time.minute = static_cast<std::uint8_t>(parts.tm_min);
    time.second = static_cast<std::uint8_t>(parts.tm_sec);
}

bool ListEntries(const std::string& folder, bool wantDirectories, std::vector<std::string>& names)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> found;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "/" + name;
        // Both tests follow links, so a link to a plain file is listed among the files, and a link
        // that leads nowhere is in neither listing.
        if (wantDirectories ? HostFile::IsDirectory(path) : HostFile::IsFile(path))
            found.push_back(std::move(name));
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    // Only the names found here are sorted. They go behind what the caller's vector already holds,
    // and that vector is left alone when the folder cannot be opened.
    names.insert(names.end(), found.begin(), found.end());
    return true;
}

// Moves size bytes through call(done), a read or write of the part not yet
// moved: short transfers go on from where they stopped and an interrupted
// call is made again. A call that moves nothing stops the transfer: the end
// of a file for reads, which answers whether endIsFailure. The position moves
// by what was moved, even on failure; error keeps the failure's errno.
template <typename Call>
bool TransferAll(std::uint64_t size, std::uint64_t& position, std::uint64_t& done, int& error, bool endIsFailure,
                 Call call)
{
    done = 0;
    bool ok = true;
    while (done < size) {
        ssize_t n = call(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            ok = false;
            break;
        }
        // With size 10 and calls that move 4, 3 and then 0 bytes, done ends at 7: a read succeeds
        // with 7 bytes, a write fails.
        if (n == 0) {
            ok = !endIsFailure;
            break;
        }
        done += static_cast<std::uint64_t>(n);
    }
    position += done;
    return ok;
}

} // namespace

HostFile::~HostFile()
{
    Close();
}

bool HostFile::Open(const std::string& hostPath, Mode mode)
{
    Close();
    m_error = 0;
    if (mode == Mode::Write) {
        size_t slash = hostPath.find_last_of('/');
        // The result is not looked at: when a folder cannot be made, opening the temporary file
        // below it fails and gives the reason. A slash at index 0 is the root, which needs no
        // making.
        if (slash != std::string::npos && slash > 0)
            MakeDirectories(hostPath.substr(0, slash));
        if (!m_written.Open(hostPath)) {
            m_error = m_written.GetError();
            return false;
        }
        m_fd = m_written.GetDescriptor();
    } else {
        m_fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // Opening a folder with O_RDONLY succeeds on its own, so the type has to be checked.
        // Asking the descriptor rather than the path checks the very file that was opened.
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            Close();
            m_error = EISDIR;
            return false;
        }
    }
    if (m_fd < 0)
        m_error = errno;
    m_position = 0;
    return m_fd >= 0;
}

bool HostFile::Commit()
{
    if (!m_written.IsOpen()) {
        m_error = EBADF;
        return false;
    }
    const bool ok = m_written.Commit();
    if (!ok)
        m_error = m_written.GetError();
    // m_written has closed the descriptor whether the commit worked or not, so m_fd is only
    // forgotten. Closing it here could hit a number that has since been given to another file.
    m_fd = -1;
    m_position = 0;
    return ok;
}

void HostFile::Close()
{
    // While writing, m_fd is the same descriptor that m_written holds and Abandon closes, so just
    // one of the two branches may close it.
    if (m_written.IsOpen())
        m_written.Abandon();
    else if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_position = 0;
}

bool HostFile::Read(void* buffer, std::uint64_t size)
{
    std::uint64_t done = 0;
    if (!ReadSome(buffer, size, done))
        return false;
    // A short read fails here without setting m_error, and the position has still moved past the
    // bytes that did arrive.
    return done == size;
}

bool HostFile::ReadSome(void* buffer, std::uint64_t size, std::uint64_t& done)
{
    done = 0;
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    return TransferAll(size, m_position, done, m_error, false,
                       [&](std::uint64_t moved) { return ::read(m_fd, out + moved, size - moved); });
}

bool HostFile::Write(const void* data, std::uint64_t size)
{
    std::uint64_t done = 0;
    return Write(data, size, done);
}

bool HostFile::Write(const void* data, std::uint64_t size, std::uint64_t& done)
{
    done = 0;
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    auto* in = static_cast<const unsigned char*>(data);
    const bool ok = TransferAll(size, m_position, done, m_error, true,
                                [&](std::uint64_t moved) { return ::write(m_fd, in + moved, size - moved); });
    if (!ok && m_error == 0)
        m_error = ENOSPC; // a write that stores nothing and reports nothing
    // This is needed because the bytes went straight to the descriptor, past m_written's own
    // Write.
    if (!ok)
        m_written.NoteFailure(m_error); // a file missing bytes never takes the old one's place
    return ok;
}

bool HostFile::Seek(std::uint64_t position)
{
    if (m_fd < 0 || ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        m_error = m_fd < 0 ? EBADF : errno;
        return false;
    }
    // Set only after the kernel's offset has moved, so a failed seek leaves Tell as it was.
    m_position = position;
    return true;
}

// Asks the descriptor, so during writing this is the size of the new file so far, not of the old
// one. A closed file and an empty one both give 0.
std::uint64_t HostFile::Size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool HostFile::Time(HostFileTime& time) const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    ToFileTime(st.st_mtime, time);
    return true;
}

bool HostFile::IsFile(const std::string& hostPath)
{
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HostFile::IsDirectory(const std::string& hostPath)
{
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostFile::FileSize(const std::string& hostPath, std::uint64_t& size)
{
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool HostFile::FileTime(const std::string& hostPath, HostFileTime& time)
{
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0)
        return false;
    ToFileTime(st.st_mtime, time);
    return true;
}

bool HostFile::ListFiles(const std::string& hostFolder, std::vector<std::string>& names)
{
    return ListEntries(hostFolder, false, names);
}

bool HostFile::ListDirectories(const std::string& hostFolder, std::vector<std::string>& names)
{
    return ListEntries(hostFolder, true, names);
}

bool HostFile::MakeDirectories(const std::string& hostFolder)
{
    if (hostFolder.empty())
        return false;
    // Starting at 1 keeps the leading slash of an absolute path from being cut to an empty name:
    // "/a/b" makes "/a", then "/a/b".
    for (size_t i = 1; i <= hostFolder.size(); ++i) {
        if (i == hostFolder.size() || hostFolder[i] == '/') {
            std::string prefix = hostFolder.substr(0, i);
            if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    // mkdir also answers EEXIST when a plain file has the name, so only this check tells that a
    // folder is there.
    return IsDirectory(hostFolder);
}

bool HostFile::Remove(const std::string& hostPath)
{
    return ::unlink(hostPath.c_str()) == 0;
}

bool HostFile::SetTime(const std::string& hostPath, const HostFileTime& time)
{
    std::tm calendar{};
    calendar.tm_year = time.year - 1900;
    calendar.tm_mon = time.month - 1;
    calendar.tm_mday = time.day;
    calendar.tm_hour = time.hour;
    calendar.tm_min = time.minute;
    calendar.tm_sec = time.second;
    // The reverse of ToFileTime: the fields are read as UTC, whatever the host's time zone. The
    // error value -1 is also the second before 1970 began, so that one time is refused.
    const std::time_t seconds = ::timegm(&calendar);
    if (seconds == static_cast<std::time_t>(-1)) {
        return false;
    }
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, hostPath.c_str(), times, 0) == 0;
}

} // namespace platform
