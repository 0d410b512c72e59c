// Writing disk files: the sizes of the device writes, seeks, and failures
// that the writer reports.
#include "services/disk/fcDiskOutputFileXbox.h"

#include "DiskTestSupport.h"
#include "core/files/FiOutputFile.h"

#include <memory>

namespace {

using Kind = platform::CountingDiskCalls::Kind;
using Sizes = std::vector<u32>;

class fcDiskOutputFileXboxTest : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        m_volume = MakeVolume(FiFileVolume::kLocationUser, "");
        ASSERT_NE(m_volume, nullptr);
    }
    void TearDown() override
    {
        if (m_volume != nullptr) {
            m_volume->Destroy();
        }
        DriveTest::TearDown();
    }

    std::unique_ptr<FiOutputFile> Create(const char* name) { return std::unique_ptr<FiOutputFile>(m_volume->OpenWrite(name)); }

    FiFileVolume* m_volume = nullptr;
};

} // namespace

TEST_F(fcDiskOutputFileXboxTest, WritesInWholeBuffersAndTheRestAtTheClose)
{
    struct Case {
        const char* what;
        Sizes writes; // bytes of each Write call
        Sizes device; // bytes of each device write, the close's included
    };
    const Case cases[] = {
        {"40,000 bytes at once", {40000}, {32768, 7232}},
        {"in two writes", {30000, 10000}, {32768, 7232}},
        {"exactly one buffer", {32768}, {32768}},
        {"one byte", {1}, {1}},
        {"nothing", {}, {}},
        {"three buffers and a byte", {98305}, {32768, 32768, 32768, 1}},
    };
    for (const Case& c : cases) {
        u32 total = 0;
        for (u32 n : c.writes) {
            total += n;
        }
        const std::vector<unsigned char> bytes = PatternBytes(total);
        ScopedCountingCalls counting;
        std::unique_ptr<FiOutputFile> file = Create("out/New.bin");
        ASSERT_NE(file, nullptr) << c.what;
        EXPECT_EQ(file->GetName(), "u:/out/New.bin");
        u32 at = 0;
        for (u32 n : c.writes) {
            ASSERT_TRUE(file->Write(bytes.data() + at, n)) << c.what;
            at += n;
        }
        EXPECT_EQ(file->GetSize(), total) << c.what;
        EXPECT_TRUE(file->Close()) << c.what;
        EXPECT_EQ(counting.calls.SizesOf(Kind::Write), c.device) << c.what;
        // Created in lower case, as every name a write makes.
        EXPECT_EQ(ReadHostFile("drives/u/out/new.bin"), bytes) << c.what;
        // Closed: nothing more goes in.
        EXPECT_FALSE(file->Write(bytes.data(), 1)) << c.what;
    }
}

TEST_F(fcDiskOutputFileXboxTest, SeekWritesOutAndStopsAtTheSize)
{
    {
        ScopedCountingCalls counting;
        std::unique_ptr<FiOutputFile> file = Create("seek.bin");
        ASSERT_NE(file, nullptr);
        const unsigned char ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        ASSERT_TRUE(file->Write(ten, 10));
        ASSERT_TRUE(file->Seek(4));
        EXPECT_EQ(counting.calls.SizesOf(Kind::Write), Sizes{10});
        const unsigned char two[2] = {0xA0, 0xA1};
        ASSERT_TRUE(file->Write(two, 2));
        EXPECT_EQ(file->GetSize(), 10u);
        EXPECT_EQ(file->Tell(), 6u);
        EXPECT_FALSE(file->IsEnd());
        ASSERT_TRUE(file->Seek(50)); // stops at the size
        EXPECT_EQ(file->Tell(), 10u);
        EXPECT_TRUE(file->IsEnd());
        EXPECT_EQ(counting.calls.SizesOf(Kind::Write), (Sizes{10, 2}));
        ASSERT_TRUE(file->Seek(10)); // nothing buffered: no write
        EXPECT_EQ(counting.calls.SizesOf(Kind::Write), (Sizes{10, 2}));
        // Deleted without Close: the destructor writes out and closes.
    }
    EXPECT_EQ(ReadHostFile("drives/u/seek.bin"), (std::vector<unsigned char>{0, 1, 2, 3, 0xA0, 0xA1, 6, 7, 8, 9}));
}

TEST_F(fcDiskOutputFileXboxTest, AFullDiskFailsTheWriteOrTheClose)
{
    struct Case {
        const char* what;
        u32 room;      // bytes the disk takes
        u32 write;     // one Write of this many bytes
        bool written;  // what Write answers
        bool closed;   // what Close answers
    };
    const Case cases[] = {
        {"room for all", 40000, 40000, true, true},
        {"the last block does not fit: the close fails", 39999, 40000, true, false},
        {"a small file on a full disk: the close fails", 0, 10, true, false},
        {"the first block does not fit: the write fails", 32767, 40000, false, false},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> bytes = PatternBytes(c.write);
        ScopedCountingCalls counting;
        counting.calls.SetWriteRoom(c.room);
        std::unique_ptr<FiOutputFile> file = Create("full.bin");
        ASSERT_NE(file, nullptr) << c.what;
        EXPECT_EQ(file->Write(bytes.data(), c.write), c.written) << c.what;
        if (!c.written) {
            // The file is incomplete from there on: everything else fails too.
            EXPECT_FALSE(file->Write(bytes.data(), 1)) << c.what;
            EXPECT_FALSE(file->Seek(0)) << c.what;
        }
        EXPECT_EQ(file->Close(), c.closed) << c.what;
        EXPECT_EQ(file->Close(), c.closed) << c.what << " (again)";
    }
}

TEST_F(fcDiskOutputFileXboxTest, AFailureOnlyTheDestructorSeesIsReported)
{
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full to fail writes";
    }
    // The save drive in /dev: "u:\full" is the host's always-full device.
    platform::PlatformSettings::Instance().Set("save-dir", "/dev");
    std::unique_ptr<FiOutputFile> file = Create("full");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Write("0123456789", 10));
    ::testing::internal::CaptureStderr();
    file.reset();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not write \"u:/full\""), std::string::npos) << said;

    file = Create("full");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Write("0123456789", 10));
    EXPECT_FALSE(file->Close()); // seen by the caller: nothing more is said
    ::testing::internal::CaptureStderr();
    file.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
