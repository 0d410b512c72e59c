// The save storage device: saves by display name in any case, the signed
// file layout, damaged and malformed files, saves that fail partway, lists
// by kind, free space and the storage manager's launch data.
#include "services/storage/fcStorageDeviceXbox.h"

#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/random/FcRandomGenerator.h"
#include "core/time/FsFileTime.h"
#include "platform/saves/DashboardLaunch.h"
#include "platform/saves/SaveContainers.h"
#include "tests/services/DiskTestSupport.h"
#include "tests/support/BinaryTestObjects.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr u32 kVolume = FiStorageDevice::kUserVolume;

class StorageDeviceTest : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        ASSERT_TRUE(m_device.Create("FStorageDeviceXbox"));
    }
    void TearDown() override
    {
        m_device.Destroy();
        tbObject::DestroyAll();
        platform::SaveContainers::SetFreeBytesOverride(std::nullopt);
        DriveTest::TearDown();
    }

    FiStorageDevice& Device() { return *m_device.Get(); }
    fcStorageDeviceXbox& Console() { return *CastObject<fcStorageDeviceXbox>(m_device.Get()); }

    static tbPair* MakePair(u32 a, const char* b)
    {
        tbPair* pair = tbPair::Create();
        pair->a = a;
        pair->b = b;
        return pair;
    }

    // Saves a pair with an extra block; the status of ContinueSave.
    u32 Save(const char16_t* name, u32 a, const std::vector<u8>& extra, u32 kind = FiStorageDevice::kKindGame,
             const char* b = "pair")
    {
        tbPair* pair = MakePair(a, b);
        EXPECT_TRUE(Device().BeginSave(kVolume, name, "icon/championship.ico", kind, pair,
                                       extra.empty() ? nullptr : extra.data(), static_cast<u32>(extra.size())));
        float progress = 0.0f;
        const u32 status = Device().ContinueSave(progress);
        EXPECT_EQ(progress, 1.0f);
        pair->Destroy();
        return status;
    }

    // Loads a pair; its a, or -1 when the load fails.
    long long LoadA(const char16_t* name, u8* extra = nullptr, u32 capacity = 0, u32* extraSize = nullptr)
    {
        FiObject* object = nullptr;
        u32 size = 0;
        const bool loaded = Device().Load(kVolume, name, FiStorageDevice::kKindGame, object, extra, capacity, size);
        if (extraSize != nullptr) {
            *extraSize = size;
        }
        tbPair* pair = CastObject<tbPair>(object);
        const long long a = loaded && pair != nullptr ? static_cast<long long>(pair->a) : -1;
        if (object != nullptr) {
            object->Destroy();
        }
        return a;
    }

    u32 Info(const char16_t* name, bool withBuffer, u32 kind = FiStorageDevice::kKindGame)
    {
        u32 blocks = 0;
        FsFileTime time;
        u8 buffer[16384];
        u32 size = 0;
        return Device().LoadSaveInfo(kVolume, name, kind, blocks, time, withBuffer ? buffer : nullptr,
                                     sizeof buffer, size);
    }

    std::vector<std::u16string> List(u32 kind)
    {
        FcList<FcUnicodeString> names;
        names.Insert(u"stale");
        Device().ListSaves(kVolume, kind, names);
        std::vector<std::u16string> result;
        for (auto* node = names.head; node != nullptr; node = node->Next()) {
            result.emplace_back(reinterpret_cast<const char16_t*>(node->value.GetChars()), node->value.GetLength());
        }
        return result;
    }

    // The host folder of a save's container.
    fs::path Container(const std::u16string& upperName) const
    {
        return m_root / "drives/u" / platform::SaveContainers::FolderName(upperName);
    }

    static std::string ReadAll(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TcDeviceHolder<FiStorageDevice> m_device;
};

const std::vector<u8> kExtra = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

} // namespace

TEST_F(StorageDeviceTest, IsMadeByItsModuleNameOnly)
{
    EXPECT_STREQ(Device().GetClass()->GetName().GetChars(), "fcStorageDeviceXbox");
    FiStorageDevice* other = CreateStorageDevice("FSoundDeviceXbox");
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(CreateStorageDevice("fstoragedevicexbox"), nullptr);
}

TEST_F(StorageDeviceTest, ASaveInLowerCaseIsFoundInAnyCase)
{
    ASSERT_EQ(Save(u"abc", 7, kExtra), FiStorageDevice::kSaveDone);
    EXPECT_EQ(List(FiStorageDevice::kKindGame), std::vector<std::u16string>{u"ABC"});
    EXPECT_TRUE(fs::is_directory(Container(u"ABC")));
    u8 extra[16] = {};
    u32 extraSize = 0;
    EXPECT_EQ(LoadA(u"ABC", extra, sizeof extra, &extraSize), 7);
    EXPECT_EQ(std::vector<u8>(extra, extra + extraSize), kExtra);
    EXPECT_EQ(LoadA(u"aBc"), 7);
    EXPECT_EQ(Info(u"Abc", true), FiStorageDevice::kInfoValid);
    EXPECT_EQ(Info(u"abC", false), FiStorageDevice::kInfoValid);
    EXPECT_TRUE(Device().DeleteSave(kVolume, u"aBC"));
    EXPECT_TRUE(List(FiStorageDevice::kKindGame).empty());
    EXPECT_EQ(LoadA(u"abc"), -1);
    EXPECT_FALSE(Device().DeleteSave(kVolume, u"abc"));
}

// "ace" written by another program beside the game's own "ACE": each name
// reaches its own container for loading, its facts, saving and deleting,
// and once "ace" is gone the name finds the game's "ACE" again.
TEST_F(StorageDeviceTest, NamesThatDifferOnlyInCaseEachReachTheirOwnContainer)
{
    ASSERT_EQ(Save(u"OTHER", 9, kExtra), FiStorageDevice::kSaveDone);
    std::string path;
    ASSERT_EQ(platform::SaveContainers::Open("u:\\", u"ace", platform::SaveContainers::kOpenAlways, path),
              0u);
    for (const char* file : {fcStorageDeviceXbox::kGameFile, fcStorageDeviceXbox::kExtraFile}) {
        fs::copy_file(Container(u"OTHER") / file, Container(u"ace") / file);
    }
    ASSERT_TRUE(Device().DeleteSave(kVolume, u"OTHER"));
    ASSERT_EQ(Save(u"ACE", 7, kExtra), FiStorageDevice::kSaveDone);
    EXPECT_EQ(List(FiStorageDevice::kKindGame), (std::vector<std::u16string>{u"ACE", u"ace"}));

    EXPECT_EQ(LoadA(u"ace"), 9);
    EXPECT_EQ(LoadA(u"ACE"), 7);
    EXPECT_EQ(Info(u"ace", true), FiStorageDevice::kInfoValid);
    ASSERT_EQ(Save(u"ace", 10, kExtra), FiStorageDevice::kSaveDone);
    EXPECT_EQ(LoadA(u"ace"), 10);
    EXPECT_EQ(LoadA(u"ACE"), 7);

    EXPECT_TRUE(Device().DeleteSave(kVolume, u"ace"));
    EXPECT_FALSE(fs::exists(Container(u"ace")));
    EXPECT_TRUE(fs::is_directory(Container(u"ACE")));
    EXPECT_EQ(List(FiStorageDevice::kKindGame), std::vector<std::u16string>{u"ACE"});
    EXPECT_EQ(LoadA(u"ace"), 7);
}

TEST_F(StorageDeviceTest, NamesAreUpperCasedOnlyInTheirTwoRanges)
{
    struct Case {
        u16 in;
        u16 out;
    };
    const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'{', '{'}, {'`', '`'}, {'0', '0'},  {223, 223},
                          {224, 192}, {247, 215}, {255, 223}, {256, 256}, {0x3B1, 0x3B1}, {192, 192}};
    for (const Case& c : cases) {
        const u16 text[] = {c.in, 0};
        FcUnicodeString original(text);
        FcUnicodeString name = original;
        ASSERT_TRUE(fcStorageDeviceXbox::UpperCaseSaveName(name));
        EXPECT_EQ(name.GetChars()[0], c.out) << c.in;
        EXPECT_EQ(original.GetChars()[0], c.in) << "the caller's string is never changed";
    }
}

TEST_F(StorageDeviceTest, AThousandBytePayloadMakesAFileOfTenTwentyFourBytes)
{
    // The pair's string chosen so that its object file is 1000 bytes.
    std::string b;
    for (u32 length = 0; length < 1000; ++length) {
        b.assign(length, 'x');
        tbPair* pair = MakePair(1, b.c_str());
        FcMemoryOutputFile memory;
        ASSERT_TRUE(WriteBinaryObject(&memory, pair, FiObject::GetStaticClass()));
        pair->Destroy();
        if (memory.GetSize() >= 1000) {
            ASSERT_EQ(memory.GetSize(), 1000u);
            break;
        }
    }
    ASSERT_EQ(Save(u"size", 1, kExtra, FiStorageDevice::kKindGame, b.c_str()), FiStorageDevice::kSaveDone);
    const std::vector<unsigned char> file = ReadHostFile("drives/u/" + platform::SaveContainers::FolderName(u"SIZE") +
                                                         "/save.dat");
    ASSERT_EQ(file.size(), 1024u);
    EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.begin() + 4), (std::vector<unsigned char>{0xE8, 0x03, 0, 0}));
    // The payload is the object file.
    EXPECT_EQ(std::string(file.begin() + 24, file.begin() + 28), "FAR4");
    // The extra file: 4 + 12 bytes of payload.
    const std::vector<unsigned char> extra =
        ReadHostFile("drives/u/" + platform::SaveContainers::FolderName(u"SIZE") + "/extra_info.dat");
    ASSERT_EQ(extra.size(), 24u + 4u + 12u);
    EXPECT_EQ(extra[0], 16);
    EXPECT_EQ(extra[24], 12);
    EXPECT_EQ(std::vector<u8>(extra.begin() + 28, extra.end()), kExtra);
}

// Every change to a file of a sound save: neither Load nor LoadSaveInfo may
// take it as sound.
TEST_F(StorageDeviceTest, DamagedOrMalformedFilesAreReportedByLoadAndInfo)
{
    struct Case {
        const char* what;
        const char* file;
        long offset; // byte flipped; -1 appends a byte, -2 cuts the last one, -3 sets L to 0, -4 empties the file
    };
    const Case cases[] = {
        {"one payload byte of save.dat", "save.dat", 200},    {"one signature byte of save.dat", "save.dat", 10},
        {"one payload byte of extra_info", "extra_info.dat", 30}, {"a byte appended to save.dat", "save.dat", -1},
        {"a byte appended to extra_info", "extra_info.dat", -1}, {"save.dat cut short", "save.dat", -2},
        {"extra_info's length 0", "extra_info.dat", -3},       {"save.dat of 0 bytes", "save.dat", -4},
        {"the length of save.dat", "save.dat", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Save(u"hurt", 5, kExtra), FiStorageDevice::kSaveDone);
        const fs::path path = Container(u"HURT") / c.file;
        std::vector<unsigned char> bytes = ReadHostFile(path.lexically_relative(m_root).string());
        if (c.offset >= 0) {
            bytes[static_cast<size_t>(c.offset)] ^= 0x01;
        } else if (c.offset == -1) {
            bytes.push_back(0);
        } else if (c.offset == -2) {
            bytes.pop_back();
        } else if (c.offset == -3) {
            bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0;
        } else {
            bytes.clear();
        }
        WriteHostFile(path.lexically_relative(m_root).string(), bytes);
        u8 extra[16];
        // Told as damaged, never as absent, with the file at fault.
        auto expectDamaged = [&] {
            EXPECT_EQ(Console().GetLastLoadFault(), fcStorageDeviceXbox::eLoadFault::kDamaged);
            EXPECT_NE(Console().GetLastLoadError().find(std::string("\"HURT\" is damaged: ") + c.file),
                      std::string::npos)
                << Console().GetLastLoadError();
        };
        EXPECT_EQ(LoadA(u"hurt", extra, sizeof extra), -1);
        expectDamaged();
        // Without a buffer the extra block is not read: only the data file counts.
        EXPECT_EQ(LoadA(u"hurt"), std::string(c.file) == "save.dat" ? -1 : 5);
        EXPECT_EQ(Info(u"hurt", true), FiStorageDevice::kInfoInvalid);
        expectDamaged();
        EXPECT_EQ(Info(u"hurt", false), FiStorageDevice::kInfoInvalid);
        expectDamaged();
        // Reading repairs and deletes nothing.
        EXPECT_EQ(ReadHostFile(path.lexically_relative(m_root).string()), bytes);
        ASSERT_TRUE(Device().DeleteSave(kVolume, u"hurt"));
    }
}

// A save that is not there, or has no file of the kind asked for, is told
// as absent.
TEST_F(StorageDeviceTest, AMissingSaveOrFileIsToldAsAbsent)
{
    u8 extra[16];
    EXPECT_EQ(LoadA(u"nowhere", extra, sizeof extra), -1);
    EXPECT_EQ(Console().GetLastLoadFault(), fcStorageDeviceXbox::eLoadFault::kAbsent);
    EXPECT_NE(Console().GetLastLoadError().find("\"NOWHERE\" does not exist"), std::string::npos)
        << Console().GetLastLoadError();

    ASSERT_EQ(Save(u"game", 5, kExtra), FiStorageDevice::kSaveDone);
    FiObject* object = nullptr;
    u32 size = 0;
    EXPECT_FALSE(Device().Load(kVolume, u"game", FiStorageDevice::kKindReplay, object, nullptr, 0, size));
    EXPECT_EQ(Console().GetLastLoadFault(), fcStorageDeviceXbox::eLoadFault::kAbsent);
    EXPECT_NE(Console().GetLastLoadError().find("has no replay.dat"), std::string::npos)
        << Console().GetLastLoadError();
    EXPECT_EQ(LoadA(u"game"), 5);
    EXPECT_EQ(Console().GetLastLoadFault(), fcStorageDeviceXbox::eLoadFault::kNone);
}

TEST_F(StorageDeviceTest, AnExtraBlockLargerThanTheBufferFailsWithItsSize)
{
    ASSERT_EQ(Save(u"extra", 3, kExtra), FiStorageDevice::kSaveDone);
    u8 extra[8];
    u32 extraSize = 0;
    EXPECT_EQ(LoadA(u"extra", extra, sizeof extra, &extraSize), -1);
    EXPECT_EQ(extraSize, 12u);
    u32 blocks = 0;
    FsFileTime time;
    extraSize = 0;
    EXPECT_EQ(Device().LoadSaveInfo(kVolume, u"extra", 0, blocks, time, extra, sizeof extra, extraSize),
              FiStorageDevice::kInfoInvalid);
    EXPECT_EQ(extraSize, 12u);
    // With room it loads; the info has the data file's time and the blocks.
    u8 room[12];
    EXPECT_EQ(Device().LoadSaveInfo(kVolume, u"extra", 0, blocks, time, room, sizeof room, extraSize),
              FiStorageDevice::kInfoValid);
    EXPECT_EQ(blocks, 3u); // the name, save.dat, extra_info.dat
    EXPECT_GE(time.year, 2020);
}

TEST_F(StorageDeviceTest, ASaveWithoutItsExtraBlockFailsAndLeavesThePreviousSave)
{
    EXPECT_EQ(Save(u"none", 1, {}), FiStorageDevice::kSaveFailed);
    EXPECT_FALSE(fs::exists(Container(u"NONE")));
    EXPECT_TRUE(List(FiStorageDevice::kKindGame).empty());
    // Over a save that exists, the failure keeps it whole.
    ASSERT_EQ(Save(u"none", 2, kExtra), FiStorageDevice::kSaveDone);
    EXPECT_EQ(Save(u"none", 3, {}), FiStorageDevice::kSaveFailed);
    EXPECT_EQ(LoadA(u"none"), 2);
    // A request is carried out once: its extra block is forgotten.
    const std::vector<u8> extra = {9};
    tbPair* pair = MakePair(4, "again");
    Device().BeginSave(kVolume, u"none", "", 0, pair, extra.data(), 1);
    float progress = 0.0f;
    EXPECT_EQ(Device().ContinueSave(progress), FiStorageDevice::kSaveDone);
    EXPECT_EQ(Device().ContinueSave(progress), FiStorageDevice::kSaveFailed);
    pair->Destroy();
    EXPECT_EQ(LoadA(u"none"), 4);
}

// A disk that fills up at any byte of a save: the save fails, the previous
// one stays whole and nothing of the attempt is left.
TEST_F(StorageDeviceTest, ASaveThatFailsAtAnyByteKeepsThePreviousSave)
{
    ASSERT_EQ(Save(u"full", 1, kExtra), FiStorageDevice::kSaveDone);
    u32 written = 0;
    {
        ScopedCountingCalls counting;
        ASSERT_EQ(Save(u"full", 2, kExtra), FiStorageDevice::kSaveDone);
        for (const u32 size : counting.calls.SizesOf(platform::CountingDiskCalls::Kind::Write)) {
            written += size;
        }
    }
    ASSERT_GT(written, 24u * 2);
    for (u32 room = 0; room < written; room += (room < 64 || room + 64 > written) ? 1 : 37) {
        SCOPED_TRACE(room);
        ScopedCountingCalls counting;
        counting.calls.SetWriteRoom(room);
        EXPECT_EQ(Save(u"full", 3, kExtra), FiStorageDevice::kSaveFailed);
        EXPECT_EQ(LoadA(u"full"), 2);
        EXPECT_EQ(Info(u"full", true), FiStorageDevice::kInfoValid);
        EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "drives/u"), fs::directory_iterator()), 1);
    }
    // A new save that fails leaves no container.
    ScopedCountingCalls counting;
    counting.calls.SetWriteRoom(100);
    EXPECT_EQ(Save(u"fresh", 1, kExtra), FiStorageDevice::kSaveFailed);
    EXPECT_FALSE(fs::exists(Container(u"FRESH")));
}

TEST_F(StorageDeviceTest, ListsHoldTheSavesOfTheirKindAndThoseWithNeitherFile)
{
    ASSERT_EQ(Save(u"game", 1, kExtra, FiStorageDevice::kKindGame), FiStorageDevice::kSaveDone);
    ASSERT_EQ(Save(u"replay", 2, kExtra, FiStorageDevice::kKindReplay), FiStorageDevice::kSaveDone);
    ASSERT_EQ(Save(u"odd", 3, kExtra, 7), FiStorageDevice::kSaveDone); // any other kind is a game save
    std::string path;
    ASSERT_EQ(platform::SaveContainers::Open("u:\\", u"EMPTY", platform::SaveContainers::kOpenAlways, path), 0u);
    EXPECT_TRUE(fs::exists(Container(u"REPLAY") / "replay.dat"));
    EXPECT_TRUE(fs::exists(Container(u"ODD") / "save.dat"));
    EXPECT_EQ(List(FiStorageDevice::kKindGame), (std::vector<std::u16string>{u"EMPTY", u"GAME", u"ODD"}));
    EXPECT_EQ(List(FiStorageDevice::kKindReplay), (std::vector<std::u16string>{u"EMPTY", u"REPLAY"}));
    EXPECT_EQ(Info(u"replay", true, FiStorageDevice::kKindReplay), FiStorageDevice::kInfoValid);
    EXPECT_EQ(Info(u"replay", true, FiStorageDevice::kKindGame), FiStorageDevice::kInfoInvalid);
    EXPECT_EQ(Info(u"empty", false), FiStorageDevice::kInfoInvalid);
}

TEST_F(StorageDeviceTest, FreeSpaceIsCountedInWholeBlocks)
{
    struct Case {
        u64 bytes;
        u32 blocks;
        bool enough;
    };
    const Case cases[] = {
        {4259840, 260, true}, {4259839, 260, false}, {0, 0, true}, {16383, 1, false}, {1ull << 40, 260, true},
    };
    for (const Case& c : cases) {
        platform::SaveContainers::SetFreeBytesOverride(c.bytes);
        EXPECT_EQ(Device().HasFreeSpace(kVolume, c.blocks), c.enough) << c.bytes << " bytes, " << c.blocks << " blocks";
    }
    float progress = 0.0f;
    EXPECT_EQ(Device().GetProgress(progress), 0u);
    EXPECT_EQ(progress, 1.0f);
}

TEST_F(StorageDeviceTest, VolumesFlagsAndTheStorageManager)
{
    FcArray<u32> volumes;
    volumes.Add(3);
    volumes.Add(4);
    Device().GetVolumes(volumes);
    ASSERT_EQ(volumes.count, 1u);
    EXPECT_EQ(volumes.capacity, 1u);
    EXPECT_EQ(volumes[0], 8u);
    u8 flags[22];
    EXPECT_FALSE(Device().GetVolumeFlags(flags));
    for (u32 i = 0; i < 22; ++i) {
        EXPECT_EQ(flags[i], (i == 8 || i == 19) ? 1 : 0) << i;
    }
    EXPECT_TRUE(Device().IsVolumeReady(8));
    EXPECT_FALSE(Device().IsVolumeReady(0));
    EXPECT_FALSE(Device().IsVolumeReady(11));
    EXPECT_FALSE(Device().QueryVolume(8));
    EXPECT_FALSE(Device().Refresh());

    Device().OpenStorageManager(42);
    const std::vector<u8>& launch = platform::LastDashboardLaunch();
    ASSERT_EQ(launch.size(), 3072u);
    const std::vector<u8> head = {2, 0, 0, 0, 0, 0, 0, 0, 0x75, 0, 0, 0, 42, 0, 0, 0};
    EXPECT_EQ(std::vector<u8>(launch.begin(), launch.begin() + 16), head);
    EXPECT_EQ(std::count(launch.begin() + 16, launch.end(), 0), 3072 - 16);
    platform::ClearLastDashboardLaunch();
}

// A helper program overwrites one save 100 times and is killed with SIGKILL
// at a point chosen by the seeded generator anywhere across those 100
// overwrites, and within one: every time, the save that is left loads whole,
// holding the generation saved last or the one after.
TEST_F(StorageDeviceTest, AProcessKilledWhileSavingLeavesTheOldOrTheNewSave)
{
    const std::string program = std::string(QV_BINARY_DIR) + "/test-bin/savechurn";
    // A kill loses what the process had not handed to the system, never
    // what it had, so memory-backed files show the same as a disk's: there a
    // save takes a few milliseconds instead of a flush's twenty, and rounds
    // that stop anywhere in 100 overwrites stay quick.
    const bool inMemory = fs::is_directory("/dev/shm");
    const std::string saveDir = inMemory ? "/dev/shm/qv-savechurn-" + std::to_string(getpid()) : Path("drives/u");
    const u32 saveMicroseconds = inMemory ? 3000 : 20000;
    fs::remove_all(saveDir);
    fs::create_directories(saveDir);
    const std::string options = " --save-dir " + saveDir + " --size 2048";
    // A first run that is not stopped: the save exists and holds 1..20.
    const tCommandOutcome first = RunCommand(program + options + " --count 20 write churn");
    ASSERT_EQ(first.status, 0) << first.output;
    // A save needs a name the lists can show.
    const tCommandOutcome unnamed = RunCommand(program + options + " --count 1 write '' 2>&1");
    EXPECT_EQ(unnamed.status, 2) << unnamed.output;
    EXPECT_NE(unnamed.output.find("write '': a save name of at least one character is wanted"), std::string::npos)
        << unnamed.output;
    u32 lastSaved = 20;
    FcRandomGenerator random;
    random.Seed(20);
    u32 kills = 0;
    for (u32 round = 0; round < 10; ++round) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const std::string start = std::to_string(lastSaved + 1);
            execl(program.c_str(), program.c_str(), "--save-dir", saveDir.c_str(), "--size", "2048", "--count",
                  "100", "--start", start.c_str(), "write", "churn", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // Killed after any number of its 100 saves, then a pause of up to one
        // save's time.
        FILE* lines = fdopen(out[0], "r");
        const u32 waitLines = random.NextU32() % 100;
        char line[64];
        u32 saved = lastSaved;
        for (u32 i = 0; i < waitLines && std::fgets(line, sizeof line, lines) != nullptr; ++i) {
            saved = static_cast<u32>(std::strtoul(line + 6, nullptr, 10));
        }
        usleep(random.NextU32() % saveMicroseconds);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Only a process that was still saving dies of the signal; one that
        // had finished exits 0.
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            ++kills;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        while (std::fgets(line, sizeof line, lines) != nullptr) {
            saved = static_cast<u32>(std::strtoul(line + 6, nullptr, 10));
        }
        fclose(lines);
        const tCommandOutcome check = RunCommand(program + options + " check churn");
        ASSERT_EQ(check.status, 0) << "round " << round;
        const u32 found = static_cast<u32>(std::strtoul(check.output.c_str() + 11, nullptr, 10));
        EXPECT_TRUE(found == saved || found == saved + 1) << "round " << round << ": saved " << saved << ", found "
                                                          << found;
        lastSaved = found;
    }
    EXPECT_GT(kills, 0u);
    // Nothing is left beside the container once it was opened again.
    EXPECT_EQ(std::distance(fs::directory_iterator(saveDir), fs::directory_iterator()), 1);
    if (inMemory) {
        fs::remove_all(saveDir);
    }
}

TEST_F(StorageDeviceTest, ASaveWhoseNameFileIsLostIsListedAsDamagedAndASaveOfItsNameSaysWhyItFails)
{
    ASSERT_EQ(Save(u"ACE", 7, {1, 0, 0, 0}), FiStorageDevice::kSaveDone);
    fs::remove(Container(u"ACE") / platform::SaveContainers::kDisplayNameFile);
    const std::vector<std::u16string> listed = List(FiStorageDevice::kKindGame);
    ASSERT_EQ(listed.size(), 1u);
    const std::u16string shown = listed[0];
    EXPECT_EQ(shown.rfind(fcStorageDeviceXbox::kDamagedNamePrefix, 0), 0u);
    EXPECT_EQ(Info(shown.c_str(), true), FiStorageDevice::kInfoInvalid);
    EXPECT_EQ(Console().GetLastLoadFault(), fcStorageDeviceXbox::eLoadFault::kDamaged);
    EXPECT_NE(Console().GetLastLoadError().find("display_name.u16"), std::string::npos) << Console().GetLastLoadError();
    EXPECT_EQ(LoadA(shown.c_str()), -1);
    EXPECT_EQ(Console().GetLastLoadFault(), fcStorageDeviceXbox::eLoadFault::kDamaged);
    // A new save of the lost name fails, saying why; the old files stay.
    const std::string before = ReadAll(Container(u"ACE") / fcStorageDeviceXbox::kGameFile);
    EXPECT_EQ(Save(u"ace", 8, {1, 0, 0, 0}), FiStorageDevice::kSaveFailed);
    EXPECT_NE(Device().GetLastSaveError().find("\"ACE\" could not be written: its folder"), std::string::npos)
        << Device().GetLastSaveError();
    EXPECT_EQ(ReadAll(Container(u"ACE") / fcStorageDeviceXbox::kGameFile), before);
    EXPECT_FALSE(fs::exists(Container(u"ACE") / platform::SaveContainers::kDisplayNameFile));
    // Deleting the entry as listed takes that container away, and frees its
    // name for a new save.
    EXPECT_TRUE(Device().DeleteSave(kVolume, shown.c_str()));
    EXPECT_FALSE(fs::exists(Container(u"ACE")));
    EXPECT_TRUE(List(FiStorageDevice::kKindGame).empty());
    EXPECT_FALSE(Device().DeleteSave(kVolume, shown.c_str()));
    EXPECT_EQ(Save(u"ace", 8, {1, 0, 0, 0}), FiStorageDevice::kSaveDone);
    EXPECT_EQ(LoadA(u"ACE"), 8);
}
