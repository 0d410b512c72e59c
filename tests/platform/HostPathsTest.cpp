#include "platform/files/HostFile.h"
#include "platform/files/HostPaths.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using platform::HostFile;
using platform::HostPaths;
using platform::PlatformSettings;

TEST(HostPaths, ContainedNames)
{
    struct Case {
        const char* name;
        bool contained;
    } cases[] = {
        {"tracks/oval/oval.fab", true},
        {"xbox\\tracks\\oval.fab", true},
        {"a..b/c", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\server\\share", false},
        {"c:/windows", false},
        {"..", false},
        {"tracks/../../secret", false},
        {"tracks\\..\\x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostPaths::IsContainedName(c.name), c.contained) << c.name;
}

TEST(HostPaths, DrivesMapToSettings)
{
    PlatformSettings& s = PlatformSettings::Instance();
    s.Set("content-dir", "/data/content");
    s.Set("save-dir", "/data/save");
    std::string host, error;
    ASSERT_TRUE(HostPaths::ToHostPath("d:\\xbox\\tracks\\oval.fab", host, &error)) << error;
    EXPECT_EQ(host, "/data/content/xbox/tracks/oval.fab");
    ASSERT_TRUE(HostPaths::ToHostPath("U:/profile/save.dat", host, &error)) << error;
    EXPECT_EQ(host, "/data/save/profile/save.dat");
    ASSERT_TRUE(HostPaths::ToHostPath("d:\\", host, &error));
    EXPECT_EQ(host, "/data/content");

    EXPECT_FALSE(HostPaths::ToHostPath("q:/x", host, &error));
    EXPECT_FALSE(HostPaths::ToHostPath("tracks/x", host, &error));
    EXPECT_FALSE(HostPaths::ToHostPath("d:\\xbox\\..\\..\\etc", host, &error));
    EXPECT_NE(error.find(".."), std::string::npos);
    s.Unset("content-dir");
    s.Unset("save-dir");
}

TEST(HostFile, WriteReadSeekList)
{
    const char* tmp = std::getenv("QV_TEST_TMP");
    std::string root = std::string(tmp ? tmp : "/tmp") + "/hostfile-" + std::to_string(getpid());
    std::string path = root + "/sub/data.bin";
    {
        HostFile out;
        ASSERT_TRUE(out.Open(path, HostFile::Mode::Write));
        ASSERT_TRUE(out.Write("abcdef", 6));
    }
    HostFile in;
    ASSERT_TRUE(in.Open(path, HostFile::Mode::Read));
    EXPECT_EQ(in.Size(), 6u);
    char buf[4] = {};
    ASSERT_TRUE(in.Seek(2));
    ASSERT_TRUE(in.Read(buf, 3));
    EXPECT_EQ(std::string(buf, 3), "cde");
    EXPECT_EQ(in.Tell(), 5u);
    EXPECT_FALSE(in.Read(buf, 4)) << "a short read at the end fails";
    platform::HostFileTime t;
    ASSERT_TRUE(in.Time(t));
    EXPECT_GE(t.year, 2020);

    EXPECT_FALSE(in.Open(root + "/sub", HostFile::Mode::Read)) << "a folder is not a file";
    std::vector<std::string> files, dirs;
    ASSERT_TRUE(HostFile::ListFiles(root + "/sub", files));
    ASSERT_TRUE(HostFile::ListDirectories(root, dirs));
    EXPECT_EQ(files, std::vector<std::string>{"data.bin"});
    EXPECT_EQ(dirs, std::vector<std::string>{"sub"});
    EXPECT_TRUE(HostFile::Remove(path));
}
