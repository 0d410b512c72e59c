#pragma once

// The disc drive on the generated content, in front of the program's volume
// list for the life of the object. Header only: every source file in bench/
// is a benchmark program of its own.
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "platform/settings/PlatformSettings.h"

#include <string>

class ContentDiscVolume {
public:
    ContentDiscVolume()
    {
        platform::PlatformSettings::Instance().Set("content-dir", std::string(QV_BINARY_DIR) + "/content");
        m_volume = CreateFileVolume("FDiskDeviceXbox");
        if (m_volume != nullptr) {
            m_volume->Initialise(0);
            FcFileVolumeList::Instance().PushFront(m_volume);
        }
    }
    ~ContentDiscVolume()
    {
        if (m_volume != nullptr) {
            FcFileVolumeList::Instance().PopFront()->Destroy();
        }
    }
    ContentDiscVolume(const ContentDiscVolume&) = delete;
    ContentDiscVolume& operator=(const ContentDiscVolume&) = delete;

private:
    FiFileVolume* m_volume = nullptr;
};
