// The hard-disk cache: the marker, the currency check, the copy and the
// stage's outcomes, with the disc and cache drives in scratch folders.
#include "ClientAppTestSupport.h"

#include "client/app/qcClientApp.h"
#include "client/app/qcHardDiskCache.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "platform/files/CountingDiskCalls.h"
#include "platform/files/HostFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test starts with its own scratch folder holding a disc drive with the two source files and
// an empty cache drive, so no marker and no cached file exist until the test or a run makes them.
class HardDiskCache : public ::testing::Test {
protected:
    HardDiskCache() : m_scratch("hard-disk-cache"), m_settings(m_scratch.Path())
    {
        m_settings.Set("content-dir", Disc());
        fs::create_directories(Disc());
        fs::create_directories(Cache());
        // The sizes cover both cases of a copy in 2048-byte sectors: 5000 bytes end 904 bytes into
        // a third sector, while 4096 fill exactly two.
        WriteFile(Disc() + "/audio/effects.xwb", Bytes(5000, 1));
        WriteFile(Disc() + "/graphics/gui.fab", Bytes(4096, 2));
        // Taken before a test can run the stage, so that the destructor knows how many volumes to
        // leave.
        m_volumes = FcFileVolumeList::Instance().GetCount();
    }
    ~HardDiskCache() override
    {
        // Volumes the stage added go again.
        FcFileVolumeList& list = FcFileVolumeList::Instance();
        // The stage puts its volume at the front, so popping there until the old count is back
        // removes just what the test added. This body runs before the members are destroyed, while
        // the scratch folder still exists.
        while (list.GetCount() > m_volumes) {
            if (FiFileVolume* volume = list.PopFront()) {
                volume->Destroy();
            }
        }
    }

    std::string Disc() const { return m_scratch.Path() + "/d"; }
    std::string Cache() const { return m_scratch.Path() + "/z"; }

    // A repeatable pattern in which the seed shifts the start: seed 1 gives 7, 38, 69 and so on.
    // The length does not alter the values, so 4999 bytes of a seed are the 5000 bytes without the
    // last.
    static std::vector<char> Bytes(size_t n, int seed)
    {
        std::vector<char> bytes(n);
        for (size_t i = 0; i < n; ++i) {
            bytes[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed) * 7) & 0xFF);
        }
        return bytes;
    }
    // Makes missing parent folders and truncates, so a shorter marker case keeps no tail of a
    // longer one. Writing also renews the file's time, so a test that depends on times sets them
    // afterwards.
    static void WriteFile(const std::string& path, const std::vector<char>& bytes)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened reads as empty rather than failing.
    static std::vector<char> ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The date, hour and minute stay the same for a given year, so two files differ by their
    // seconds alone. A failed assertion here leaves only this helper, not the calling test.
    static void SetTime(const std::string& path, int year, int second)
    {
        platform::HostFileTime time;
        time.year = static_cast<u16>(year);
        time.month = 6;
        time.day = 1;
        time.hour = 12;
        time.second = static_cast<u8>(second);
        ASSERT_TRUE(platform::HostFile::SetTime(path, time)) << path;
    }

    // Static because the callback is a plain function without access to the fixture. It outlives a
    // test, so it is zeroed before each run that is counted.
    static u32 s_callbacks;
    static u32 CountCallback(u64, u64, u64, u64, u32, u32, u32, u32, void*)
    {
        ++s_callbacks;
        // Zero lets the copy go on: runs with this callback end in kCopied.
        return 0;
    }

    // Must stay declared before m_settings, whose initialiser uses its path.
    ScratchFolder m_scratch;
    ScopedAppSettings m_settings;
    u32 m_volumes = 0;
};

u32 HardDiskCache::s_callbacks = 0;

}  // namespace

TEST_F(HardDiskCache, MarkerMustHoldTheFourBytesInOrder)
{
    struct Case {
        const char* name;
        std::vector<char> bytes;
        bool valid;
    };
    const Case cases[] = {
        {"DD CC BB AA", {'\xDD', '\xCC', '\xBB', '\xAA'}, true},
        {"DD CC BB AA and more", {'\xDD', '\xCC', '\xBB', '\xAA', '\x01'}, true},
        {"three bytes", {'\xDD', '\xCC', '\xBB'}, false},
        {"reversed", {'\xAA', '\xBB', '\xCC', '\xDD'}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        WriteFile(Cache() + "/cache.complete", c.bytes);
        EXPECT_EQ(qcHardDiskCache::IsMarkerValid(), c.valid) << c.name;
    }
    // A missing marker is a separate case from the empty one above.
    fs::remove(Cache() + "/cache.complete");
    EXPECT_FALSE(qcHardDiskCache::IsMarkerValid());
}

TEST_F(HardDiskCache, CachedFileIsCurrentWithinThreeSeconds)
{
    const std::string source = Disc() + "/audio/effects.xwb";
    const std::string target = Cache() + "/audio/effects.xwb";
    // Same contents, hence same size, so that only the times decide in the loop.
    WriteFile(target, ReadFile(source));
    struct Case {
        int sourceSecond;
        int targetSecond;
        bool current;
    };
    // The limit is inclusive and works both ways: 10 against 13 is current, 10 against 14 is not.
    // Seconds 0 and 59 are 59 apart, not neighbours.
    const Case cases[] = {{10, 10, true}, {10, 12, true}, {10, 13, true}, {13, 10, true},
                          {10, 14, false}, {14, 10, false}, {0, 59, false}};
    for (const Case& c : cases) {
        SetTime(source, 2026, c.sourceSecond);
        SetTime(target, 2026, c.targetSecond);
        // Asked through the application here and of the cache class directly below, so both entry
        // points are covered.
        EXPECT_EQ(qcClientApp::IsCachedFileCurrent(qcHardDiskCache::kFiles[0].source, qcHardDiskCache::kFiles[0].target),
                  c.current)
            << c.sourceSecond << " against " << c.targetSecond;
    }
    // A size that differs is never current, nor is a missing file.
    SetTime(target, 2026, 10);
    SetTime(source, 2026, 10);
    WriteFile(target, Bytes(4999, 1));
    // The write above renewed the time; setting it equal again leaves the one missing byte as the
    // only difference.
    SetTime(target, 2026, 10);
    EXPECT_FALSE(qcHardDiskCache::IsCachedFileCurrent(qcHardDiskCache::kFiles[0].source, qcHardDiskCache::kFiles[0].target));
    fs::remove(target);
    EXPECT_FALSE(qcHardDiskCache::IsCachedFileCurrent(qcHardDiskCache::kFiles[0].source, qcHardDiskCache::kFiles[0].target));
    // 3 seconds are 30,000,000 units of 100 ns.
    platform::HostFileTime a;
    a.year = 2026;
    a.month = 1;
    a.day = 1;
    platform::HostFileTime b = a;
    b.second = 3;
    EXPECT_EQ(qcHardDiskCache::ToFileTimeUnits(b) - qcHardDiskCache::ToFileTimeUnits(a), qcHardDiskCache::kTimeTolerance);
    platform::HostFileTime epoch;
    epoch.year = 1601;
    epoch.month = 1;
    epoch.day = 1;
    // Units count from the start of 1601, as Windows file times do.
    EXPECT_EQ(qcHardDiskCache::ToFileTimeUnits(epoch), 0u);
}

TEST_F(HardDiskCache, CopyMakesBothFilesAndTheMarkerThenACompleteCacheDrawsNothing)
{
    s_callbacks = 0;
    qcHardDiskCache cache;
    EXPECT_EQ(cache.Run(&CountCallback), qcHardDiskCache::eOutcome::kCopied);
    // At least the closing call of each copy.
    EXPECT_GE(s_callbacks, 2u);
    // The 5000 bytes are not whole sectors, so equality also shows that no padding is left at the
    // end.
    EXPECT_EQ(ReadFile(Cache() + "/audio/effects.xwb"), ReadFile(Disc() + "/audio/effects.xwb"));
    // A size of whole sectors is copied without padding.
    EXPECT_EQ(fs::file_size(Cache() + "/graphics/gui.fab"), 4096u);
    EXPECT_EQ(ReadFile(Cache() + "/cache.complete"), (std::vector<char>{'\xDD', '\xCC', '\xBB', '\xAA'}));
    EXPECT_TRUE(qcHardDiskCache::IsCachedFileCurrent(qcHardDiskCache::kFiles[1].source, qcHardDiskCache::kFiles[1].target));
    // The cache volume is in front of the list.
    ASSERT_EQ(FcFileVolumeList::Instance().GetCount(), m_volumes + 1);

    s_callbacks = 0;
    EXPECT_EQ(cache.Run(&CountCallback), qcHardDiskCache::eOutcome::kComplete);
    EXPECT_EQ(s_callbacks, 0u);
    // A complete cache is mounted too, and the first run's volume is still listed, hence two more.
    EXPECT_EQ(FcFileVolumeList::Instance().GetCount(), m_volumes + 2);

    // A stale copy (its source changed size) is copied again.
    WriteFile(Disc() + "/graphics/gui.fab", Bytes(6000, 3));
    // The cached file still has 4096 bytes against 6000, so it is stale however close the times
    // are.
    EXPECT_EQ(cache.Run(&CountCallback), qcHardDiskCache::eOutcome::kCopied);
    EXPECT_EQ(fs::file_size(Cache() + "/graphics/gui.fab"), 6000u);
}

TEST_F(HardDiskCache, AFullDiskLeavesNoMarkerNoPartialFileAndNoCacheVolume)
{
    platform::CountingDiskCalls calls;
    // The first file takes 5000 bytes, or 6144 in whole sectors; either way fewer than the
    // second's 4096 remain.
    calls.SetWriteRoom(7000);  // the first file fits, the second does not
    platform::SetDiskCalls(&calls);
    qcHardDiskCache cache;
    const qcHardDiskCache::eOutcome outcome = cache.Run(nullptr);
    // Put back before the checks, since calls is local to this test and the second run below needs
    // room to write.
    platform::SetDiskCalls(nullptr);
    EXPECT_EQ(outcome, qcHardDiskCache::eOutcome::kCopyFailed);
    EXPECT_FALSE(fs::exists(Cache() + "/cache.complete"));
    EXPECT_FALSE(fs::exists(Cache() + "/graphics/gui.fab"));
    EXPECT_EQ(FcFileVolumeList::Instance().GetCount(), m_volumes);
    // The next start copies again.
    EXPECT_EQ(cache.Run(nullptr), qcHardDiskCache::eOutcome::kCopied);
}

TEST_F(HardDiskCache, MissingSourceFailsTheCopyWithoutEndingTheProgram)
{
    fs::remove(Disc() + "/graphics/gui.fab");
    qcHardDiskCache cache;
    EXPECT_EQ(cache.Run(nullptr), qcHardDiskCache::eOutcome::kCopyFailed);
    EXPECT_FALSE(fs::exists(Cache() + "/cache.complete"));
    // The stage itself always answers true.
    qcClientApp* app = qcClientApp::Create();
    ASSERT_NE(app, nullptr);
    // The source is still missing, so the stage meets the same failed copy and must answer true
    // regardless.
    EXPECT_TRUE(app->PreCacheGameData());
    app->Destroy();
}

TEST(HardDiskCacheBlocks, SectorRoundedBlocksOfAtMostOneMegabyte)
{
    struct Case {
        u64 remaining;
        u32 block;
    };
    // Sizes round up to 2048, so 2049 gives 4096, and stop at 1048576, which is itself 512
    // sectors. The last size does not fit in 32 bits.
    const Case cases[] = {{1, 2048},        {2048, 2048},           {2049, 4096},
                          {1048576, 1048576}, {1048575, 1048576},     {5000000000ull, 1048576}};
    for (const Case& c : cases) {
        EXPECT_EQ(qcHardDiskCache::BlockSize(c.remaining), c.block) << c.remaining;
    }
}
