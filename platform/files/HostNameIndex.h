#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace platform {

// Finds the entries of host folders by name regardless of case, as the
// console's disks do. A name that is there as asked costs one look-up; any
// other reads the folder once into an index of lower-cased names, kept while
// the folder stays as it was (the same folder, not modified since), so a
// folder is read again only after it changed. A folder modified moments
// before it was read may change again within the same time stamp: such a
// folder is read again when a name is not in its index, and any folder is
// when the name its index gives is no longer there.
class HostNameIndex {
public:
    // Folders whose indexes are kept; beyond it every index is dropped.
    static constexpr std::uint32_t kMaxFolders = 1024;

    // The name of the folder's entry that equals name ignoring the case of
    // ASCII letters, the exact name first; false when there is none (or no
    // such folder).
    bool Find(const std::string& folder, const std::string& name, std::string& actual);

    // Folders read so far.
    std::uint32_t GetFolderReads() const { return m_folderReads; }

    // 'A' to 'Z' become lower case; no other byte changes.
    static std::string Lower(std::string text);

private:
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Folder {
        Stamp stamp;
        bool recent = false; // modified within kRecentSeconds of the reading
        // lower-cased name -> name on the disk (the first in name order)
        std::unordered_map<std::string, std::string> names;
    };

    // Time stamps of some file systems are this coarse.
    static constexpr std::int64_t kRecentSeconds = 2;

    static bool StampOf(const std::string& folder, Stamp& stamp);
    bool ReadFolder(const std::string& path, const Stamp& stamp, Folder& folder);
    // Reads the folder into its index; found then points at it.
    bool Read(const std::string& path, const Stamp& stamp, std::unordered_map<std::string, Folder>::iterator& found);

    std::unordered_map<std::string, Folder> m_folders;
    std::uint32_t m_folderReads = 0;
};

} // namespace platform
