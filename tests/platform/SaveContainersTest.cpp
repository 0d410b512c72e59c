// Save containers on host folders: names that cannot leave the save drive,
// listing, deleting, sizes in blocks, free space, all-or-nothing updates and
// what a stopped update leaves, and the signature of a payload.
#include "platform/files/DiskCalls.h"
#include "platform/saves/DashboardLaunch.h"
#include "platform/saves/SaveContainers.h"
#include "platform/saves/SaveSignature.h"
#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using platform::SaveContainers;
namespace fs = std::filesystem;

namespace {

// Gives each test a drive "u:\" of its own on a fresh host folder. The helpers turn console paths
// into host paths, so a test can compare what SaveContainers answers with what really lies on
// disk.
class SaveContainersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep tests that run side by side apart.
        m_root = fs::path(tmp != nullptr ? tmp : "/tmp") / ("saves-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        // Only the parent folder exists at this point. "u" is made along with the first container,
        // and the free space test relies on its absence.
        platform::PlatformSettings::Instance().Set("save-dir", (m_root / "u").string());
    }
    void TearDown() override
    {
        platform::PlatformSettings::Instance().Unset("save-dir");
        // The override is shared by the process like the setting; nullopt hands the answer back to
        // the file system.
        SaveContainers::SetFreeBytesOverride(std::nullopt);
        fs::remove_all(m_root);
    }

    // The host folder of a console path "u:\<folder>\" (or of a suffix of it).
    fs::path Host(const std::string& consolePath, const char* suffix = "") const
    {
        // Cuts the three characters "u:\" and the closing backslash: from a path of 36 characters,
        // 32 remain. The suffix joins the folder's name, so ".new" gives a folder beside the
        // container, not inside it.
        return m_root / "u" / (consolePath.substr(3, consolePath.size() - 4) + suffix);
    }
    static void WriteFile(const fs::path& path, const std::string& bytes)
    {
        // Replaces a file that exists but makes no folder. The stream is a temporary, so the file
        // is closed when the statement ends and can be read right after.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const fs::path& path)
    {
        // A missing file reads as an empty string, not as an error.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Opens (making) the container of a name; its console path.
    std::string Make(const std::u16string& name)
    {
        std::string path;
        bool created = false;
        // The container must be new: for a name already present, created would be false and the
        // test would fail.
        EXPECT_EQ(SaveContainers::Open("u:\\", name, SaveContainers::kOpenAlways, path, &created), 0u);
        EXPECT_TRUE(created);
        return path;
    }
    // One update that writes the files given.
    void Update(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files)
    {
        // New files go to the staging folder, and the container changes at the commit. Both calls
        // take the container's path; the staging path only says where to write. A failed ASSERT
        // leaves this helper, not the test that called it.
        std::string staging;
        ASSERT_EQ(SaveContainers::BeginUpdate(path, staging), 0u);
        for (const auto& [name, bytes] : files) {
            WriteFile(Host(staging) / name, bytes);
        }
        ASSERT_EQ(SaveContainers::CommitUpdate(path), 0u);
    }

    fs::path m_root;
};

} // namespace

TEST_F(SaveContainersTest, NamesChooseAFolderInsideTheDriveAndAreKeptBesideTheFiles)
{
    // The names try parent folders, both separators, a drive, no characters at all, a single zero
    // character and the greatest length. The zero is built with a count because a literal would
    // end at it and give the empty name again.
    const std::u16string names[] = {u"ABC", u"..\\..\\ETC", u"A/B", u"C:\\X", u"", std::u16string(1, u'\0'),
                                    std::u16string(SaveContainers::kMaxDisplayNameLength, u'Z')};
    for (const std::u16string& name : names) {
        const std::string path = Make(name);
        // "u:\" takes 3 characters, the folder name 32 whatever the length of the display name,
        // and the closing backslash 1.
        ASSERT_EQ(path.size(), 3u + 32u + 1u);
        EXPECT_EQ(path.substr(0, 3), "u:\\");
        EXPECT_EQ(path.back(), '\\');
        // A separator that got through from the name would put the folder at another depth and
        // fail here.
        EXPECT_EQ(Host(path).parent_path(), m_root / "u");
        EXPECT_TRUE(fs::is_directory(Host(path)));
        // Opening again finds it and makes nothing.
        std::string again;
        // Starts as true, so the check below passes only if Open writes false.
        bool created = true;
        EXPECT_EQ(SaveContainers::Open("u:\\", name, SaveContainers::kOpenExisting, again, &created), 0u);
        EXPECT_EQ(again, path);
        EXPECT_FALSE(created);
    }
    std::vector<SaveContainers::Entry> entries;
    ASSERT_TRUE(SaveContainers::List("u:\\", entries));
    ASSERT_EQ(entries.size(), std::size(names));
    for (const std::u16string& name : names) {
        // Exactly one match shows that the name comes back unchanged and that no two names share
        // an entry.
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [&](const SaveContainers::Entry& e) { return e.display_name == name; }),
                  1);
    }
    // Nothing else was made on the drive or beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1);
    // Seven names must give seven folders, with nothing left over from making them.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "u"), fs::directory_iterator()),
              static_cast<long>(std::size(names)));
}

TEST_F(SaveContainersTest, BadNamesRootsAndMissingContainersAreRefused)
{
    std::string path;
    // kOpenExisting must not make the container; the last check of this test looks at the disk for
    // it.
    EXPECT_EQ(SaveContainers::Open("u:\\", u"NONE", SaveContainers::kOpenExisting, path), platform::kDiskErrorFileNotFound);
    // One character beyond the longest name that the test above accepts.
    EXPECT_EQ(SaveContainers::Open("u:\\", std::u16string(SaveContainers::kMaxDisplayNameLength + 1, u'A'),
                                   SaveContainers::kOpenAlways, path),
              platform::kDiskErrorBadName);
    EXPECT_EQ(SaveContainers::Open("q:\\", u"A", SaveContainers::kOpenAlways, path), platform::kDiskErrorBadName);
    // The root has to be the drive alone; anything after it is refused before the name matters.
    EXPECT_EQ(SaveContainers::Open("u:\\..", u"A", SaveContainers::kOpenAlways, path), platform::kDiskErrorBadName);
    EXPECT_EQ(SaveContainers::Delete("u:\\", u"NONE"), platform::kDiskErrorFileNotFound);
    std::string staging;
    // A path that climbs out is a bad name, while a well-formed path without a container behind it
    // is a file not found.
    EXPECT_EQ(SaveContainers::BeginUpdate("u:\\..\\x\\", staging), platform::kDiskErrorBadName);
    EXPECT_EQ(SaveContainers::BeginUpdate("u:\\" + SaveContainers::FolderName(u"NONE") + "\\", staging),
              platform::kDiskErrorFileNotFound);
    std::uint32_t blocks = 0;
    EXPECT_FALSE(SaveContainers::GetBlocks("u:\\" + SaveContainers::FolderName(u"NONE") + "\\", blocks));
    EXPECT_FALSE(fs::exists(m_root / "u" / SaveContainers::FolderName(u"NONE")));
}

TEST_F(SaveContainersTest, FoldersThatAreNoContainersAreNotListed)
{
    const std::string path = Make(u"KEEP");
    fs::create_directories(m_root / "u" / "notes");
    // A name file that does not give its folder's name (copied elsewhere).
    const fs::path stranger = m_root / "u" / SaveContainers::FolderName(u"OTHER");
    fs::create_directories(stranger);
    // The copied file says KEEP, which does not belong to the folder made for OTHER.
    fs::copy_file(Host(path) / SaveContainers::kDisplayNameFile, stranger / SaveContainers::kDisplayNameFile);
    // A name file of an odd length.
    const fs::path odd = m_root / "u" / SaveContainers::FolderName(u"ODD");
    fs::create_directories(odd);
    // Names are stored as 16-bit characters, so three bytes cannot be a whole name.
    WriteFile(odd / SaveContainers::kDisplayNameFile, "abc");
    std::vector<SaveContainers::Entry> entries;
    ASSERT_TRUE(SaveContainers::List("u:\\", entries));
    // The two faulty folders hold nothing but a name file. With a save.dat beside it, such a
    // folder is listed as damaged, as the next test shows.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].display_name, u"KEEP");
    EXPECT_EQ(entries[0].path, path);
}

TEST_F(SaveContainersTest, AContainerWhoseNameFileIsDamagedIsListedAsDamagedAndNeverTakenOver)
{
    struct sCase {
        const char* what;
        std::string bytes;  // the name file's new bytes; "-" deletes it
        std::uint32_t existing;  // what opening it without making answers
    };
    // The last row spells BOB in 16-bit characters, with the length given so that the zero bytes
    // are kept. A readable name of another container answers access denied; a name file that is
    // unreadable or gone answers file not found.
    const sCase cases[] = {
        {"cut to 3 bytes", "A\0C", platform::kDiskErrorFileNotFound},
        {"600 bytes", std::string(600, 'A'), platform::kDiskErrorFileNotFound},
        {"deleted", "-", platform::kDiskErrorFileNotFound},
        {"another name's", std::string("B\0O\0B\0", 6), platform::kDiskErrorAccessDenied},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Make(u"ACE");
        // The save.dat gives the folder something to lose, which is what sets it apart from the
        // folders skipped in the test above.
        Update(path, {{"save.dat", "progress"}});
        const fs::path nameFile = Host(path) / SaveContainers::kDisplayNameFile;
        if (c.bytes == "-") {
            fs::remove(nameFile);
        } else {
            WriteFile(nameFile, c.bytes);
        }
        std::vector<SaveContainers::Entry> entries;
        ASSERT_TRUE(SaveContainers::List("u:\\", entries));
        ASSERT_EQ(entries.size(), 1u);
        // The path is still reported although the name is not, so the entry can be traced to its
        // folder.
        EXPECT_TRUE(entries[0].name_damaged);
        EXPECT_EQ(entries[0].path, path);
        EXPECT_EQ(entries[0].display_name, u"");
        std::string opened;
        std::string why;
        bool created = true;
        // kOpenAlways would normally make the container. Here it must refuse, because a new one
        // would take the place of the save that is still there; the reason comes back in why.
        EXPECT_EQ(SaveContainers::Open("u:\\", u"ACE", SaveContainers::kOpenAlways, opened, &created, &why),
                  platform::kDiskErrorAccessDenied);
        EXPECT_FALSE(created);
        EXPECT_NE(why.find("holds a save whose name file"), std::string::npos) << why;
        EXPECT_EQ(SaveContainers::Open("u:\\", u"ACE", SaveContainers::kOpenExisting, opened), c.existing);
        // None of the calls above may have touched the save itself.
        EXPECT_EQ(ReadFile(Host(path) / "save.dat"), "progress");
        // Takes the folder away directly, so that the next row can make the container anew.
        fs::remove_all(Host(path));
    }
}

TEST_F(SaveContainersTest, AnUpdateReplacesWhatItWritesAndKeepsTheRest)
{
    const std::string path = Make(u"PROFILE");
    // Three updates write different sets of files, and the result mixes them: save.dat from the
    // third, replay.dat from the second, extra_info.dat from the first. A commit therefore has to
    // carry over the files it was not given.
    Update(path, {{"save.dat", "one"}, {"extra_info.dat", "first"}});
    Update(path, {{"replay.dat", "two"}});
    Update(path, {{"save.dat", "three"}});
    EXPECT_EQ(ReadFile(Host(path) / "save.dat"), "three");
    EXPECT_EQ(ReadFile(Host(path) / "replay.dat"), "two");
    EXPECT_EQ(ReadFile(Host(path) / "extra_info.dat"), "first");
    // Nothing is left beside the container.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "u"), fs::directory_iterator()), 1);
    // An abandoned update changes nothing.
    std::string staging;
    ASSERT_EQ(SaveContainers::BeginUpdate(path, staging), 0u);
    WriteFile(Host(staging) / "save.dat", "four");
    // Takes the container's path, as the commit does, and removes the staging folder with the file
    // just written.
    SaveContainers::AbandonUpdate(path);
    EXPECT_EQ(ReadFile(Host(path) / "save.dat"), "three");
    EXPECT_FALSE(fs::exists(Host(staging)));
}

// Each state that a stop can leave, and what the next open finds.
TEST_F(SaveContainersTest, WhatAStoppedUpdateLeavesIsSettledOnTheNextOpen)
{
    // The flags say which folders lie on the drive: base is the container itself, staging its
    // ".new", replaced its ".old" and deleted its ".del" folder.
    struct Case {
        const char* what;
        bool base, staging, replaced, deleted;
        const char* expected; // the save.dat found, or null for no container
    };
    // The ".old" folder decides. Without it the update had not begun to replace anything, so the
    // container stays and ".new" is dropped. With it the new files were complete: ".new" becomes
    // the container if there is none, and ".old" goes. A ".del" folder alone means that the delete
    // is carried through.
    const Case cases[] = {
        {"stopped while writing the new files", true, true, false, false, "old"},
        {"stopped after moving the old files aside", false, true, true, false, "new"},
        {"stopped before removing the old files", true, false, true, false, "new"},
        {"stopped while deleting", false, false, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Make(u"STOP");
        const fs::path base = Host(path);
        // Kept so that the folders built by hand carry the right name file; without it they would
        // not pass as this container.
        const std::string nameFile = ReadFile(base / SaveContainers::kDisplayNameFile);
        fs::remove_all(base);
        auto fill = [&](const char* suffix, const char* data) {
            fs::create_directories(Host(path, suffix));
            WriteFile(Host(path, suffix) / SaveContainers::kDisplayNameFile, nameFile);
            WriteFile(Host(path, suffix) / "save.dat", data);
        };
        if (c.base) {
            // When ".old" lies beside the container, the new files have already moved into place.
            fill("", c.replaced ? "new" : "old");
        }
        if (c.staging) {
            fill(".new", "new");
        }
        if (c.replaced) {
            fill(".old", "old");
        }
        if (c.deleted) {
            fill(".del", "old");
        }
        std::string found;
        // Opening settles the leftovers. kOpenExisting is used so that the deleted container is
        // reported missing and not made again.
        const std::uint32_t error = SaveContainers::Open("u:\\", u"STOP", SaveContainers::kOpenExisting, found);
        if (c.expected == nullptr) {
            EXPECT_EQ(error, platform::kDiskErrorFileNotFound);
        } else {
            ASSERT_EQ(error, 0u);
            EXPECT_EQ(ReadFile(Host(found) / "save.dat"), c.expected);
        }
        // The suffixed folders must be gone as well, which leaves one folder, or none after the
        // delete.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "u"), fs::directory_iterator()),
                  c.expected != nullptr ? 1 : 0);
        // The answer is ignored, because the last row leaves nothing to delete.
        SaveContainers::Delete("u:\\", u"STOP");
    }
}

TEST_F(SaveContainersTest, DeleteTakesTheContainerAndItsFiles)
{
    const std::string path = Make(u"GONE");
    Update(path, {{"save.dat", "x"}});
    const std::string kept = Make(u"KEPT");
    EXPECT_EQ(SaveContainers::Delete("u:\\", u"GONE"), 0u);
    EXPECT_FALSE(fs::exists(Host(path)));
    // A neighbour on the same drive must survive the delete.
    EXPECT_TRUE(fs::exists(Host(kept)));
    EXPECT_EQ(SaveContainers::Delete("u:\\", u"GONE"), platform::kDiskErrorFileNotFound);
}

TEST_F(SaveContainersTest, BlocksCountEachFileInWholeSixteenKilobyteBlocks)
{
    const std::string path = Make(u"SIZES");
    std::uint32_t blocks = 0;
    ASSERT_TRUE(SaveContainers::GetBlocks(path, blocks));
    EXPECT_EQ(blocks, 1u); // the name
    // 16384 bytes fill exactly one block and 16385 need two. With one for the name file, the total
    // is 1 + 1 + 2 = 4.
    Update(path, {{"save.dat", std::string(16384, 'a')}, {"extra_info.dat", std::string(16385, 'b')}});
    ASSERT_TRUE(SaveContainers::GetBlocks(path, blocks));
    EXPECT_EQ(blocks, 1u + 1u + 2u);
}

TEST_F(SaveContainersTest, FreeSpaceComesFromTheFileSystemUnlessFixed)
{
    std::uint64_t bytes = 0;
    // The drive's folder is not made yet: its file system answers.
    ASSERT_TRUE(SaveContainers::GetFreeBytes("u:\\", bytes));
    EXPECT_GT(bytes, 0u);
    SaveContainers::SetFreeBytesOverride(12345);
    ASSERT_TRUE(SaveContainers::GetFreeBytes("u:\\", bytes));
    EXPECT_EQ(bytes, 12345u);
    // The override fixes the amount but does not make an unknown drive valid.
    EXPECT_FALSE(SaveContainers::GetFreeBytes("q:\\", bytes));
    // The setting "save-free-blocks" caps either answer.
    platform::PlatformSettings::Instance().Set("save-free-blocks", "0");
    // The override still says 12345 here, and the cap of 0 blocks brings it down to 0.
    ASSERT_TRUE(SaveContainers::GetFreeBytes("u:\\", bytes));
    EXPECT_EQ(bytes, 0u);
    SaveContainers::SetFreeBytesOverride(std::nullopt);
    // With the override gone, the cap works on the file system's own figure. It only lowers that
    // figure, so the host needs at least three blocks free for this check to hold.
    platform::PlatformSettings::Instance().Set("save-free-blocks", "3");
    ASSERT_TRUE(SaveContainers::GetFreeBytes("u:\\", bytes));
    EXPECT_EQ(bytes, 3u * SaveContainers::kBlockSize);
    // TearDown does not clear this setting, and left in place it would cap the free space seen by
    // later tests.
    platform::PlatformSettings::Instance().Unset("save-free-blocks");
}

TEST(SaveSignatureTest, TwentyBytesThatFollowThePayloadAlone)
{
    const std::string payload(1000, 'p');
    std::uint8_t whole[platform::SaveSignature::kSize];
    ASSERT_TRUE(platform::SaveSignature::Of(payload.data(), payload.size(), whole));
    // Chunked input gives the same bytes as one block.
    platform::SaveSignature chunked;
    ASSERT_TRUE(chunked.Begin());
    // 300 and 700 bytes make up the same 1000 in the same order; where the input is split must not
    // matter.
    ASSERT_TRUE(chunked.Update(payload.data(), 300));
    ASSERT_TRUE(chunked.Update(payload.data() + 300, 700));
    std::uint8_t parts[platform::SaveSignature::kSize];
    ASSERT_TRUE(chunked.End(parts));
    EXPECT_TRUE(std::equal(std::begin(whole), std::end(whole), std::begin(parts)));
    // One changed byte changes it.
    std::string changed = payload;
    // Flips the lowest bit of one byte, which turns a "p" into a "q" and leaves the length as it
    // was.
    changed[500] ^= 1;
    std::uint8_t other[platform::SaveSignature::kSize];
    ASSERT_TRUE(platform::SaveSignature::Of(changed.data(), changed.size(), other));
    EXPECT_FALSE(std::equal(std::begin(whole), std::end(whole), std::begin(other)));
    // End without Begin, or twice, fails.
    EXPECT_FALSE(chunked.End(parts));
    // The first End closed the run, so a second End and a further Update are both refused.
    EXPECT_FALSE(chunked.Update("x", 1));
}

TEST(DashboardLaunchTest, TheRequestIsKeptAndTheCallComesBack)
{
    const std::uint8_t data[] = {2, 0, 0, 0, 0, 0, 0, 0, 0x75, 0, 0, 0, 9, 0, 0, 0};
    // The call returns false to its caller, and the bytes can be read back afterwards exactly as
    // they were passed.
    EXPECT_FALSE(platform::LaunchDashboard(data, sizeof data));
    EXPECT_EQ(platform::LastDashboardLaunch(), std::vector<std::uint8_t>(std::begin(data), std::end(data)));
    // The request is held outside the test, so it would stay visible to later code until it is
    // cleared.
    platform::ClearLastDashboardLaunch();
    EXPECT_TRUE(platform::LastDashboardLaunch().empty());
}
