/*
 * Checks how console paths become host paths, what keeps a name inside its folder, and how a host
 * file is written, committed, read and listed. Containment is tested twice: on the text of a name
 * alone, and on disk, where links are followed. The settings are shared by the whole process, so
 * the tests that set them unset them at their end. Tests that touch the disk work in a folder
 * named by process id and remove it afterwards.
 */
#include "platform/files/HostFile.h"
#include "platform/files/HostPaths.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using platform::HostFile;
using platform::HostPaths;
using platform::PlatformSettings;

// Judged on the text alone; nothing named here has to exist. Both slashes separate parts, and ..
// counts only as a whole part, so a..b/c passes while tracks\..\x is refused, although it would
// end inside the folder.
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

// The drive prefix gives way to its setting's folder and backslashes become slashes; the bare root
// yields the folder with no slash at its end. The test creates neither folder, so the mapping must
// not depend on their being there.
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
    // The text comes from the last refusal, which has to name the .. as its reason.
    EXPECT_NE(error.find(".."), std::string::npos);
    s.Unset("content-dir");
    s.Unset("save-dir");
}

TEST(HostPaths, ToolsReadTheContentSettingElseTheContentBesideThem)
{
    // Cleared so that a value in the environment the tests run under cannot decide the folder.
    unsetenv("QV_CONTENT_DIR");
    PlatformSettings& s = PlatformSettings::Instance();
    s.Unset("content-dir");
    EXPECT_EQ(HostPaths::ToolContentFolder(), HostPaths::ProgramContentFolder());
    s.Set("content-dir", "/data/content");
    EXPECT_EQ(HostPaths::ToolContentFolder(), "/data/content");
    s.Unset("content-dir");
}

TEST(HostFile, WriteReadSeekList)
{
    const char* tmp = std::getenv("QV_TEST_TMP");
    std::string root = std::string(tmp ? tmp : "/tmp") + "/hostfile-" + std::to_string(getpid());
    // The folder sub does not exist yet, so opening for writing has to create it.
    std::string path = root + "/sub/data.bin";
    {
        HostFile out;
        ASSERT_TRUE(out.Open(path, HostFile::Mode::Write));
        ASSERT_TRUE(out.Write("abcdef", 6));
        ASSERT_TRUE(out.Commit());
    }
    HostFile in;
    ASSERT_TRUE(in.Open(path, HostFile::Mode::Read));
    EXPECT_EQ(in.Size(), 6u);
    char buf[4] = {};
    ASSERT_TRUE(in.Seek(2));
    ASSERT_TRUE(in.Read(buf, 3));
    EXPECT_EQ(std::string(buf, 3), "cde");
    EXPECT_EQ(in.Tell(), 5u);
    // The position is 5 of 6, so one byte is left for the 4 asked. HostDiskCalls::Read reports
    // such a read as a success with a smaller count; this one fails.
    EXPECT_FALSE(in.Read(buf, 4)) << "a short read at the end fails";
    platform::HostFileTime t;
    ASSERT_TRUE(in.Time(t));
    EXPECT_GE(t.year, 2020);

    EXPECT_FALSE(in.Open(root + "/sub", HostFile::Mode::Read)) << "a folder is not a file";
    std::vector<std::string> files, dirs;
    ASSERT_TRUE(HostFile::ListFiles(root + "/sub", files));
    ASSERT_TRUE(HostFile::ListDirectories(root, dirs));
    // The lists hold bare names, not paths, and data.bin alone shows that the commit left no other
    // file beside it.
    EXPECT_EQ(files, std::vector<std::string>{"data.bin"});
    EXPECT_EQ(dirs, std::vector<std::string>{"sub"});
    EXPECT_TRUE(HostFile::Remove(path));
    std::filesystem::remove_all(root);
}

// A name below a drive's folder may not lead out of it through a link: a
// link to a place inside is followed, one to a place outside or to nowhere
// is refused, and the folder itself may be a link.
TEST(HostPaths, LinksMayNotLeadOutOfTheFolder)
{
    const char* tmp = std::getenv("QV_TEST_TMP");
    const std::filesystem::path root =
        std::filesystem::path(tmp ? tmp : "/tmp") / ("links-" + std::to_string(getpid()));
    // Creating a link throws when its name is taken, so leftovers of an earlier run have to go
    // first.
    std::filesystem::remove_all(root);
    const std::filesystem::path folder = root / "content";
    const std::filesystem::path outside = root / "outside";
    std::filesystem::create_directories(folder / "tracks");
    std::filesystem::create_directories(outside);
    std::ofstream(folder / "tracks" / "a.fab") << "a";
    std::ofstream(outside / "secret.fab") << "s";
    std::filesystem::create_symlink(folder / "tracks", folder / "inside");
    std::filesystem::create_symlink(outside, folder / "away");
    std::filesystem::create_symlink(outside / "secret.fab", folder / "tracks" / "secret.fab");
    std::filesystem::create_symlink(root / "nowhere", folder / "dangling");
    std::filesystem::create_symlink(folder, root / "linked-content");

    const std::string f = folder.string();
    struct Case {
        std::string path;
        bool stays;
    } cases[] = {
        {f + "/tracks/a.fab", true},
        {f + "/tracks/new/b.fab", true},        // not there yet
        {f + "/inside/a.fab", true},            // a link that stays inside
        {f + "/away/secret.fab", false},        // a folder link that leaves
        {f + "/away/not-there.fab", false},
        {f + "/tracks/secret.fab", false},      // a file link that leaves
        {f + "/dangling", false},               // a link to nowhere
        {f + "/dangling/x.fab", false},
        {(root / "elsewhere.fab").string(), false}, // not below the folder at all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostPaths::StaysInside(f, c.path), c.stays) << c.path;
    }
    // Here the folder itself is reached through a link, so comparing the resolved file with the
    // unresolved folder name would wrongly refuse tracks/a.fab.
    const std::string linked = (root / "linked-content").string();
    EXPECT_TRUE(HostPaths::StaysInside(linked, linked + "/tracks/a.fab"));
    EXPECT_FALSE(HostPaths::StaysInside(linked, linked + "/away/secret.fab"));
    // A folder that does not exist still contains what is named below it.
    EXPECT_TRUE(HostPaths::StaysInside((root / "no-such-folder").string(), (root / "no-such-folder/x").string()));
    std::filesystem::remove_all(root);
}
