/*
 * These tests run AttachmentFiles against a real temporary folder tree. Uploads are read from
 * z/attachment/data.bin and downloads land in z/download/<name>/data.bin, while files placed
 * beside z stand for what must not be reached through links. Both directions refuse 65537 bytes,
 * and the upload test also shows that exactly 65536 pass.
 */
#include "platform/online/AttachmentFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using platform::online::AttachmentFiles;
namespace fs = std::filesystem;

namespace {

// The process id keeps test processes running side by side apart. Tests within one process share
// the path, so the tree is cleared before use as well as after. Only the attachment folder is
// made; WriteDownload has to create its own.
struct tcCache {
    tcCache()
    {
        const char* tmp = std::getenv("QV_TEST_TMP");
        root = fs::path(tmp != nullptr ? tmp : "/tmp") / ("attachments-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "z" / "attachment");
    }
    ~tcCache() { fs::remove_all(root); }
    std::string Cache() const { return (root / "z").string(); }
    fs::path root;
};

} // namespace

TEST(OnlineAttachmentFiles, OnlyARegularFileOfAtMost64KiBGoesUp)
{
    tcCache c;
    const fs::path data = c.root / "z" / "attachment" / "data.bin";
    std::string out;
    std::string why;
    EXPECT_FALSE(AttachmentFiles::ReadUpload(c.Cache(), out, why));  // none
    std::ofstream(c.root / "secret") << "not for the service";
    fs::create_symlink(c.root / "secret", data);
    EXPECT_FALSE(AttachmentFiles::ReadUpload(c.Cache(), out, why)) << "a link is followed";
    // A refused link must not leave any of the secret's text in the output.
    EXPECT_TRUE(out.empty());
    // The link has to go first, or the stream below would write through it into the secret file.
    fs::remove(data);
    std::ofstream(data, std::ios::binary) << std::string(65537, 'x');
    EXPECT_FALSE(AttachmentFiles::ReadUpload(c.Cache(), out, why));
    // Cutting off one byte brings the same file to the limit exactly, so size alone decides
    // between the two results.
    fs::resize_file(data, 65536);
    ASSERT_TRUE(AttachmentFiles::ReadUpload(c.Cache(), out, why)) << why;
    EXPECT_EQ(out.size(), 65536u);
    // A linked attachment folder is refused too.
    fs::rename(c.root / "z" / "attachment", c.root / "elsewhere");
    // The data file behind the link is the one just accepted, so only the linked folder can cause
    // the refusal.
    fs::create_directory_symlink(c.root / "elsewhere", c.root / "z" / "attachment");
    EXPECT_FALSE(AttachmentFiles::ReadUpload(c.Cache(), out, why));
}

TEST(OnlineAttachmentFiles, DownloadsLandUnderServiceMadeNamesOnly)
{
    tcCache c;
    std::string why;
    // The last name uses only digits and a lower-case letter, like the accepted "a1b2", but is 41
    // characters long.
    for (const char* name : {"../x", "a/b", "", "UPPER", ".", "0123456789012345678901234567890123456789z"}) {
        EXPECT_FALSE(AttachmentFiles::WriteDownload(c.Cache(), name, "QVAT", why)) << name;
    }
    EXPECT_FALSE(AttachmentFiles::WriteDownload(c.Cache(), "big", std::string(65537, 'x'), why));
    ASSERT_TRUE(AttachmentFiles::WriteDownload(c.Cache(), "a1b2", "QVAT-rest", why)) << why;
    const fs::path landed = c.root / "z" / "download" / "a1b2" / "data.bin";
    ASSERT_TRUE(fs::is_regular_file(landed));
    // The owner's execute bit and every group and other bit must be clear: mode 0600 passes, 0644
    // does not.
    EXPECT_EQ(fs::status(landed).permissions() & (fs::perms::owner_exec | fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    std::uint8_t head[4] = {};
    // The result is the number of bytes read, here 4 of the 9 written; a refused name or a missing
    // file gives -1.
    EXPECT_EQ(AttachmentFiles::ReadHead(c.Cache(), "a1b2", head), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 4), "QVAT");
    EXPECT_EQ(AttachmentFiles::ReadHead(c.Cache(), "../a1b2", head), -1);
    EXPECT_EQ(AttachmentFiles::ReadHead(c.Cache(), "none", head), -1);
    // A link planted where the file goes is refused, not followed.
    std::ofstream(c.root / "target") << "kept";
    // The folder itself is an ordinary one, which leaves the linked file as the only reason to
    // refuse.
    fs::create_directories(c.root / "z" / "download" / "c3");
    fs::create_symlink(c.root / "target", c.root / "z" / "download" / "c3" / "data.bin");
    EXPECT_FALSE(AttachmentFiles::WriteDownload(c.Cache(), "c3", "QVAT", why));
    // The return value alone would not show a write that went through the link, so the target's
    // text is checked too.
    std::ifstream kept(c.root / "target");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
}
