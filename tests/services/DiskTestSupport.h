#pragma once

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "platform/files/CountingDiskCalls.h"
#include "platform/kernel/FatalScreen.h"
#include "platform/kernel/RecordingFatalSurface.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

// A fresh folder per test under the test build's scratch folder.
class DiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                 ("disk-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

    void WriteHostFile(const std::string& relative, const std::vector<unsigned char>& bytes) const
    {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<unsigned char> ReadHostFile(const std::string& relative) const
    {
        std::ifstream in(m_root / relative, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_root;
};

// The drives d:, u: and z: in folders of the test's own ("drives/d" ...),
// and disk volumes put in front of the program's volume list for the test.
class DriveTest : public DiskTest {
protected:
    void SetUp() override
    {
        DiskTest::SetUp();
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        for (const Drive& drive : kDrives) {
            m_saved.push_back({settings.Has(drive.setting), settings.Get(drive.setting, "")});
            settings.Set(drive.setting, Path(drive.folder));
        }
    }
    void TearDown() override
    {
        for (; m_mounted > 0; --m_mounted) {
            FiFileVolume* volume = FcFileVolumeList::Instance().PopFront();
            if (volume != nullptr) {
                volume->Destroy();
            }
        }
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        for (size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i].had) {
                settings.Set(kDrives[i].setting, m_saved[i].value);
            } else {
                settings.Unset(kDrives[i].setting);
            }
        }
        DiskTest::TearDown();
    }

    // A disk volume made by module name, as the program makes it; the
    // caller destroys it.
    static FiFileVolume* MakeVolume(int location, const char* basePath)
    {
        FiFileVolume* volume = CreateFileVolume("FDiskDeviceXbox");
        if (volume != nullptr) {
            volume->Initialise(location);
            volume->SetBasePath(basePath);
        }
        return volume;
    }

    // A disk volume in front of the program's list until the test ends.
    FiFileVolume* Mount(int location, const char* basePath)
    {
        FiFileVolume* volume = MakeVolume(location, basePath);
        if (volume == nullptr || FcFileVolumeList::Instance().PushFront(volume) == nullptr) {
            ADD_FAILURE() << "no disk volume";
            if (volume != nullptr) {
                volume->Destroy();
            }
            return nullptr;
        }
        ++m_mounted;
        return volume;
    }

    // A file on a drive: WriteDriveFile('d', "xbox/a.fab", bytes).
    void WriteDriveFile(char drive, const std::string& relative, const std::string& bytes) const
    {
        WriteHostFile(std::string("drives/") + drive + "/" + relative, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }

private:
    struct Drive {
        const char* setting;
        const char* folder;
    };
    static constexpr Drive kDrives[] = {{"content-dir", "drives/d"}, {"save-dir", "drives/u"}, {"cache-dir", "drives/z"}};
    struct Saved {
        bool had;
        std::string value;
    };
    std::vector<Saved> m_saved;
    int m_mounted = 0;
};

// The counting stand-in of the file calls in force for the life of the
// object, passing every call on to the host.
class ScopedCountingCalls {
public:
    ScopedCountingCalls() { platform::SetDiskCalls(&calls); }
    ~ScopedCountingCalls() { platform::SetDiskCalls(nullptr); }
    ScopedCountingCalls(const ScopedCountingCalls&) = delete;
    ScopedCountingCalls& operator=(const ScopedCountingCalls&) = delete;

    platform::CountingDiskCalls calls;
};

// Bytes that differ from position to position, so a misplaced copy shows.
inline std::vector<unsigned char> PatternBytes(size_t count, unsigned seed = 1)
{
    std::vector<unsigned char> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    }
    return bytes;
}

// The fatal screen's end of the process, turned into a return to the test.
struct ProcessEnded {
    int status;
};

inline void ThrowInsteadOfEnding(int status)
{
    throw ProcessEnded{status};
}

// Runs body and answers the exit status the fatal screen asked for (0 when
// it was not shown), with what it drew in lines.
template <typename Body>
int RunExpectingFatal(Body body, std::vector<platform::RecordingFatalSurface::Line>* lines = nullptr)
{
    platform::RecordingFatalSurface surface;
    platform::SetEndProcessHook(ThrowInsteadOfEnding);
    int status = 0;
    try {
        body();
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    platform::SetEndProcessHook(nullptr);
    if (lines != nullptr) {
        *lines = surface.GetPresented();
    }
    return status;
}
