/*
 * Turns console paths into host paths and lets a HostFile do the reading and writing. Open goes
 * through Resolve, which splits the path and matches it part by part against the names on disk;
 * Find splits its pattern the same way but walks the folders itself. Host errors pass through
 * ErrorCode into Fail, which keeps them in m_lastError. That one value is shared by all files of
 * the backend, so it has to be read before another call fails or an Open succeeds.
 */
#include "platform/files/HostDiskCalls.h"

#include "platform/files/HostPaths.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <new>
#include <sys/stat.h>

namespace platform {

namespace {

class HostDiskFile final : public DiskFile {
public:
    HostFile file;
};

HostFile& FileOf(DiskFile* file)
{
    // The cast is unchecked: the file must be a non-null one that Open of this backend returned.
    return static_cast<HostDiskFile*>(file)->file;
}

// The console's code for a failure of the host.
std::uint32_t ErrorCode(int error, bool writing)
{
    // The writing flag matters only where one host error stands for two console codes: EIO is a
    // write fault or a read fault.
    switch (error) {
    case ENOENT:
        return kDiskErrorFileNotFound;
    case ENOTDIR:
        return kDiskErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
        return kDiskErrorAccessDenied;
    case EISDIR:
        // A folder is no file to read; it cannot be replaced by one either.
        return writing ? kDiskErrorAccessDenied : kDiskErrorFileNotFound;
    case ENAMETOOLONG:
    case EINVAL:
        return kDiskErrorBadName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kDiskErrorDiskFull;
    case EIO:
        return writing ? kDiskErrorWriteFault : kDiskErrorReadFault;
    default:
        return kDiskErrorGeneralFailure;
    }
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

bool HostDiskCalls::Fail(std::uint32_t error)
{
    // The constant false lets callers store the code and return in one expression.
    m_lastError = error;
    return false;
}

// Takes "d:\xbox\tracks\oval.fab" apart into the folder of drive d and the parts "xbox", "tracks"
// and "oval.fab". A bare "d:" or "d:\" succeeds with no parts, which callers have to allow for.
bool HostDiskCalls::Split(const std::string& path, std::string& driveFolder, std::vector<std::string>& parts,
                          std::uint32_t& error)
{
    if (path.size() < 2 || path[1] != ':') {
        error = kDiskErrorBadName;
        return false;
    }
    driveFolder = HostPaths::DriveFolder(path[0]);
    if (driveFolder.empty()) {
        error = kDiskErrorPathNotFound;
        return false;
    }
    std::string_view rest(path);
    rest.remove_prefix(2);
    // The containment check below sees only the name under the root, without its leading
    // separators.
    while (!rest.empty() && IsSeparator(rest.front()))
        rest.remove_prefix(1);
    if (!rest.empty() && !HostPaths::IsContainedName(rest)) {
        error = kDiskErrorBadName;
        return false;
    }
    parts.clear();
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        // Empty pieces are dropped, so doubled or trailing separators add no part.
        if (end > start)
            parts.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool HostDiskCalls::Resolve(const std::string& path, bool forWriting, std::string& hostPath, std::uint32_t& error)
{
    std::string resolved;
    std::vector<std::string> parts;
    if (!Split(path, resolved, parts, error))
        return false;
    // Kept apart because resolved grows with each part, while the check at the end needs the bare
    // drive folder.
    const std::string driveFolder = resolved;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string actual;
        if (m_names.Find(resolved, parts[i], actual)) {
            resolved.append("/").append(actual);
            continue;
        }
        if (!forWriting) {
            // Only a name missing from a folder that is there is a missing file.
            const bool last = i + 1 == parts.size();
            error = last && HostFile::IsDirectory(resolved) ? kDiskErrorFileNotFound : kDiskErrorPathNotFound;
            return false;
        }
        // Nothing can exist below a missing part, so the rest is appended without a lookup. If
        // only "xbox" exists, "d:\xbox\New\A.TXT" ends in "xbox/new/a.txt". This only builds the
        // name; no folder is created here.
        for (size_t j = i; j < parts.size(); ++j)
            resolved.append("/").append(HostNameIndex::Lower(parts[j]));
        break;
    }
    // Names never leave their drive's folder, through a link either.
    if (!HostPaths::StaysInside(driveFolder, resolved)) {
        error = kDiskErrorAccessDenied;
        return false;
    }
    // The output is set only on success; after a failure the caller's string is as it was.
    hostPath = std::move(resolved);
    return true;
}

DiskFile* HostDiskCalls::Open(const std::string& path, DiskOpenMode mode)
{
    const bool writing = mode == DiskOpenMode::Write;
    std::string hostPath;
    std::uint32_t error = kDiskErrorNone;
    if (!Resolve(path, writing, hostPath, error)) {
        Fail(error);
        return nullptr;
    }
    HostDiskFile* file = new (std::nothrow) HostDiskFile();
    if (file == nullptr) {
        Fail(kDiskErrorGeneralFailure);
        return nullptr;
    }
    if (!file->file.Open(hostPath, writing ? HostFile::Mode::Write : HostFile::Mode::Read)) {
        // The error is kept in the file object, so it must be fetched before the delete.
        Fail(ErrorCode(file->file.GetError(), writing));
        delete file;
        return nullptr;
    }
    m_lastError = kDiskErrorNone;
    return file;
}

bool HostDiskCalls::Read(DiskFile* file, void* buffer, std::uint32_t count, std::uint32_t& done)
{
    std::uint64_t moved = 0;
    const bool ok = FileOf(file).ReadSome(buffer, count, moved);
    // Set before the result is looked at, so a failed read also reports the bytes it moved.
    done = static_cast<std::uint32_t>(moved);
    // Fail runs only when the read did not succeed; a good read leaves an earlier error code in
    // place.
    return ok || Fail(ErrorCode(FileOf(file).GetError(), false));
}

bool HostDiskCalls::Write(DiskFile* file, const void* data, std::uint32_t count, std::uint32_t& done)
{
    std::uint64_t moved = 0;
    const bool ok = FileOf(file).Write(data, count, moved);
    done = static_cast<std::uint32_t>(moved);
    return ok || Fail(ErrorCode(FileOf(file).GetError(), true));
}

std::int64_t HostDiskCalls::SetPointer(DiskFile* file, std::uint32_t offset)
{
    if (!FileOf(file).Seek(offset)) {
        Fail(ErrorCode(FileOf(file).GetError(), false));
        return -1;
    }
    return offset;
}

std::uint64_t HostDiskCalls::GetSize(DiskFile* file)
{
    return FileOf(file).Size();
}

bool HostDiskCalls::GetTime(DiskFile* file, HostFileTime& time)
{
    return FileOf(file).Time(time);
}

bool HostDiskCalls::Commit(DiskFile* file)
{
    return FileOf(file).Commit() || Fail(ErrorCode(FileOf(file).GetError(), true));
}

void HostDiskCalls::Close(DiskFile* file)
{
    // The cast restores the type that Open allocated; deleting it also destroys the HostFile
    // inside, so the pointer is dead afterwards.
    delete static_cast<HostDiskFile*>(file);
}

// Entries are cleared first, so a failed search leaves the list empty rather than with old
// results. The folders before the last part must all exist, else the path is not found.
bool HostDiskCalls::Find(const std::string& pattern, std::vector<DiskEntry>& entries)
{
    entries.clear();
    std::string folder;
    std::vector<std::string> parts;
    std::uint32_t error = kDiskErrorNone;
    if (!Split(pattern, folder, parts, error))
        return Fail(error);
    if (parts.empty())
        return Fail(kDiskErrorFileNotFound); // a drive is no entry
    // A copy, since pop_back destroys the string it came from.
    const std::string last = parts.back();
    parts.pop_back();
    for (const std::string& part : parts) {
        std::string actual;
        if (!m_names.Find(folder, part, actual))
            return Fail(kDiskErrorPathNotFound);
        folder.append("/").append(actual);
    }
    auto attributesOf = [](const std::string& hostPath) {
        struct stat st {};
        // stat follows links, so a link to a folder counts as a folder. An entry that stat cannot
        // reach is listed as a normal file.
        const bool directory = ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        return directory ? kDiskAttributeDirectory : kDiskAttributeNormal;
    };
    // Only a lone "*" lists a folder; something like "*.fab" is looked up as a literal name.
    if (last != "*") {
        std::string actual;
        if (!m_names.Find(folder, last, actual))
            return Fail(kDiskErrorFileNotFound);
        entries.push_back({actual, attributesOf(folder + "/" + actual)});
        return true;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return Fail(kDiskErrorPathNotFound);
    std::vector<std::string> names;
    while (struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Left out here because both are put at the front below, ahead of the sorted names.
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // By name regardless of case, as a listing reads best.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string x = HostNameIndex::Lower(a);
        const std::string y = HostNameIndex::Lower(b);
        // Names that differ only in case are ordered by their bytes, "Car" before "car", so the
        // listing does not depend on the order readdir gave.
        return x != y ? x < y : a < b;
    });
    entries.push_back({".", kDiskAttributeDirectory});
    entries.push_back({"..", kDiskAttributeDirectory});
    for (const std::string& name : names)
        entries.push_back({name, attributesOf(folder + "/" + name)});
    // An empty folder still succeeds, with just the two dot entries.
    return true;
}

std::uint32_t HostDiskCalls::GetSectorSize(const std::string& root)
{
    // Only the first character counts, so "d" and "d:\" give the same answer.
    if (root.empty() || HostPaths::DriveFolder(root[0]).empty())
        return 0;
    return (root[0] == 'd' || root[0] == 'D') ? kDiscSectorSize : 512;
}

} // namespace platform
