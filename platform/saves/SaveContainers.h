#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The console's save containers on our platform. A container is a folder
// under a drive's host folder ("u:" the save drive), named after a digest of
// its display name: the display name chooses which folder, never where it
// lies, so no name can reach outside the drive. The display name itself is
// kept beside the files (kDisplayNameFile, its 16-bit units little-endian).
//
// Paths given out are console paths of the folder, ending with '\'
// ("u:\0123...cdef\"), at most kMaxPathLength characters; the files inside
// are then read and written with the console's file calls (DiskCalls).
//
// Changing a container's files is all or nothing: BeginUpdate gives a
// staging folder for the new files; CommitUpdate takes the files of the
// container that the update did not write, flushes everything to the disk
// and puts the staging folder in the container's place with renames. A
// process that stops at any point leaves either the old files or the new
// ones: what a stop leaves half done is settled the next time the container
// is opened, listed or deleted.
//
// Error codes are the console's (DiskCalls.h): 0 success, 2 no such
// container, 123 a bad name or root, 29 a failed write.
class SaveContainers {
public:
    // Dispositions of Open.
    static constexpr std::uint32_t kOpenExisting = 3;
    static constexpr std::uint32_t kOpenAlways = 4;
    // The unit of the sizes of saves and of free space.
    static constexpr std::uint32_t kBlockSize = 16384;
    static constexpr std::uint32_t kMaxPathLength = 260;
    // Display names longer than this are refused.
    static constexpr std::uint32_t kMaxDisplayNameLength = 128;
    static constexpr const char* kDisplayNameFile = "display_name.u16";

    struct Entry {
        std::string path;         // console path of the folder, ending with '\'
        std::u16string display_name;
        // The folder holds files but its name file is missing, cannot be
        // read or names another folder: display_name is empty, and the
        // folder is never taken over by a new save of any name.
        bool name_damaged = false;
    };

    // Opens the container of a display name on a root ("u:\"); with
    // kOpenAlways it is made when missing (created says so). path is the
    // container's folder. A folder in its place that holds files under a
    // name file that is missing, unreadable or another name's is refused
    // (kDiskErrorAccessDenied): its save is never taken over. On failure
    // `why`, when given, says what failed.
    static std::uint32_t Open(const std::string& root, const std::u16string& displayName, std::uint32_t disposition,
                              std::string& path, bool* created = nullptr, std::string* why = nullptr);
    // Removes the container and its files in one rename: a stop midway
    // leaves it whole or gone.
    static std::uint32_t Delete(const std::string& root, const std::u16string& displayName);
    // Removes the container at a path given out by Open or List, whatever
    // its name file holds: the way to a container whose name is lost.
    static std::uint32_t DeleteFolder(const std::string& containerPath);
    // Every container of the root, ordered by display name (then by path).
    // Folders that are not containers are passed over; one holding files
    // whose name file is missing, unreadable or does not give its folder's
    // name is listed with name_damaged set. False when the root is bad.
    static bool List(const std::string& root, std::vector<Entry>& entries);

    // The 16 KB blocks that the container's files take, each file's size
    // rounded up to whole blocks; false for no container.
    static bool GetBlocks(const std::string& containerPath, std::uint32_t& blocks);
    // The bytes free to this user on the root's file system.
    static bool GetFreeBytes(const std::string& root, std::uint64_t& bytes);
    // A fixed answer of GetFreeBytes in place of the file system's (tests);
    // nullopt brings back the file system's.
    static void SetFreeBytesOverride(std::optional<std::uint64_t> bytes);

    // An empty staging folder for the container's new files (a leftover of
    // an earlier update is removed first); stagingPath is its console path,
    // ending with '\'.
    static std::uint32_t BeginUpdate(const std::string& containerPath, std::string& stagingPath,
                                     std::string* why = nullptr);
    // Completes the update: afterwards the container holds the staging
    // folder's files and those of its own that the update did not write.
    // On failure the container keeps its old files.
    static std::uint32_t CommitUpdate(const std::string& containerPath, std::string* why = nullptr);
    // Drops the staging folder; the container stays as it was.
    static void AbandonUpdate(const std::string& containerPath);

    // The folder name of a display name (lower-case hexadecimal digits).
    static std::string FolderName(const std::u16string& displayName);

private:
    static std::uint32_t Commit(const std::string& containerPath);
};

} // namespace platform
