#include "platform/saves/SaveContainers.h"

#include "platform/files/DiskCalls.h"
#include "platform/files/HostPaths.h"
#include "platform/files/ReplacingFile.h"
#include "platform/saves/SaveSignature.h"
#include "platform/settings/PlatformSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Folders beside a container while it changes: the new files before they
// take its place, its old files after, and a container on its way out.
constexpr const char* kStagingSuffix = ".new";
constexpr const char* kReplacedSuffix = ".old";
constexpr const char* kDeletedSuffix = ".del";
constexpr std::size_t kFolderNameLength = 32;

std::optional<std::uint64_t> g_freeBytesOverride;

// The host folder of a root such as "u:\" (or "u:/", "u:").
bool DriveFolderOf(const std::string& root, std::string& folder)
{
    if (root.size() < 2 || root.size() > 3 || root[1] != ':' ||
        (root.size() == 3 && root[2] != '\\' && root[2] != '/')) {
        return false;
    }
    folder = HostPaths::DriveFolder(root[0]);
    return !folder.empty();
}

bool IsFolderName(const std::string& name)
{
    return name.size() == kFolderNameLength &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "u:\<folder name>\" -> the drive's host folder, the root and the folder
// name; false for any other form.
bool ParseContainerPath(const std::string& path, std::string& driveFolder, std::string& root, std::string& name)
{
    if (path.size() != 3 + kFolderNameLength + 1 || path.back() != '\\') {
        return false;
    }
    root = path.substr(0, 3);
    name = path.substr(3, kFolderNameLength);
    return DriveFolderOf(root, driveFolder) && IsFolderName(name);
}

bool Exists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool IsFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

void RemoveTree(const fs::path& path)
{
    std::error_code error;
    fs::remove_all(path, error);
}

// Flushes a file's or folder's data and entries to the disk.
bool Sync(const fs::path& path, bool folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool Rename(const fs::path& from, const fs::path& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

fs::path WithSuffix(const fs::path& base, const char* suffix)
{
    return fs::path(base.string() + suffix);
}

bool ReadDisplayName(const fs::path& folder, std::u16string& name)
{
    const fs::path file = folder / SaveContainers::kDisplayNameFile;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // One byte more than the longest name, so that a longer file shows.
    unsigned char bytes[SaveContainers::kMaxDisplayNameLength * 2 + 1];
    std::size_t size = 0;
    bool ok = true;
    while (size < sizeof bytes) {
        const ssize_t got = ::read(fd, bytes + size, sizeof bytes - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ok = false;
        }
        if (got <= 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (!ok || size % 2 != 0 || size > SaveContainers::kMaxDisplayNameLength * 2) {
        return false;
    }
    name.resize(size / 2);
    for (std::size_t i = 0; i < name.size(); ++i) {
        name[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return true;
}

// Writes the name file under a temporary name, flushes it and renames it
// into place.
bool WriteDisplayName(const fs::path& folder, const std::u16string& name)
{
    std::string bytes;
    for (char16_t unit : name) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return ReplaceFileContents((folder / SaveContainers::kDisplayNameFile).string(), bytes.data(), bytes.size());
}

// Finishes or undoes what a stopped update or deletion of the container left:
// a commit that got as far as moving the old files aside is completed (its
// new files were whole and flushed by then); any other staging folder is
// dropped, and so is the rest of a deletion.
void Settle(const fs::path& base)
{
    const fs::path staging = WithSuffix(base, kStagingSuffix);
    const fs::path replaced = WithSuffix(base, kReplacedSuffix);
    RemoveTree(WithSuffix(base, kDeletedSuffix));
    if (Exists(replaced)) {
        if (!Exists(base)) {
            Rename(IsFolder(staging) ? staging : replaced, base);
            Sync(base.parent_path(), true);
        }
        RemoveTree(replaced);
    }
    RemoveTree(staging);
}

// True when the folder holds anything besides its name file: a save that a
// new one must not take over.
bool HoldsFiles(const fs::path& folder)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() != SaveContainers::kDisplayNameFile) {
            return true;
        }
    }
    return static_cast<bool>(error);
}

// The reason of a failed call, while errno still holds it.
void Say(std::string* why, const std::string& what, bool withErrno = true)
{
    if (why != nullptr) {
        const int code = errno;
        *why = what + (withErrno && code != 0 ? std::string(" (") + std::strerror(code) + ")" : std::string());
    }
}

// The container folder of a name on a root, settled.
std::uint32_t Locate(const std::string& root, const std::u16string& displayName, std::string& driveFolder,
                     std::string& folderName, fs::path& base)
{
    if (displayName.size() > SaveContainers::kMaxDisplayNameLength || !DriveFolderOf(root, driveFolder)) {
        return kDiskErrorBadName;
    }
    folderName = SaveContainers::FolderName(displayName);
    base = fs::path(driveFolder) / folderName;
    Settle(base);
    return kDiskErrorNone;
}

std::string ConsolePath(const std::string& root, const std::string& folderName, const char* suffix = "")
{
    return std::string(1, root[0]) + ":\\" + folderName + suffix + "\\";
}

// Takes a container away in one rename, so that a stop midway leaves it
// whole or gone.
std::uint32_t RemoveContainer(const std::string& driveFolder, const fs::path& base)
{
    const fs::path deleted = WithSuffix(base, kDeletedSuffix);
    if (!Rename(base, deleted)) {
        return kDiskErrorAccessDenied;
    }
    Sync(driveFolder, true);
    RemoveTree(deleted);
    return kDiskErrorNone;
}

} // namespace

std::string SaveContainers::FolderName(const std::u16string& displayName)
{
    std::string bytes;
    for (char16_t unit : displayName) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    std::uint8_t digest[SaveSignature::kSize] = {};
    SaveSignature::Of(bytes.data(), bytes.size(), digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string name;
    for (std::size_t i = 0; i < kFolderNameLength / 2; ++i) {
        name.push_back(kDigits[digest[i] >> 4]);
        name.push_back(kDigits[digest[i] & 15]);
    }
    return name;
}

std::uint32_t SaveContainers::Open(const std::string& root, const std::u16string& displayName,
                                   std::uint32_t disposition, std::string& path, bool* created, std::string* why)
{
    if (created != nullptr) {
        *created = false;
    }
    std::string driveFolder;
    std::string folderName;
    fs::path base;
    if (const std::uint32_t error = Locate(root, displayName, driveFolder, folderName, base)) {
        Say(why, "the save's name or drive is not valid", false);
        return error;
    }
    if (IsFolder(base)) {
        std::u16string stored;
        if (ReadDisplayName(base, stored)) {
            if (stored != displayName) {
                // Another name's folder (digests alike), or a name file
                // brought in from elsewhere.
                Say(why, "its folder " + folderName + " holds a save whose name file names another save", false);
                return kDiskErrorAccessDenied;
            }
        } else if (disposition != kOpenAlways) {
            // A folder without its name is no container until a save names it.
            Say(why, "it does not exist", false);
            return kDiskErrorFileNotFound;
        } else if (HoldsFiles(base)) {
            // Files whose name is lost belong to a save that cannot be
            // accounted for: they are kept, never written over.
            Say(why, "its folder " + folderName + " holds a save whose name file is damaged", false);
            return kDiskErrorAccessDenied;
        } else if (!WriteDisplayName(base, displayName)) {
            Say(why, "its name file could not be written");
            return kDiskErrorWriteFault;
        }
        path = ConsolePath(root, folderName);
        return kDiskErrorNone;
    }
    if (disposition != kOpenAlways) {
        Say(why, "it does not exist", false);
        return kDiskErrorFileNotFound;
    }
    // Made beside its place and renamed into it, so that a container never
    // exists without its name.
    const fs::path staging = WithSuffix(base, kStagingSuffix);
    std::error_code error;
    fs::create_directories(driveFolder, error);
    errno = 0;
    if (::mkdir(staging.c_str(), 0755) != 0) {
        Say(why, "its folder could not be made on the save drive");
        return kDiskErrorWriteFault;
    }
    if (!WriteDisplayName(staging, displayName) || !Rename(staging, base) || !Sync(driveFolder, true)) {
        Say(why, "its name file could not be written");
        RemoveTree(staging);
        return kDiskErrorWriteFault;
    }
    path = ConsolePath(root, folderName);
    if (created != nullptr) {
        *created = true;
    }
    return kDiskErrorNone;
}

std::uint32_t SaveContainers::Delete(const std::string& root, const std::u16string& displayName)
{
    std::string driveFolder;
    std::string folderName;
    fs::path base;
    if (const std::uint32_t error = Locate(root, displayName, driveFolder, folderName, base)) {
        return error;
    }
    std::u16string stored;
    if (!IsFolder(base) || (ReadDisplayName(base, stored) && stored != displayName)) {
        return kDiskErrorFileNotFound;
    }
    return RemoveContainer(driveFolder, base);
}

std::uint32_t SaveContainers::DeleteFolder(const std::string& containerPath)
{
    std::string driveFolder;
    std::string root;
    std::string name;
    if (!ParseContainerPath(containerPath, driveFolder, root, name)) {
        return kDiskErrorBadName;
    }
    const fs::path base = fs::path(driveFolder) / name;
    Settle(base);
    if (!IsFolder(base)) {
        return kDiskErrorFileNotFound;
    }
    return RemoveContainer(driveFolder, base);
}

bool SaveContainers::List(const std::string& root, std::vector<Entry>& entries)
{
    entries.clear();
    std::string driveFolder;
    if (!DriveFolderOf(root, driveFolder)) {
        return false;
    }
    std::vector<std::string> folders;
    std::vector<std::string> unsettled;
    std::error_code error;
    for (fs::directory_iterator it(driveFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string stem = name.substr(0, kFolderNameLength);
        if (name.size() == kFolderNameLength + 4 && IsFolderName(stem)) {
            unsettled.push_back(stem);
        } else if (IsFolderName(name)) {
            folders.push_back(name);
        }
    }
    for (const std::string& stem : unsettled) {
        Settle(fs::path(driveFolder) / stem);
        if (IsFolder(fs::path(driveFolder) / stem) && std::find(folders.begin(), folders.end(), stem) == folders.end()) {
            folders.push_back(stem);
        }
    }
    for (const std::string& name : folders) {
        const fs::path folder = fs::path(driveFolder) / name;
        std::u16string displayName;
        if (!IsFolder(folder)) {
            continue;
        }
        if (ReadDisplayName(folder, displayName) && FolderName(displayName) == name) {
            entries.push_back(Entry{ConsolePath(root, name), displayName});
        } else if (HoldsFiles(folder)) {
            // Its save stays in sight, told as damaged, rather than vanish
            // and be taken over by the next save of its name.
            entries.push_back(Entry{ConsolePath(root, name), std::u16string(), true});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.display_name != b.display_name ? a.display_name < b.display_name : a.path < b.path;
    });
    return true;
}

bool SaveContainers::GetBlocks(const std::string& containerPath, std::uint32_t& blocks)
{
    std::string driveFolder;
    std::string root;
    std::string name;
    if (!ParseContainerPath(containerPath, driveFolder, root, name)) {
        return false;
    }
    const fs::path folder = fs::path(driveFolder) / name;
    if (!IsFolder(folder)) {
        return false;
    }
    std::uint64_t total = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            total += (static_cast<std::uint64_t>(st.st_size) + kBlockSize - 1) / kBlockSize;
        }
    }
    blocks = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total);
    return true;
}

bool SaveContainers::GetFreeBytes(const std::string& root, std::uint64_t& bytes)
{
    std::string driveFolder;
    if (!DriveFolderOf(root, driveFolder)) {
        return false;
    }
    // The setting "save-free-blocks" caps what the drive reports, so that
    // the no-room paths can be reached on a roomy disk.
    std::uint64_t cap = ~std::uint64_t{0};
    const std::string capText = PlatformSettings::Instance().Get("save-free-blocks", "");
    if (!capText.empty() && capText.size() <= 9 && capText.find_first_not_of("0123456789") == std::string::npos) {
        cap = std::stoull(capText) * kBlockSize;
    }
    if (g_freeBytesOverride) {
        bytes = std::min(*g_freeBytesOverride, cap);
        return true;
    }
    // The drive's folder may not be made yet: its nearest existing folder
    // lies on the same file system.
    fs::path folder = fs::absolute(fs::path(driveFolder));
    while (!IsFolder(folder) && folder.has_parent_path() && folder.parent_path() != folder) {
        folder = folder.parent_path();
    }
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) {
        return false;
    }
    bytes = std::min(static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize), cap);
    return true;
}

void SaveContainers::SetFreeBytesOverride(std::optional<std::uint64_t> bytes)
{
    g_freeBytesOverride = bytes;
}

std::uint32_t SaveContainers::BeginUpdate(const std::string& containerPath, std::string& stagingPath,
                                          std::string* why)
{
    std::string driveFolder;
    std::string root;
    std::string name;
    if (!ParseContainerPath(containerPath, driveFolder, root, name)) {
        Say(why, "the save's folder is not valid", false);
        return kDiskErrorBadName;
    }
    const fs::path base = fs::path(driveFolder) / name;
    Settle(base);
    if (!IsFolder(base)) {
        Say(why, "its folder is gone", false);
        return kDiskErrorFileNotFound;
    }
    errno = 0;
    if (::mkdir(WithSuffix(base, kStagingSuffix).c_str(), 0755) != 0) {
        Say(why, "the folder of its new files could not be made on the save drive");
        return kDiskErrorWriteFault;
    }
    stagingPath = ConsolePath(root, name, kStagingSuffix);
    return kDiskErrorNone;
}

std::uint32_t SaveContainers::CommitUpdate(const std::string& containerPath, std::string* why)
{
    errno = 0;
    const std::uint32_t result = Commit(containerPath);
    if (result != kDiskErrorNone) {
        Say(why, "its files could not be written and put in place");
    }
    return result;
}

std::uint32_t SaveContainers::Commit(const std::string& containerPath)
{
    std::string driveFolder;
    std::string root;
    std::string name;
    if (!ParseContainerPath(containerPath, driveFolder, root, name)) {
        return kDiskErrorBadName;
    }
    const fs::path base = fs::path(driveFolder) / name;
    const fs::path staging = WithSuffix(base, kStagingSuffix);
    const fs::path replaced = WithSuffix(base, kReplacedSuffix);
    if (!IsFolder(base) || !IsFolder(staging)) {
        return kDiskErrorFileNotFound;
    }
    // The files that the update left alone go along (linked, else copied).
    std::error_code error;
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        const fs::path target = staging / it->path().filename();
        if (!it->is_regular_file() || Exists(target)) {
            continue;
        }
        if (::link(it->path().c_str(), target.c_str()) != 0) {
            std::error_code copyError;
            if (!fs::copy_file(it->path(), target, copyError)) {
                return kDiskErrorWriteFault;
            }
        }
    }
    if (error) {
        return kDiskErrorWriteFault;
    }
    // Every new file whole on the disk before any rename.
    for (fs::directory_iterator it(staging, error), end; !error && it != end; it.increment(error)) {
        if (!Sync(it->path(), false)) {
            return kDiskErrorWriteFault;
        }
    }
    if (error || !Sync(staging, true)) {
        return kDiskErrorWriteFault;
    }
    RemoveTree(replaced);
    if (!Rename(base, replaced)) {
        return kDiskErrorWriteFault;
    }
    if (!Rename(staging, base)) {
        Rename(replaced, base);
        return kDiskErrorWriteFault;
    }
    Sync(driveFolder, true);
    RemoveTree(replaced);
    return kDiskErrorNone;
}

void SaveContainers::AbandonUpdate(const std::string& containerPath)
{
    std::string driveFolder;
    std::string root;
    std::string name;
    if (ParseContainerPath(containerPath, driveFolder, root, name)) {
        RemoveTree(WithSuffix(fs::path(driveFolder) / name, kStagingSuffix));
    }
}

} // namespace platform
