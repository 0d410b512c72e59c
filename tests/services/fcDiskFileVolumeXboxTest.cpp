#include "services/disk/fcDiskFileVolumeXbox.h"

#include "DiskTestSupport.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/files/FiOutputFile.h"
#include "core/time/FsFileTime.h"
#include "platform/settings/PlatformSettings.h"

#include <algorithm>
#include <memory>

namespace {

// The drives d:, u: and z: in folders of the test's own.
class fcDiskFileVolumeXboxTest : public DiskTest {
protected:
    void SetUp() override
    {
        DiskTest::SetUp();
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        settings.Set("content-dir", Path("drives/d"));
        settings.Set("save-dir", Path("drives/u"));
        settings.Set("cache-dir", Path("drives/z"));
    }
    void TearDown() override
    {
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        settings.Unset("content-dir");
        settings.Unset("save-dir");
        settings.Unset("cache-dir");
        DiskTest::TearDown();
    }

    // A volume made by module name, as the program makes it.
    static fcDiskFileVolumeXbox* MakeVolume(int location, const char* basePath)
    {
        FiFileVolume* made = CreateFileVolume("FDiskDeviceXbox");
        fcDiskFileVolumeXbox* volume = CastObject<fcDiskFileVolumeXbox>(made);
        if (volume != nullptr) {
            volume->Initialise(location);
            volume->SetBasePath(basePath);
        }
        return volume;
    }

    static std::vector<unsigned char> ReadAll(FiInputFile* file)
    {
        std::vector<unsigned char> bytes(file->GetSize());
        EXPECT_TRUE(file->Read(bytes.data(), file->GetSize()));
        return bytes;
    }
};

struct VolumeDeleter {
    void operator()(FiFileVolume* volume) const { volume->Destroy(); }
};
using VolumePtr = std::unique_ptr<fcDiskFileVolumeXbox, VolumeDeleter>;

} // namespace

TEST_F(fcDiskFileVolumeXboxTest, MadeByModuleNameWithTheDiscAsItsRoot)
{
    VolumePtr volume(CastObject<fcDiskFileVolumeXbox>(CreateFileVolume("FDiskDeviceXbox")));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetRoot(), "d:/");
    EXPECT_EQ(volume->GetBasePath(), "undefined");
    EXPECT_FALSE(volume->IsWritable());
    EXPECT_STREQ(volume->GetClass()->GetModule()->name, "FDiskDeviceXbox");

    struct Case {
        int location;
        const char* root;
    };
    // Any location but the user partition and the cache chooses the disc.
    const Case cases[] = {{8, "u:/"}, {9, "z:/"}, {5, "d:/"}, {9, "z:/"}, {0, "d:/"}};
    for (const Case& c : cases) {
        volume->SetBasePath("xbox/");
        volume->Initialise(c.location);
        EXPECT_EQ(volume->GetRoot(), c.root) << c.location;
        EXPECT_TRUE(volume->GetBasePath().IsEmpty());
    }
    volume->SetWritable(true);
    EXPECT_TRUE(volume->IsWritable());

    EXPECT_EQ(CreateFileVolume("fdiskdevicexbox"), nullptr);
}

TEST_F(fcDiskFileVolumeXboxTest, ReadsWritesAndAnswersQueriesOnRealFiles)
{
    const std::vector<unsigned char> content = PatternBytes(5000);
    WriteHostFile("drives/d/xbox/tracks/oval.fab", content);

    VolumePtr disc(MakeVolume(0, "xbox/"));
    ASSERT_NE(disc, nullptr);
    std::unique_ptr<FiInputFile> file(disc->OpenRead("tracks/oval.fab"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetName(), "d:/xbox/tracks/oval.fab");
    EXPECT_EQ(ReadAll(file.get()), content);
    // Names reach the host in lower case, as content file names are.
    EXPECT_NE(std::unique_ptr<FiInputFile>(disc->OpenRead("Tracks\\OVAL.fab")), nullptr);
    EXPECT_EQ(disc->OpenRead("tracks/missing.fab"), nullptr);

    EXPECT_TRUE(disc->IsFile("tracks/oval.fab"));
    EXPECT_FALSE(disc->IsFile("tracks"));
    EXPECT_TRUE(disc->IsDirectory("tracks"));
    EXPECT_FALSE(disc->IsDirectory("tracks/oval.fab"));
    u32 size = 0;
    EXPECT_TRUE(disc->GetFileSize("tracks/oval.fab", size));
    EXPECT_EQ(size, 5000u);
    EXPECT_FALSE(disc->GetFileSize("tracks", size));
    FsFileTime time;
    EXPECT_TRUE(disc->GetFileTime("tracks/oval.fab", time));
    EXPECT_GE(time.year, 2000);
    FcString native;
    EXPECT_TRUE(disc->GetNativePath("tracks/oval.fab", native));
    EXPECT_EQ(native, "d:\\xbox\\tracks\\oval.fab");
    EXPECT_FALSE(disc->GetNativePath("tracks/missing.fab", native));

    // Writing on the user partition, then reading it back through another volume.
    VolumePtr user(MakeVolume(8, "profiles/"));
    ASSERT_NE(user, nullptr);
    std::unique_ptr<FiOutputFile> out(user->OpenWrite("Player1/profile.dat"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetName(), "u:/profiles/Player1/profile.dat");
    ASSERT_TRUE(out->Write(content.data(), 1234));
    EXPECT_TRUE(out->Close());
    EXPECT_EQ(ReadHostFile("drives/u/profiles/player1/profile.dat"),
              std::vector<unsigned char>(content.begin(), content.begin() + 1234));
    std::unique_ptr<FiInputFile> back(user->OpenRead("player1/profile.dat"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSize(), 1234u);
}

TEST_F(fcDiskFileVolumeXboxTest, CacheVolumeInFrontOfTheDisc)
{
    WriteHostFile("drives/d/xbox/both.fab", {1});
    WriteHostFile("drives/d/xbox/disc.fab", {2});
    WriteHostFile("drives/z/both.fab", {9});

    FcFileVolumeList list;
    ASSERT_NE(list.Append(MakeVolume(0, "xbox/")), nullptr);
    ASSERT_NE(list.PushFront(MakeVolume(9, "")), nullptr);
    auto firstByte = [&](const char* name) {
        std::unique_ptr<FiInputFile> file(list.OpenRead(name));
        unsigned char byte = 0;
        return file != nullptr && file->Read(&byte, 1) ? static_cast<int>(byte) : -1;
    };
    EXPECT_EQ(firstByte("both.fab"), 9);
    EXPECT_EQ(firstByte("disc.fab"), 2);
    EXPECT_EQ(firstByte("none.fab"), -1);
    // Neither volume is writable: saving by name writes nothing.
    EXPECT_EQ(list.OpenWrite("both.fab"), nullptr);
    EXPECT_EQ(ReadHostFile("drives/z/both.fab"), std::vector<unsigned char>{9});
}

TEST_F(fcDiskFileVolumeXboxTest, NamesThatWouldLeaveTheRootAreRefused)
{
    WriteHostFile("drives/secret.dat", {7});
    WriteHostFile("drives/d/xbox/ok.dat", {1});
    VolumePtr disc(MakeVolume(0, "xbox/"));
    VolumePtr user(MakeVolume(8, ""));
    ASSERT_NE(disc, nullptr);
    ASSERT_NE(user, nullptr);

    const char* names[] = {
        "../../secret.dat", "..\\..\\secret.dat", "ok/../../../secret.dat", "/etc/passwd",
        "\\etc\\passwd",    "c:/secret.dat",      "d:secret.dat",           "..",
    };
    for (const char* name : names) {
        EXPECT_EQ(disc->OpenRead(name), nullptr) << name;
        EXPECT_FALSE(disc->IsFile(name)) << name;
        EXPECT_FALSE(disc->IsDirectory(name)) << name;
        u32 size = 0;
        EXPECT_FALSE(disc->GetFileSize(name, size)) << name;
        FcString native;
        EXPECT_FALSE(disc->GetNativePath(name, native)) << name;
        EXPECT_EQ(user->OpenWrite(name), nullptr) << name;
        FcArray<FcString> listed;
        disc->ListFiles(name, "", listed);
        disc->ListDirectories(name, listed);
        EXPECT_EQ(listed.count, 0u) << name;
    }
    // A base path that climbs is refused as well.
    disc->SetBasePath("../");
    EXPECT_EQ(disc->OpenRead("secret.dat"), nullptr);
    EXPECT_EQ(ReadHostFile("drives/secret.dat"), std::vector<unsigned char>{7});

    // A full path longer than the device takes is refused, not cut to
    // another name.
    auto longName = [](size_t length) {
        std::string name(length, 'b');
        for (size_t i = 100; i < length; i += 100) {
            name[i] = '/';
        }
        return name;
    };
    EXPECT_EQ(user->OpenWrite(longName(512 - 3).c_str()), nullptr);
    std::unique_ptr<FiOutputFile> fits(user->OpenWrite(longName(511 - 3).c_str()));
    EXPECT_NE(fits, nullptr);
}

TEST_F(fcDiskFileVolumeXboxTest, ListsFilesByExtensionAndFoldersInLowerCase)
{
    WriteHostFile("drives/d/xbox/tracks/one.fab", {1});
    WriteHostFile("drives/d/xbox/tracks/TWO.FAB", {1});
    WriteHostFile("drives/d/xbox/tracks/three.xml", {1});
    WriteHostFile("drives/d/xbox/tracks/noext", {1});
    WriteHostFile("drives/d/xbox/tracks/Oval/oval.fab", {1});
    WriteHostFile("drives/d/xbox/tracks/rings/rings.fab", {1});
    VolumePtr disc(MakeVolume(0, "xbox/"));
    ASSERT_NE(disc, nullptr);

    auto texts = [](const FcArray<FcString>& names) {
        std::vector<std::string> result;
        for (const FcString& name : names) {
            result.emplace_back(name.GetChars());
        }
        std::sort(result.begin(), result.end());
        return result;
    };
    FcArray<FcString> names;
    names.Add("kept");
    disc->ListFiles("tracks/", "fab", names);
    EXPECT_EQ(texts(names), (std::vector<std::string>{"kept", "tracks/one.fab", "tracks/two.fab"}));

    FcArray<FcString> plain;
    disc->ListFiles("tracks/", "", plain);
    EXPECT_EQ(texts(plain), std::vector<std::string>{"tracks/noext"});

    FcArray<FcString> folders;
    disc->ListDirectories("tracks/", folders);
    EXPECT_EQ(texts(folders), (std::vector<std::string>{"tracks/oval/", "tracks/rings/"}));

    FcArray<FcString> none;
    disc->ListFiles("missing/", "fab", none);
    EXPECT_EQ(none.count, 0u);
}

TEST_F(fcDiskFileVolumeXboxTest, DiscFileThatCannotBeOpenedShowsTheFatalDiscScreen)
{
    // Too long for the disc's 32-bit positions: there, but unreadable. Sparse,
    // so it takes no room.
    WriteHostFile("drives/d/huge.bin", {});
    std::filesystem::resize_file(m_root / "drives/d/huge.bin", 0x100000000ull + 10);
    WriteHostFile("drives/z/huge.bin", {});
    std::filesystem::resize_file(m_root / "drives/z/huge.bin", 0x100000000ull + 10);

    VolumePtr disc(MakeVolume(0, ""));
    VolumePtr cache(MakeVolume(9, ""));
    ASSERT_NE(disc, nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(RunExpectingFatal([&] { EXPECT_EQ(disc->OpenRead("missing.bin"), nullptr); }), 0);
    EXPECT_EQ(RunExpectingFatal([&] { EXPECT_EQ(cache->OpenRead("huge.bin"), nullptr); }), 0);
    EXPECT_EQ(RunExpectingFatal([&] { disc->OpenRead("huge.bin"); }), platform::kFatalExitStatus);
}
