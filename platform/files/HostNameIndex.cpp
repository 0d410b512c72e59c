#include "platform/files/HostNameIndex.h"

#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

namespace platform {

std::string HostNameIndex::Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool HostNameIndex::StampOf(const std::string& folder, Stamp& stamp)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    stamp.nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return true;
}

bool HostNameIndex::ReadFolder(const std::string& path, const Stamp& stamp, Folder& folder)
{
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return false;
    ++m_folderReads;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    folder.stamp = stamp;
    folder.recent = stamp.seconds >= static_cast<std::int64_t>(now.tv_sec) - kRecentSeconds;
    folder.names.clear();
    while (struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Of names that differ only in case, the first in byte order wins,
        // whatever order the folder lists them in.
        auto [it, added] = folder.names.emplace(Lower(name), name);
        if (!added && name < it->second)
            it->second = name;
    }
    ::closedir(dir);
    return true;
}

bool HostNameIndex::Read(const std::string& path, const Stamp& stamp,
                         std::unordered_map<std::string, Folder>::iterator& found)
{
    if (found == m_folders.end() && m_folders.size() >= kMaxFolders)
        m_folders.clear();
    Folder read;
    if (!ReadFolder(path, stamp, read))
        return false;
    found = m_folders.insert_or_assign(path, std::move(read)).first;
    return true;
}

bool HostNameIndex::Find(const std::string& folder, const std::string& name, std::string& actual)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    struct stat st {};
    if (::lstat((folder + "/" + name).c_str(), &st) == 0) {
        actual = name;
        return true;
    }
    Stamp stamp;
    if (!StampOf(folder, stamp))
        return false;
    auto found = m_folders.find(folder);
    const bool known = found != m_folders.end() && found->second.stamp == stamp;
    if (!known && !Read(folder, stamp, found))
        return false;
    auto entry = found->second.names.find(Lower(name));
    // An index kept from before can be wrong only about a folder that
    // changed within one time stamp, or one that was made again in the same
    // place: a name it lacks in a recent folder, or a name that is no longer
    // there, has the folder read again.
    const bool stale = known && (entry == found->second.names.end()
                                     ? found->second.recent
                                     : ::lstat((folder + "/" + entry->second).c_str(), &st) != 0);
    if (stale) {
        if (!Read(folder, stamp, found))
            return false;
        entry = found->second.names.find(Lower(name));
    }
    if (entry == found->second.names.end())
        return false;
    actual = entry->second;
    return true;
}

} // namespace platform
