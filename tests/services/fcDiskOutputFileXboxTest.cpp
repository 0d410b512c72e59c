#include "services/disk/fcDiskOutputFileXbox.h"

#include "DiskTestSupport.h"

#include <memory>

namespace {

using fcDiskOutputFileXboxTest = DiskTest;

} // namespace

TEST_F(fcDiskOutputFileXboxTest, WritesInWholeBuffersAndTheRestAtTheClose)
{
    const std::vector<unsigned char> bytes = PatternBytes(40000);
    std::unique_ptr<fcDiskOutputFileXbox> file(fcDiskOutputFileXbox::Open(Path("out/new.bin"), "u:/out/new.bin"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetName(), "u:/out/new.bin");
    ASSERT_TRUE(file->Write(bytes.data(), 30000));
    EXPECT_EQ(file->GetDeviceWriteCount(), 0u);
    ASSERT_TRUE(file->Write(bytes.data() + 30000, 10000));
    EXPECT_EQ(file->GetDeviceWriteCount(), 1u);
    EXPECT_EQ(file->GetSize(), 40000u);
    EXPECT_TRUE(file->Close());
    EXPECT_EQ(file->GetDeviceWriteCount(), 2u);
    EXPECT_EQ(ReadHostFile("out/new.bin"), bytes);
    // Closed: nothing more goes in.
    EXPECT_FALSE(file->Write(bytes.data(), 1));
}

TEST_F(fcDiskOutputFileXboxTest, SeekWritesOutAndStopsAtTheSize)
{
    {
        std::unique_ptr<fcDiskOutputFileXbox> file(fcDiskOutputFileXbox::Open(Path("seek.bin"), "u:/seek.bin"));
        ASSERT_NE(file, nullptr);
        const unsigned char ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        ASSERT_TRUE(file->Write(ten, 10));
        ASSERT_TRUE(file->Seek(4));
        EXPECT_EQ(file->GetDeviceWriteCount(), 1u);
        const unsigned char two[2] = {0xA0, 0xA1};
        ASSERT_TRUE(file->Write(two, 2));
        EXPECT_EQ(file->GetSize(), 10u);
        EXPECT_EQ(file->Tell(), 6u);
        ASSERT_TRUE(file->Seek(50));
        EXPECT_EQ(file->Tell(), 10u);
        EXPECT_TRUE(file->IsEnd());
        // Deleted without Close: the destructor writes out and closes.
    }
    EXPECT_EQ(ReadHostFile("seek.bin"), (std::vector<unsigned char>{0, 1, 2, 3, 0xA0, 0xA1, 6, 7, 8, 9}));
}

TEST_F(fcDiskOutputFileXboxTest, WriteErrorsAreReportedNeverSwallowed)
{
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full to fail writes";
    }
    const std::vector<unsigned char> bytes = PatternBytes(40000);

    // A failure at a full buffer: that Write and every later one answer false.
    std::unique_ptr<fcDiskOutputFileXbox> file(fcDiskOutputFileXbox::Open("/dev/full", "u:/full"));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->Write(bytes.data(), 40000));
    EXPECT_FALSE(file->Write(bytes.data(), 1));
    EXPECT_FALSE(file->Seek(0));
    EXPECT_FALSE(file->Close());

    // A failure in the last write-out: Close answers false.
    file.reset(fcDiskOutputFileXbox::Open("/dev/full", "u:/full"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Write(bytes.data(), 10));
    EXPECT_FALSE(file->Close());

    // Only the destructor sees it: it says so on standard error.
    file.reset(fcDiskOutputFileXbox::Open("/dev/full", "u:/full"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Write(bytes.data(), 10));
    ::testing::internal::CaptureStderr();
    file.reset();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not write \"u:/full\""), std::string::npos) << said;
}
