/*
 * Mounts a host folder as the front volume of the process-wide list, with the cache folder setting
 * pointed at it meanwhile. Mount saves the setting, replaces it, then creates, initialises and
 * inserts the volume; Unmount reverses this and also serves as the rollback when a step fails.
 */
#include "core/files/FcHostFolderMount.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "platform/files/HostFile.h"
#include "platform/files/HostPaths.h"
#include "platform/settings/PlatformSettings.h"

namespace {

constexpr const char* kCacheSetting = "cache-dir";

} // namespace

bool FcHostFolderMount::Mount(const std::string& folder, FcString& error)
{
    // An earlier mount is gone even when the new folder is then refused.
    Unmount();
    if (!platform::HostFile::IsDirectory(folder)) {
        error = FcString(folder.c_str()) + ": no such folder";
        return false;
    }
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    // Marked before any later step can fail, so that Unmount restores the setting.
    m_settingTaken = true;
    // Existence is kept apart from the value, so Unmount can remove a setting that was not there
    // before.
    m_hadSetting = settings.Has(kCacheSetting);
    m_previousSetting = settings.Get(kCacheSetting, "");
    settings.Set(kCacheSetting, folder);
    m_volume = CreateFileVolume("FDiskDeviceXbox");
    if (m_volume == nullptr) {
        error = FcString(folder.c_str()) + ": no disk volume to read the folder with";
        Unmount();
        return false;
    }
    m_volume->Initialise(FiFileVolume::kLocationCache);
    if (FcFileVolumeList::Instance().PushFront(m_volume) == nullptr) {
        // A volume the list did not take is still owned here.
        m_volume->Destroy();
        m_volume = nullptr;
        error = FcString(folder.c_str()) + ": out of memory";
        Unmount();
        return false;
    }
    m_folder = folder;
    return true;
}

bool FcHostFolderMount::MountToolContent(FcString& error)
{
    return Mount(platform::HostPaths::ToolContentFolder(), error);
}

void FcHostFolderMount::Unmount()
{
    FcFileVolumeList& list = FcFileVolumeList::Instance();
    // The pointer is compared with the head before anything is called through it.
    if (m_volume != nullptr && list.GetHead() != nullptr && list.GetHead()->value == m_volume) {
        list.PopFront()->Destroy();
    }
    // A volume no longer at the front belongs to the list now.
    m_volume = nullptr;
    m_folder.clear();
    if (!m_settingTaken) {
        return;
    }
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    if (m_hadSetting) {
        settings.Set(kCacheSetting, m_previousSetting);
    } else {
        settings.Unset(kCacheSetting);
    }
    m_settingTaken = false;
    m_hadSetting = false;
    m_previousSetting.clear();
}
