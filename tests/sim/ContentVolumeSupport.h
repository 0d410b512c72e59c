#pragma once

// A host folder put in front of the file-volume list for a test's lifetime,
// so that files are found by their content names: the generated content
// tree, or a scratch folder the test writes.
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class ScopedContentVolume {
public:
    // The folder is reached as the hard-disk cache drive, whose unreadable
    // files are errors of the file rather than fatal disc errors.
    explicit ScopedContentVolume(const std::string& folder)
    {
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        m_hadSetting = settings.Has("cache-dir");
        m_previousSetting = settings.Get("cache-dir", "");
        settings.Set("cache-dir", folder);
        m_volume = CreateFileVolume("FDiskDeviceXbox");
        if (m_volume == nullptr) {
            ADD_FAILURE() << "no disk volume";
            return;
        }
        m_volume->Initialise(FiFileVolume::kLocationCache);
        if (FcFileVolumeList::Instance().PushFront(m_volume) == nullptr) {
            m_volume->Destroy();
            m_volume = nullptr;
        }
    }
    ~ScopedContentVolume()
    {
        if (m_volume != nullptr) {
            FiFileVolume* front = FcFileVolumeList::Instance().PopFront();
            EXPECT_EQ(front, m_volume);
            if (front != nullptr) {
                front->Destroy();
            }
        }
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        if (m_hadSetting) {
            settings.Set("cache-dir", m_previousSetting);
        } else {
            settings.Unset("cache-dir");
        }
    }
    ScopedContentVolume(const ScopedContentVolume&) = delete;
    ScopedContentVolume& operator=(const ScopedContentVolume&) = delete;

    bool Mounted() const { return m_volume != nullptr; }
    // Lets the volume list open files for writing here.
    void AllowWriting()
    {
        if (m_volume != nullptr) {
            m_volume->SetWritable(true);
        }
    }

private:
    FiFileVolume* m_volume = nullptr;
    bool m_hadSetting = false;
    std::string m_previousSetting;
};

// The content tree the build generates.
inline std::string GeneratedContentFolder()
{
    return std::string(QV_BINARY_DIR) + "/content";
}

// A scratch folder of the test, removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& what)
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        m_root = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / (what + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_root); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path() const { return m_root.string(); }

    void Write(const std::string& relative, const u8* bytes, size_t size) const
    {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes),
                                                    static_cast<std::streamsize>(size));
    }

private:
    std::filesystem::path m_root;
};
