// A tool's content tree put in front of the file volumes: the folder of the
// content-dir setting, its files found by their content names, the folder
// known while it is mounted.
#include "core/files/FcFileVolumeList.h"
#include "core/files/FcHostFolderMount.h"
#include "core/files/FiInputFile.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using platform::PlatformSettings;

TEST(FcHostFolderMount, ToolContentIsTheContentSettingsFolder)
{
    const char* tmp = std::getenv("QV_TEST_TMP");
    const std::string root = std::string(tmp != nullptr ? tmp : "/tmp") + "/host-mount-" + std::to_string(getpid());
    const std::string folder = root + "/content";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/probe.fab") << "Q";
    PlatformSettings::Instance().Set("content-dir", folder);
    {
        FcHostFolderMount mount;
        FcString error;
        ASSERT_TRUE(mount.MountToolContent(error)) << error.GetChars();
        EXPECT_TRUE(mount.IsMounted());
        EXPECT_EQ(mount.GetFolder(), folder);
        std::unique_ptr<FiInputFile> file(FcFileVolumeList::Instance().OpenRead("probe.fab"));
        ASSERT_NE(file, nullptr);
        char byte = 0;
        ASSERT_TRUE(file->Read(&byte, 1));
        EXPECT_EQ(byte, 'Q');
        file.reset();
        mount.Unmount();
        EXPECT_FALSE(mount.IsMounted());
        EXPECT_EQ(mount.GetFolder(), "");
    }
    // A setting that names no folder: an error naming it, nothing mounted.
    PlatformSettings::Instance().Set("content-dir", root + "/missing");
    FcHostFolderMount mount;
    FcString error;
    EXPECT_FALSE(mount.MountToolContent(error));
    EXPECT_EQ(std::string(error.GetChars()), root + "/missing: no such folder");
    EXPECT_FALSE(mount.IsMounted());
    EXPECT_EQ(mount.GetFolder(), "");
    PlatformSettings::Instance().Unset("content-dir");
    std::filesystem::remove_all(root);
}
