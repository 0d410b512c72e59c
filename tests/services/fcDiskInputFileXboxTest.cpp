#include "services/disk/fcDiskInputFileXbox.h"

#include "DiskTestSupport.h"

#include <memory>

namespace {

class fcDiskInputFileXboxTest : public DiskTest {
protected:
    std::unique_ptr<fcDiskInputFileXbox> OpenWith(const std::vector<unsigned char>& bytes)
    {
        WriteHostFile("file.bin", bytes);
        return std::unique_ptr<fcDiskInputFileXbox>(fcDiskInputFileXbox::Open(Path("file.bin"), "d:/file.bin"));
    }
};

} // namespace

TEST_F(fcDiskInputFileXboxTest, OpensOnlyPlainFiles)
{
    EXPECT_EQ(fcDiskInputFileXbox::Open(Path("missing.bin"), "d:/missing.bin"), nullptr);
    std::filesystem::create_directories(m_root / "folder");
    EXPECT_EQ(fcDiskInputFileXbox::Open(Path("folder"), "d:/folder"), nullptr);

    auto file = OpenWith(PatternBytes(10));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSize(), 10u);
    EXPECT_EQ(file->GetName(), "d:/file.bin");
    FsFileTime time;
    file->GetTime(time);
    EXPECT_GE(time.year, 2000);
    EXPECT_GE(time.month, 1);
}

TEST_F(fcDiskInputFileXboxTest, ReadsThroughTheWindowOrStraightFromTheDevice)
{
    struct Case {
        const char* what;
        u32 fileSize;
        u32 readSize;
        u32 misalign; // bytes added to the destination address
        u32 deviceReads;
    };
    const Case cases[] = {
        {"small file in one window", 5000, 5000, 0, 1},
        {"17 sectors, aligned: direct", 40000, 34816, 0, 1},
        {"17 sectors and a tail: direct, then the window", 40000, 36000, 0, 2},
        {"one byte short of direct: window twice", 40000, 34815, 0, 2},
        {"unaligned destination: window only", 40000, 40000, 1, 2},
        {"empty read", 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> bytes = PatternBytes(c.fileSize);
        auto file = OpenWith(bytes);
        ASSERT_NE(file, nullptr) << c.what;
        std::vector<unsigned char> out(c.readSize + 8);
        ASSERT_TRUE(file->Read(out.data() + c.misalign, c.readSize)) << c.what;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + c.readSize, out.begin() + c.misalign)) << c.what;
        EXPECT_EQ(file->GetDeviceReadCount(), c.deviceReads) << c.what;
        EXPECT_EQ(file->Tell(), c.readSize) << c.what;
        EXPECT_EQ(file->IsEnd(), c.readSize == c.fileSize) << c.what;
    }
}

TEST_F(fcDiskInputFileXboxTest, SeeksInsideTheWindowWithoutTheDevice)
{
    const std::vector<unsigned char> bytes = PatternBytes(70000);
    auto file = OpenWith(bytes);
    ASSERT_NE(file, nullptr);
    unsigned char b = 0;
    ASSERT_TRUE(file->Read(&b, 1));
    EXPECT_EQ(file->GetDeviceReadCount(), 1u);

    ASSERT_TRUE(file->Seek(30000)); // same window
    ASSERT_TRUE(file->Read(&b, 1));
    EXPECT_EQ(b, bytes[30000]);
    EXPECT_EQ(file->GetDeviceReadCount(), 1u);

    ASSERT_TRUE(file->Seek(50001)); // another window, from the sector that holds it
    EXPECT_EQ(file->GetDeviceReadCount(), 2u);
    ASSERT_TRUE(file->Read(&b, 1));
    EXPECT_EQ(b, bytes[50001]);
    ASSERT_TRUE(file->Seek(5));
    ASSERT_TRUE(file->Read(&b, 1));
    EXPECT_EQ(b, bytes[5]);

    EXPECT_TRUE(file->Seek(1000000));
    EXPECT_EQ(file->Tell(), 70000u);
    EXPECT_TRUE(file->IsEnd());
}

TEST_F(fcDiskInputFileXboxTest, ReadPastTheEndFailsWithoutReading)
{
    const std::vector<unsigned char> bytes = PatternBytes(3000);
    auto file = OpenWith(bytes);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Seek(2990));
    std::vector<unsigned char> out(20, 0xEE);
    EXPECT_FALSE(file->Read(out.data(), 11));
    EXPECT_FALSE(file->Read(out.data(), 0xFFFFFFFFu));
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(file->Tell(), 2990u);
    ASSERT_TRUE(file->Read(out.data(), 10));
    EXPECT_EQ(out[9], bytes[2999]);
    EXPECT_TRUE(file->IsEnd());
}

TEST_F(fcDiskInputFileXboxTest, DeviceReadErrorShowsTheFatalDiscScreen)
{
    auto file = OpenWith(PatternBytes(50000));
    ASSERT_NE(file, nullptr);
    // The disc goes bad under the open file: its bytes are no longer there.
    std::filesystem::resize_file(m_root / "file.bin", 100);
    std::vector<platform::RecordingFatalSurface::Line> lines;
    std::vector<unsigned char> out(1000);
    const int status = RunExpectingFatal([&] { file->Read(out.data(), 1000); }, &lines);
    EXPECT_EQ(status, platform::kFatalExitStatus);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, u"There's a problem with the disc you're");
}

TEST_F(fcDiskInputFileXboxTest, DeviceReadErrorEndsTheProcessWithTheMessage)
{
    auto file = OpenWith(PatternBytes(50000));
    ASSERT_NE(file, nullptr);
    std::filesystem::resize_file(m_root / "file.bin", 0);
    std::vector<unsigned char> out(64);
    EXPECT_EXIT(file->Read(out.data(), 64), ::testing::ExitedWithCode(platform::kFatalExitStatus),
                "problem with the disc");
}
