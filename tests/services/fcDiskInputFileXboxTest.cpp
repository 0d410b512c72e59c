// Reading disk files: the sizes of the device reads, seeks, the end of the
// file and device failures, seen through the counting stand-in of the file
// calls.
#include "services/disk/fcDiskInputFileXbox.h"

#include "DiskTestSupport.h"
#include "core/files/FiInputFile.h"

#include <memory>

namespace {

using Kind = platform::CountingDiskCalls::Kind;
using Sizes = std::vector<u32>;

class fcDiskInputFileXboxTest : public DriveTest {
protected:
    // A file of that many pattern bytes on the drive, opened through a
    // volume of the drive.
    std::unique_ptr<FiInputFile> OpenWith(const std::vector<unsigned char>& bytes, int location = 0)
    {
        const char drive = location == FiFileVolume::kLocationCache ? 'z' : 'd';
        WriteHostFile(std::string("drives/") + drive + "/file.bin", bytes);
        std::unique_ptr<FiFileVolume, void (*)(FiFileVolume*)> volume(MakeVolume(location, ""),
                                                                       [](FiFileVolume* v) { v->Destroy(); });
        if (volume == nullptr) {
            return nullptr;
        }
        return std::unique_ptr<FiInputFile>(volume->OpenRead("file.bin"));
    }
};

} // namespace

TEST_F(fcDiskInputFileXboxTest, SectorCountsOfFileLengths)
{
    struct Case {
        u32 length;
        u32 sectors;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2047, 1}, {2048, 1}, {2049, 2}, {5000, 3}, {32768, 16}, {40000, 20}};
    for (const Case& c : cases) {
        auto file = OpenWith(PatternBytes(c.length));
        ASSERT_NE(file, nullptr) << c.length;
        EXPECT_EQ(static_cast<fcDiskInputFileXbox*>(file.get())->GetSectorCount(), c.sectors) << c.length;
        EXPECT_EQ(file->GetSize(), c.length);
        EXPECT_EQ(file->GetName(), "d:/file.bin");
    }
}

TEST_F(fcDiskInputFileXboxTest, ReadsThroughTheWindowOrStraightIntoTheCaller)
{
    struct Case {
        const char* what;
        u32 fileSize;
        Sizes reads;     // bytes of each read call, in order
        u32 misalign;    // bytes added to the destination address
        Sizes device;    // bytes asked of the device, in order
    };
    const Case cases[] = {
        {"small file: one refill of three sectors", 5000, {5000}, 0, {6144}},
        {"17 sectors, aligned: direct, then a refill", 40000, {34816}, 0, {34816, 6144}},
        {"one byte short: the window, then a refill", 40000, {34815}, 0, {32768, 8192}},
        {"17 sectors and a tail: direct, the tail windowed", 40000, {36000}, 0, {34816, 6144}},
        {"a whole file: 19 sectors direct, the last through the window", 40000, {40000}, 0, {38912, 2048}},
        {"unaligned destination: the window only", 40000, {40000}, 1, {32768, 8192}},
        {"unaligned by two", 40000, {40000}, 2, {32768, 8192}},
        {"window used up first, then direct", 100000, {100, 99000}, 0, {32768, 65536, 2048}},
        {"window left over: no direct read", 100000, {100, 34816}, 0, {32768, 32768}},
        {"empty read: no device call", 100, {0}, 0, {}},
        {"small reads share one window", 40000, {10, 10, 10, 32738, 1}, 0, {32768, 8192}},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> bytes = PatternBytes(c.fileSize);
        ScopedCountingCalls counting;
        auto file = OpenWith(bytes);
        ASSERT_NE(file, nullptr) << c.what;
        counting.calls.ClearCalls();
        u32 total = 0;
        for (u32 n : c.reads) {
            total += n;
        }
        std::vector<unsigned char> out(total + 8);
        u32 at = 0;
        for (u32 n : c.reads) {
            ASSERT_TRUE(file->Read(out.data() + c.misalign + at, n)) << c.what;
            at += n;
        }
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + total, out.begin() + c.misalign)) << c.what;
        EXPECT_EQ(counting.calls.SizesOf(Kind::Read), c.device) << c.what;
        EXPECT_EQ(counting.calls.CountOf(Kind::SetPointer), 0u) << c.what;
        EXPECT_EQ(file->Tell(), total) << c.what;
        EXPECT_EQ(file->IsEnd(), total == c.fileSize) << c.what;
    }
}

TEST_F(fcDiskInputFileXboxTest, SeeksInsideTheWindowWithoutTheDevice)
{
    const std::vector<unsigned char> bytes = PatternBytes(70000);
    ScopedCountingCalls counting;
    auto file = OpenWith(bytes);
    ASSERT_NE(file, nullptr);
    counting.calls.ClearCalls();
    unsigned char b = 0;
    ASSERT_TRUE(file->Read(&b, 1)); // the window: bytes 0 to 32767

    struct Step {
        u32 seek;
        u32 position;     // after the seek
        u32 pointerMoves; // SetPointer calls so far
        Sizes reads;      // device reads so far
    };
    const Step steps[] = {
        {30000, 30000, 0, {32768}},                        // same window
        {32767, 32767, 0, {32768}},                        // its last byte
        {32768, 32768, 1, {32768, 32768}},                 // just past it: sector 16
        {50001, 50001, 1, {32768, 32768}},                 // inside the new window
        {5, 5, 2, {32768, 32768, 32768}},                  // back to sector 0
        {69999, 69999, 3, {32768, 32768, 32768, 2048}},    // sector 34, the last one
        {1000000, 70000, 3, {32768, 32768, 32768, 2048}},  // past the end: the end, in the window
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(file->Seek(s.seek)) << s.seek;
        EXPECT_EQ(file->Tell(), s.position) << s.seek;
        EXPECT_EQ(counting.calls.CountOf(Kind::SetPointer), s.pointerMoves) << s.seek;
        EXPECT_EQ(counting.calls.SizesOf(Kind::Read), s.reads) << s.seek;
        if (s.position < bytes.size()) {
            ASSERT_TRUE(file->Read(&b, 1)) << s.seek;
            EXPECT_EQ(b, bytes[s.position]) << s.seek;
            ASSERT_TRUE(file->Seek(s.position));
        }
    }
    EXPECT_TRUE(file->IsEnd());
}

TEST_F(fcDiskInputFileXboxTest, ReadPastTheEndFailsWithoutReading)
{
    const std::vector<unsigned char> bytes = PatternBytes(3000);
    ScopedCountingCalls counting;
    auto file = OpenWith(bytes);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Seek(2990));
    const u32 reads = counting.calls.CountOf(Kind::Read);
    std::vector<unsigned char> out(20, 0xEE);
    EXPECT_FALSE(file->Read(out.data(), 11));
    EXPECT_FALSE(file->Read(out.data(), 0xFFFFFFFFu));
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(file->Tell(), 2990u);
    EXPECT_EQ(counting.calls.CountOf(Kind::Read), reads);
    ASSERT_TRUE(file->Read(out.data(), 10));
    EXPECT_EQ(out[9], bytes[2999]);
    EXPECT_TRUE(file->IsEnd());
    EXPECT_FALSE(file->Read(out.data(), 1));
    EXPECT_TRUE(file->Read(out.data(), 0));
}

TEST_F(fcDiskInputFileXboxTest, DeviceFailureOnTheCacheIsAnErrorOfTheRead)
{
    const std::vector<unsigned char> bytes = PatternBytes(50000);
    ScopedCountingCalls counting;
    auto file = OpenWith(bytes, FiFileVolume::kLocationCache);
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> out(40000);
    ASSERT_TRUE(file->Read(out.data(), 100));

    // The next device read fails: the read answers false and takes nothing,
    // and no fatal screen is shown.
    counting.calls.FailReadsFrom(1);
    int status = RunExpectingFatal([&] { EXPECT_FALSE(file->Read(out.data(), 40000)); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(file->Tell(), 100u);
    status = RunExpectingFatal([&] { EXPECT_FALSE(file->Seek(45000)); });
    EXPECT_EQ(status, 0);

    // Once the device reads again, so does the file, from where it stands.
    counting.calls.FailReadsFrom(0);
    ASSERT_TRUE(file->Seek(100));
    ASSERT_TRUE(file->Read(out.data(), 40000));
    EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.begin() + 40100, out.begin()));
}

TEST_F(fcDiskInputFileXboxTest, DeviceFailureOnTheDiscShowsTheFatalDiscScreen)
{
    struct Case {
        const char* what;
        u32 failAt;  // the device read that fails, counted from the open
        u32 readSize;
    };
    const Case cases[] = {
        {"the first refill", 1, 100},
        {"a direct read", 1, 40000},
        {"the refill after a direct read", 2, 40000},
    };
    for (const Case& c : cases) {
        ScopedCountingCalls counting;
        auto file = OpenWith(PatternBytes(50000));
        ASSERT_NE(file, nullptr) << c.what;
        counting.calls.FailReadsFrom(c.failAt);
        std::vector<platform::RecordingFatalSurface::Line> lines;
        std::vector<unsigned char> out(c.readSize);
        const int status = RunExpectingFatal([&] { file->Read(out.data(), c.readSize); }, &lines);
        EXPECT_EQ(status, platform::kFatalExitStatus) << c.what;
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines[0].text, u"There's a problem with the disc you're") << c.what;
    }
}

TEST_F(fcDiskInputFileXboxTest, DiscThatLosesItsBytesEndsTheProcessWithTheMessage)
{
    auto file = OpenWith(PatternBytes(50000));
    ASSERT_NE(file, nullptr);
    // The disc goes bad under the open file: the bytes it promised are gone.
    std::filesystem::resize_file(m_root / "drives/d/file.bin", 0);
    std::vector<unsigned char> out(64);
    EXPECT_EXIT(file->Read(out.data(), 64), ::testing::ExitedWithCode(platform::kFatalExitStatus),
                "problem with the disc");
}
