/*
 * Moves attachments between memory and the cache folder. Paths are walked one folder at a time
 * with openat, each step relative to the descriptor before it, so a folder swapped during the walk
 * cannot redirect the later steps. ReadUpload takes the file to send, WriteDownload stores a
 * received one, and ReadHead looks at the start of what WriteDownload stored. The methods keep no
 * state between calls.
 */
#include "platform/online/AttachmentFiles.h"

#include "platform/online/HttpSocialMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::online {

namespace {

constexpr const char* kDataFile = "data.bin";

// A descriptor closed when it goes.
class Descriptor {
public:
    // Takes ownership of the descriptor. A failed open may be passed in as it is: -1 makes Ok
    // false and is not closed.
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    bool Ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

int OpenFolder(int at, const char* name)
{
    // O_NOFOLLOW guards the last component of a path only, so name must be a single component
    // without a slash.
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A folder inside another, made when missing (owner only).
int MakeFolder(int at, const char* name)
{
    // An entry that already exists is accepted here whatever it is; OpenFolder then fails unless
    // it is a real folder.
    if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST) {
        return -1;
    }
    return OpenFolder(at, name);
}

} // namespace

bool AttachmentFiles::ReadUpload(const std::string& cacheDir, std::string& out, std::string& why)
{
    // Each open runs only if the one before it worked, so a failure anywhere in the chain ends as
    // -1 in file and one test below covers them all.
    Descriptor cache(::open(cacheDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Descriptor folder(cache.Ok() ? OpenFolder(cache.Get(), "attachment") : -1);
    // Without O_NONBLOCK, opening a named pipe would wait for a writer before its type could be
    // checked.
    Descriptor file(folder.Ok() ? ::openat(folder.Get(), kDataFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)
                                : -1);
    struct stat info = {};
    if (!file.Ok() || ::fstat(file.Get(), &info) != 0) {
        why = "no attachment/data.bin (a link is never followed)";
        return false;
    }
    // The check reads the open descriptor, not the path, so it speaks of the very file that is
    // read below. The sign is tested before the cast, which would turn a negative size into a huge
    // one.
    if (!S_ISREG(info.st_mode) || info.st_size < 0 || static_cast<std::size_t>(info.st_size) > kMaxBytes) {
        why = "attachment/data.bin is not a regular file of at most 64 KiB";
        return false;
    }
    std::string data(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    // read may give fewer bytes than asked for, so it goes on from got. An end of file before the
    // announced size counts as a failure; an empty file skips the loop and gives an empty string.
    while (got < data.size()) {
        const ssize_t n = ::read(file.Get(), data.data() + got, data.size() - got);
        if (n <= 0) {
            why = "attachment/data.bin could not be read";
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    // The caller's string changes only here, after the whole file has been read.
    out = std::move(data);
    return true;
}

bool AttachmentFiles::WriteDownload(const std::string& cacheDir, std::string_view name, std::string_view data,
                                    std::string& why)
{
    // The name becomes a folder name below, so it is checked before anything on disk is touched.
    if (!HttpSocialReader::IsAttachmentName(name) || data.size() > kMaxBytes) {
        why = "not a name the service makes, or more than 64 KiB";
        return false;
    }
    const std::string folderName(name);
    ::mkdir(cacheDir.c_str(), 0700);
    Descriptor cache(::open(cacheDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Descriptor downloads(cache.Ok() ? MakeFolder(cache.Get(), "download") : -1);
    Descriptor folder(downloads.Ok() ? MakeFolder(downloads.Get(), folderName.c_str()) : -1);
    // Never executable; a link in the way is refused, not followed.
    Descriptor file(folder.Ok() ? ::openat(folder.Get(), kDataFile,
                                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)
                                : -1);
    if (!file.Ok()) {
        why = "the download's folder could not be made";
        return false;
    }
    std::size_t put = 0;
    // A write may take just a part: if 40000 of 65536 bytes go first, the next round offers the
    // remaining 25536.
    while (put < data.size()) {
        const ssize_t n = ::write(file.Get(), data.data() + put, data.size() - put);
        if (n <= 0) {
            why = "the download could not be written";
            return false;
        }
        put += static_cast<std::size_t>(n);
    }
    return true;
}

int AttachmentFiles::ReadHead(const std::string& cacheDir, std::string_view name, std::uint8_t (&out)[4])
{
    if (!HttpSocialReader::IsAttachmentName(name)) {
        return -1;
    }
    const std::string folderName(name);
    Descriptor cache(::open(cacheDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Descriptor downloads(cache.Ok() ? OpenFolder(cache.Get(), "download") : -1);
    Descriptor folder(downloads.Ok() ? OpenFolder(downloads.Get(), folderName.c_str()) : -1);
    Descriptor file(folder.Ok() ? ::openat(folder.Get(), kDataFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)
                                : -1);
    struct stat info = {};
    if (!file.Ok() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    // A file shorter than four bytes gives its own length, 0 when empty, and leaves the rest of
    // out as it was.
    const ssize_t n = ::read(file.Get(), out, sizeof(out));
    return n < 0 ? -1 : static_cast<int>(n);
}

} // namespace platform::online
