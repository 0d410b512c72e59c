// The console's file calls on host folders: paths in any case, what a write
// creates, directory entries, error codes and sector sizes.
#include "platform/files/HostDiskCalls.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using platform::DiskEntry;
using platform::DiskOpenMode;
using platform::HostDiskCalls;

namespace {

// The drives d: and u: in a folder of the test's own.
class HostDiskCallsTest : public ::testing::Test {
protected:
    // Each test gets a folder of its own, named by process id and test name, so tests running side
    // by side do not share files. The drive settings are in place before the test body makes its
    // first call.
    void SetUp() override
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                 ("hostdisk-" + std::to_string(getpid()) + "-" + info->name());
        // A process id can come round again, so files left by a run that ended early are cleared
        // first; remove_all does not mind a missing folder.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "d");
        std::filesystem::create_directories(m_root / "u");
        platform::PlatformSettings::Instance().Set("content-dir", (m_root / "d").string());
        platform::PlatformSettings::Instance().Set("save-dir", (m_root / "u").string());
    }
    void TearDown() override
    {
        platform::PlatformSettings::Instance().Unset("content-dir");
        platform::PlatformSettings::Instance().Unset("save-dir");
        std::filesystem::remove_all(m_root);
    }

    // Puts a file on the host directly, without m_calls, so its name keeps the case given. The
    // path starts with the drive's folder, d or u. The temporary stream closes at the end of its
    // statement, so the file is complete for the next call.
    void Write(const std::string& relative, const std::string& bytes = "x") const
    {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path m_root;
    HostDiskCalls m_calls;
};

} // namespace

TEST_F(HostDiskCallsTest, PathsResolveWhateverTheCase)
{
    Write("d/Xbox/Tracks/OVAL.fab");
    struct Case {
        const char* path;
        bool forWriting;
        const char* host; // below the test's folder; null when refused
        std::uint32_t error;
    };
    // Reading needs the whole path to exist: a missing last name gives file not found, a missing
    // folder path not found. Writing accepts missing names: parts that exist keep the disk's
    // spelling and new ones are lowered, so xbox\New\Folder\File.BIN becomes
    // Xbox/new/folder/file.bin. A .. is refused in both modes.
    const Case cases[] = {
        {"d:\\xbox\\tracks\\oval.fab", false, "d/Xbox/Tracks/OVAL.fab", 0},
        {"D:/XBOX/TRACKS/OVAL.FAB", false, "d/Xbox/Tracks/OVAL.fab", 0},
        {"d:\\\\xbox\\\\tracks\\oval.fab", false, "d/Xbox/Tracks/OVAL.fab", 0},
        {"d:\\xbox\\tracks\\strip.fab", false, nullptr, platform::kDiskErrorFileNotFound},
        {"d:\\xbox\\rings\\rings.fab", false, nullptr, platform::kDiskErrorPathNotFound},
        {"d:\\xbox\\tracks\\strip.fab", true, "d/Xbox/Tracks/strip.fab", 0},
        {"d:\\xbox\\New\\Folder\\File.BIN", true, "d/Xbox/new/folder/file.bin", 0},
        {"d:\\xbox\\..\\..\\secret", false, nullptr, platform::kDiskErrorBadName},
        {"d:\\xbox\\..\\..\\secret", true, nullptr, platform::kDiskErrorBadName},
        {"xbox\\tracks", false, nullptr, platform::kDiskErrorBadName},
        {"q:\\xbox", false, nullptr, platform::kDiskErrorPathNotFound},
    };
    for (const Case& c : cases) {
        std::string host;
        std::uint32_t error = 0;
        const bool resolved = m_calls.Resolve(c.path, c.forWriting, host, error);
        EXPECT_EQ(resolved, c.host != nullptr) << c.path;
        if (c.host != nullptr) {
            EXPECT_EQ(host, (m_root / c.host).string()) << c.path;
        } else {
            EXPECT_EQ(error, c.error) << c.path;
        }
    }
}

TEST_F(HostDiskCallsTest, OpensReadsWritesAndSaysWhyNot)
{
    Write("d/File.Bin", "0123456789");
    std::filesystem::create_directories(m_root / "d/folder");

    platform::DiskFile* file = m_calls.Open("d:\\file.bin", DiskOpenMode::Read);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(m_calls.GetSize(file), 10u);
    char buffer[32] = {};
    std::uint32_t done = 0;
    // Past the end is a short read, not a failure.
    EXPECT_TRUE(m_calls.Read(file, buffer, 32, done));
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(m_calls.SetPointer(file, 4), 4);
    EXPECT_TRUE(m_calls.Read(file, buffer, 3, done));
    // The buffer still holds the first read's bytes behind the new ones, 4563456789, so only the
    // first done bytes are compared.
    EXPECT_EQ(std::string(buffer, done), "456");
    platform::HostFileTime time;
    EXPECT_TRUE(m_calls.GetTime(file, time));
    EXPECT_GE(time.year, 2000);
    m_calls.Close(file);

    struct Case {
        const char* path;
        DiskOpenMode mode;
        std::uint32_t error;
    };
    // A folder opened as a file fails differently by mode: not found for reading, access denied
    // for writing. A file used as a folder counts as a missing path. The .. row points into the
    // other drive's folder, which exists, and is still a bad name.
    const Case cases[] = {
        {"d:\\missing.bin", DiskOpenMode::Read, platform::kDiskErrorFileNotFound},
        {"d:\\missing\\file.bin", DiskOpenMode::Read, platform::kDiskErrorPathNotFound},
        {"d:\\folder", DiskOpenMode::Read, platform::kDiskErrorFileNotFound},
        {"d:\\folder", DiskOpenMode::Write, platform::kDiskErrorAccessDenied},
        {"d:\\..\\u\\x", DiskOpenMode::Read, platform::kDiskErrorBadName},
        {"d:\\file.bin\\inside", DiskOpenMode::Read, platform::kDiskErrorPathNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_calls.Open(c.path, c.mode), nullptr) << c.path;
        EXPECT_EQ(m_calls.GetLastError(), c.error) << c.path;
    }

    // Neither Saves nor the file exists yet: opening for writing creates the folder, and both
    // names are lowered on disk.
    platform::DiskFile* out = m_calls.Open("u:\\Saves\\Slot1.DAT", DiskOpenMode::Write);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(m_calls.Write(out, "abc", 3, done));
    EXPECT_EQ(done, 3u);
    // Written beside its name, the file takes its place only when committed.
    EXPECT_FALSE(std::filesystem::exists(m_root / "u/saves/slot1.dat"));
    EXPECT_TRUE(m_calls.Commit(out));
    m_calls.Close(out);
    EXPECT_TRUE(std::filesystem::exists(m_root / "u/saves/slot1.dat"));
    // Closed uncommitted (a writer that gave up), the old file stays.
    out = m_calls.Open("u:\\Saves\\Slot1.DAT", DiskOpenMode::Write);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(m_calls.Write(out, "x", 1, done));
    m_calls.Close(out);
    // The 3 bytes are the committed abc; the single x was dropped on Close.
    EXPECT_EQ(std::filesystem::file_size(m_root / "u/saves/slot1.dat"), 3u);
}

TEST_F(HostDiskCallsTest, FindListsAFolderOrOneEntry)
{
    Write("d/tracks/Oval/oval.fab");
    Write("d/tracks/b.FAB");
    Write("d/tracks/A.fab");
    Write("d/tracks/c");

    // A slash after a folder's name lets one comparison check name, order and attribute together.
    auto names = [](const std::vector<DiskEntry>& entries) {
        std::vector<std::string> result;
        for (const DiskEntry& entry : entries) {
            const bool folder = (entry.attributes & platform::kDiskAttributeDirectory) != 0;
            result.push_back(entry.name + (folder ? "/" : ""));
        }
        return result;
    };
    std::vector<DiskEntry> entries;
    ASSERT_TRUE(m_calls.Find("d:\\TRACKS\\*", entries));
    // The two dot entries come first, then files and folders mixed, ordered without regard to
    // case. By byte value Oval would come before b.FAB, since capitals sort below small letters.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"./", "../", "A.fab", "b.FAB", "c", "Oval/"}));
    // Without the star the folder itself is the one entry, not its contents, and it is named as on
    // disk.
    ASSERT_TRUE(m_calls.Find("d:\\tracks\\oval", entries));
    EXPECT_EQ(names(entries), std::vector<std::string>{"Oval/"});
    ASSERT_TRUE(m_calls.Find("d:\\tracks\\a.FAB", entries));
    EXPECT_EQ(names(entries), std::vector<std::string>{"A.fab"});

    EXPECT_FALSE(m_calls.Find("d:\\tracks\\none", entries));
    EXPECT_EQ(m_calls.GetLastError(), platform::kDiskErrorFileNotFound);
    // The list still held A.fab from the last successful call, so a failing Find has to empty it.
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(m_calls.Find("d:\\none\\*", entries));
    EXPECT_EQ(m_calls.GetLastError(), platform::kDiskErrorPathNotFound);
    EXPECT_FALSE(m_calls.Find("d:\\", entries));
}

TEST_F(HostDiskCallsTest, AFolderChangedWithinOneTimeStampIsReadAgain)
{
    Write("d/Tracks/A.fab");
    // The folder's time stamp is pinned: a change that keeps it, as happens
    // within the time stamps' granularity.
    const auto stamp = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(m_root / "d/Tracks", stamp);
    std::string host;
    std::uint32_t error = 0;
    ASSERT_TRUE(m_calls.Resolve("d:\\tracks\\a.fab", false, host, error));
    Write("d/Tracks/B.fab");
    // Creating B.fab moved the folder's time stamp; setting it back means the stamp no longer
    // shows the change.
    std::filesystem::last_write_time(m_root / "d/Tracks", stamp);
    // The path asks for b.fab and the disk has B.fab, so on a case-sensitive host the match needs
    // the folder's current listing.
    EXPECT_TRUE(m_calls.Resolve("d:\\tracks\\b.fab", false, host, error));
    EXPECT_EQ(host, (m_root / "d/Tracks/B.fab").string());
}

// The drive letter counts in either case. z: and t: answer 512 though this fixture sets no folder
// for them, while an unknown drive and an empty path give 0.
TEST_F(HostDiskCallsTest, TheDiscHasTheLargeSectors)
{
    EXPECT_EQ(m_calls.GetSectorSize("d:\\"), 2048u);
    EXPECT_EQ(m_calls.GetSectorSize("D:\\"), 2048u);
    EXPECT_EQ(m_calls.GetSectorSize("u:\\"), 512u);
    EXPECT_EQ(m_calls.GetSectorSize("z:\\"), 512u);
    EXPECT_EQ(m_calls.GetSectorSize("t:\\"), 512u);
    EXPECT_EQ(m_calls.GetSectorSize("q:\\"), 0u);
    EXPECT_EQ(m_calls.GetSectorSize(""), 0u);
}
