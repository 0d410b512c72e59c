// The disk volume over host folders: roots and base paths, names in any case,
// refused names and paths, listings, and when an open is the fatal disc
// screen.
#include "services/disk/fcDiskFileVolumeXbox.h"

#include "DiskTestSupport.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiInputFile.h"
#include "core/files/FiOutputFile.h"
#include "core/time/FsFileTime.h"
#include "platform/files/HostDiskCalls.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using Kind = platform::CountingDiskCalls::Kind;

// Volumes are given back through Destroy(), not delete. unique_ptr skips its deleter for a null
// pointer, so a volume that could not be made needs no check here.
struct VolumeDeleter {
    void operator()(FiFileVolume* volume) const { volume->Destroy(); }
};
using VolumePtr = std::unique_ptr<fcDiskFileVolumeXbox, VolumeDeleter>;

class fcDiskFileVolumeXboxTest : public DriveTest {
protected:
    // Casts the made volume to the concrete class, so that tests can reach members such as GetRoot
    // and SetBasePath. A volume that could not be made, or is of another class, shows up as null,
    // hence the ASSERT_NE checks in the callers.
    static VolumePtr Volume(int location, const char* basePath)
    {
        return VolumePtr(CastObject<fcDiskFileVolumeXbox>(MakeVolume(location, basePath)));
    }

    // Reads GetSize() bytes from the current position, so the file must stand at its start, as it
    // does right after an open. A failed read is recorded by EXPECT_TRUE but still returns the
    // buffer, and the caller's comparison runs as well.
    static std::vector<unsigned char> ReadAll(FiInputFile* file)
    {
        std::vector<unsigned char> bytes(file->GetSize());
        EXPECT_TRUE(file->Read(bytes.data(), file->GetSize()));
        return bytes;
    }

    // Copies the names into standard strings, so that a whole listing is compared in one step. The
    // comparison covers order and duplicates, not just which names are present.
    static std::vector<std::string> Texts(const FcArray<FcString>& names)
    {
        std::vector<std::string> result;
        for (const FcString& name : names) {
            result.emplace_back(name.GetChars());
        }
        return result;
    }
};

} // namespace

TEST_F(fcDiskFileVolumeXboxTest, MadeByModuleNameWithTheDiscAsItsRoot)
{
    VolumePtr volume(CastObject<fcDiskFileVolumeXbox>(CreateFileVolume("FDiskDeviceXbox")));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetRoot(), "d:/");
    // The base path holds this text until SetBasePath or Initialise replaces it.
    EXPECT_EQ(volume->GetBasePath(), "undefined");
    EXPECT_FALSE(volume->IsWritable());
    EXPECT_STREQ(volume->GetClass()->GetModule()->name, "FDiskDeviceXbox");

    struct Case {
        int location;
        const char* root;
    };
    // Only the user partition and the cache choose a root; any other
    // location keeps the one there is.
    const Case cases[] = {{5, "d:/"}, {8, "u:/"}, {5, "u:/"}, {9, "z:/"}, {0, "z:/"}, {8, "u:/"}};
    // One volume goes through all the cases, so their order matters: location 5 keeps "d:/" on the
    // fresh volume but "u:/" after location 8, and location 0 keeps the "z:/" that 9 chose. The
    // last case leaves "u:/" for the clone check below.
    for (const Case& c : cases) {
        // Filled again on each pass. Otherwise the base path would already be empty from the pass
        // before, and the check that Initialise clears it would prove nothing.
        volume->SetBasePath("xbox/");
        volume->Initialise(c.location);
        EXPECT_EQ(volume->GetRoot(), c.root) << c.location;
        EXPECT_TRUE(volume->GetBasePath().IsEmpty());
    }
    volume->SetWritable(true);
    EXPECT_TRUE(volume->IsWritable());

    // By now the root is "u:/" and the volume is writable, both unlike a freshly made one ("d:/",
    // not writable), so the checks show that Clone carries the state over.
    VolumePtr copy(static_cast<fcDiskFileVolumeXbox*>(volume->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRoot(), "u:/");
    EXPECT_TRUE(copy->IsWritable());
}

TEST_F(fcDiskFileVolumeXboxTest, ReadsWritesAndAnswersQueriesOnRealFiles)
{
    const std::vector<unsigned char> content = PatternBytes(5000);
    WriteHostFile("drives/d/xbox/tracks/oval.fab", content);

    VolumePtr disc = Volume(0, "xbox/");
    ASSERT_NE(disc, nullptr);
    std::unique_ptr<FiInputFile> file(disc->OpenRead("tracks/oval.fab"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetName(), "d:/xbox/tracks/oval.fab");
    EXPECT_EQ(ReadAll(file.get()), content);
    // The time is asked of the open file here and by name further down; both ways must give the
    // same answer.
    FsFileTime opened;
    file->GetTime(opened);
    EXPECT_GE(opened.year, 2000);
    EXPECT_EQ(disc->OpenRead("tracks/missing.fab"), nullptr);
    EXPECT_EQ(disc->OpenRead("tracks"), nullptr); // a folder is no file

    EXPECT_TRUE(disc->IsFile("tracks/oval.fab"));
    EXPECT_FALSE(disc->IsFile("tracks"));
    EXPECT_TRUE(disc->IsDirectory("tracks"));
    EXPECT_FALSE(disc->IsDirectory("tracks/oval.fab"));
    EXPECT_FALSE(disc->IsFile("tracks/missing.fab"));
    u32 size = 0;
    EXPECT_TRUE(disc->GetFileSize("tracks/oval.fab", size));
    EXPECT_EQ(size, 5000u);
    EXPECT_FALSE(disc->GetFileSize("tracks", size));
    FsFileTime time;
    EXPECT_TRUE(disc->GetFileTime("tracks/oval.fab", time));
    EXPECT_EQ(time.year, opened.year);
    EXPECT_EQ(time.second, opened.second);
    // The native path has the root and base path in front and backslashes throughout. It is given
    // only for something that exists: the missing file answers false.
    FcString native;
    EXPECT_TRUE(disc->GetNativePath("tracks/oval.fab", native));
    EXPECT_EQ(native, "d:\\xbox\\tracks\\oval.fab");
    EXPECT_FALSE(disc->GetNativePath("tracks/missing.fab", native));

    // Written on the user partition, read back through another volume.
    VolumePtr user = Volume(8, "profiles/");
    ASSERT_NE(user, nullptr);
    std::unique_ptr<FiOutputFile> out(user->OpenWrite("Player1/profile.dat"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetName(), "u:/profiles/Player1/profile.dat");
    ASSERT_TRUE(out->Write(content.data(), 1234));
    // The 1234 bytes are less than one 32768-byte write buffer, so they reach the device only at
    // the close. The host file can be compared only after it.
    EXPECT_TRUE(out->Close());
    // The open file's name keeps the caller's "Player1", while the folder on the host is made in
    // lower case.
    EXPECT_EQ(ReadHostFile("drives/u/profiles/player1/profile.dat"),
              std::vector<unsigned char>(content.begin(), content.begin() + 1234));
    // This volume has an empty base path, so the name itself must carry "profiles/". The folder is
    // also spelled in a third way, PLAYER1.
    VolumePtr again = Volume(8, "");
    std::unique_ptr<FiInputFile> back(again->OpenRead("profiles/PLAYER1/profile.dat"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSize(), 1234u);
}

TEST_F(fcDiskFileVolumeXboxTest, NamesFindTheirFilesWhateverTheCase)
{
    const std::vector<unsigned char> content = PatternBytes(100);
    WriteHostFile("drives/d/XBox/Tracks/OVAL.Fab", content);
    WriteHostFile("drives/u/Saves/Slot.DAT", {1, 2});
    VolumePtr disc = Volume(0, "xbox/");
    VolumePtr user = Volume(8, "");
    ASSERT_NE(disc, nullptr);
    ASSERT_NE(user, nullptr);

    // The base path "xbox/" has to find the host's "XBox" too, so even the exact spelling
    // "Tracks/OVAL.Fab" needs the search without case. The last name also uses a backslash as its
    // separator.
    const char* names[] = {"tracks/oval.fab", "TRACKS/OVAL.FAB", "Tracks/OVAL.Fab", "tRaCkS\\oVaL.fAb"};
    for (const char* name : names) {
        std::unique_ptr<FiInputFile> file(disc->OpenRead(name));
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(ReadAll(file.get()), content) << name;
        EXPECT_TRUE(disc->IsFile(name)) << name;
        u32 size = 0;
        EXPECT_TRUE(disc->GetFileSize(name, size)) << name;
        EXPECT_EQ(size, 100u) << name;
    }
    EXPECT_TRUE(disc->IsDirectory("TRACKS"));

    // Writing over a file in another case replaces that file.
    std::unique_ptr<FiOutputFile> out(user->OpenWrite("saves/slot.dat"));
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(out->Write("x", 1));
    ASSERT_TRUE(out->Close());
    // The old file held two bytes. Just 'x' being left shows that the open emptied the file and
    // did not write over its first byte alone.
    EXPECT_EQ(ReadHostFile("drives/u/Saves/Slot.DAT"), std::vector<unsigned char>{'x'});
    // On a host that tells cases apart, a lower-case "saves" would mean that the write had made a
    // second folder beside "Saves".
    EXPECT_FALSE(std::filesystem::exists(m_root / "drives/u/saves"));
}

TEST_F(fcDiskFileVolumeXboxTest, AFolderIsReadOnceUntilItChanges)
{
    WriteHostFile("drives/d/Xbox/Tracks/OVAL.FAB", {1});
    // Folders that were last changed a while ago, as a disc's are.
    const auto settle = [&](const char* folder, std::chrono::minutes age) {
        std::filesystem::last_write_time(m_root / folder, std::filesystem::file_time_type::clock::now() - age);
    };
    // The times are set after the file is written, because adding an entry to a folder changes
    // that folder's time.
    for (const char* folder : {"drives/d", "drives/d/Xbox", "drives/d/Xbox/Tracks"}) {
        settle(folder, std::chrono::minutes(60));
    }
    VolumePtr disc = Volume(0, "xbox/");
    ASSERT_NE(disc, nullptr);
    auto* host = dynamic_cast<platform::HostDiskCalls*>(&platform::GetDiskCalls());
    ASSERT_NE(host, nullptr);
    // Taken after the volume is made, so the checks below count only the reads that the lookups
    // cause.
    const u32 before = host->GetNameIndex().GetFolderReads();

    EXPECT_TRUE(disc->IsFile("tracks/oval.fab"));
    // "d", "d/Xbox" and "d/Xbox/Tracks" are each read once.
    EXPECT_EQ(host->GetNameIndex().GetFolderReads(), before + 3);
    for (int i = 0; i < 20; ++i) {
        std::unique_ptr<FiInputFile> file(disc->OpenRead("tracks/oval.fab"));
        EXPECT_NE(file, nullptr);
    }
    EXPECT_EQ(host->GetNameIndex().GetFolderReads(), before + 3);

    // A file added to the folder is found: the changed folder is read again.
    std::filesystem::remove(m_root / "drives/d/Xbox/Tracks/OVAL.FAB");
    WriteHostFile("drives/d/Xbox/Tracks/Strip.FAB", {2});
    // Still long ago, but not the time the folder had at its first read, so the change can be
    // noticed.
    settle("drives/d/Xbox/Tracks", std::chrono::minutes(30));
    EXPECT_TRUE(disc->IsFile("tracks/strip.fab"));
    EXPECT_FALSE(disc->IsFile("tracks/oval.fab"));
    // One more read, not three: changing the entries of Tracks leaves the times of its two parents
    // alone. The name that is no longer there is answered from that same read.
    EXPECT_EQ(host->GetNameIndex().GetFolderReads(), before + 4);
}

TEST_F(fcDiskFileVolumeXboxTest, CacheVolumeInFrontOfTheDisc)
{
    WriteHostFile("drives/d/xbox/both.fab", {1});
    WriteHostFile("drives/d/xbox/disc.fab", {2});
    WriteHostFile("drives/z/both.fab", {9});

    FcFileVolumeList list;
    ASSERT_NE(list.Append(MakeVolume(0, "xbox/")), nullptr);
    // The cache goes in front though it is added last, so it is asked first: "both.fab" gives its
    // 9 and not the disc's 1, while "disc.fab" falls through to the disc.
    ASSERT_NE(list.PushFront(MakeVolume(9, "")), nullptr);
    // Answers -1 when no volume has the file or the read fails, a value that no byte can have.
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
    // Placed beside the drive folders, exactly where "../../secret.dat" would lead from
    // "d:/xbox/". A name that slipped through would find a real file.
    WriteHostFile("drives/secret.dat", {7});
    WriteHostFile("drives/d/xbox/ok.dat", {1});
    VolumePtr disc = Volume(0, "xbox/");
    VolumePtr user = Volume(8, "");
    ASSERT_NE(disc, nullptr);
    ASSERT_NE(user, nullptr);

    // Put in place after both volumes are made, so the list of calls holds only what the refused
    // names cause.
    ScopedCountingCalls counting;
    // The names climb with either slash, climb after a plain folder ("ok" and three steps up is a
    // net two), start at a root, or name a drive with or without a slash after it.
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
    // None of it reached the device.
    EXPECT_TRUE(counting.calls.GetCalls().empty());
    EXPECT_EQ(ReadHostFile("drives/secret.dat"), std::vector<unsigned char>{7});
}

TEST_F(fcDiskFileVolumeXboxTest, APathOverTheLimitIsRefusedNeverCut)
{
    // Folders of 99 characters, so that the full path "u:/" + name is
    // exactly the length asked for.
    auto nameOf = [](size_t pathLength) {
        // The three characters taken off are the "u:/" in front. A path of 511 has a name of 508:
        // slashes at 99, 199, 299, 399 and 499, then a last part of 8 characters.
        std::string name(pathLength - 3, 'b');
        for (size_t i = 99; i < name.size(); i += 100) {
            name[i] = '/';
        }
        return name;
    };
    VolumePtr user = Volume(8, "");
    ASSERT_NE(user, nullptr);
    ScopedCountingCalls counting;
    struct Case {
        size_t length;
        bool opened;
    };
    // 511 is the longest path accepted and 512 the first refused; the cases on either side show
    // that this is a limit and not a single odd length.
    const Case cases[] = {{510, true}, {511, true}, {512, false}, {600, false}};
    for (const Case& c : cases) {
        counting.calls.ClearCalls();
        std::unique_ptr<FiOutputFile> out(user->OpenWrite(nameOf(c.length).c_str()));
        EXPECT_EQ(out != nullptr, c.opened) << c.length;
        // A refused path must not reach the device at all, since an open for writing creates or
        // empties a file.
        EXPECT_EQ(counting.calls.CountOf(Kind::Open), c.opened ? 1u : 0u) << c.length;
        if (out != nullptr) {
            EXPECT_EQ(out->GetName().GetLength(), c.length);
            // The device is handed a path as long as the one asked for, so nothing was dropped on
            // the way.
            EXPECT_EQ(counting.calls.GetCalls().front().path.size(), c.length);
            // Not closed here: the file's destructor writes the byte out at the end of the pass,
            // in time for the host check after the loop.
            EXPECT_TRUE(out->Write("k", 1));
        }
    }
    // Cut to 511 characters, the longer names would have named the file of
    // 511 and truncated it.
    EXPECT_EQ(nameOf(512).substr(0, 508), nameOf(511));
    EXPECT_EQ(ReadHostFile("drives/u/" + nameOf(511)), std::vector<unsigned char>{'k'});
}

TEST_F(fcDiskFileVolumeXboxTest, ListsFilesByExtensionAndFoldersInLowerCase)
{
    WriteHostFile("drives/d/xbox/tracks/one.fab", {1});
    WriteHostFile("drives/d/xbox/tracks/TWO.FAB", {1});
    WriteHostFile("drives/d/xbox/tracks/Three.Fab.xml", {1});
    WriteHostFile("drives/d/xbox/tracks/noext", {1});
    WriteHostFile("drives/d/xbox/tracks/.fab", {1});
    WriteHostFile("drives/d/xbox/tracks/Oval/oval.fab", {1});
    WriteHostFile("drives/d/xbox/tracks/+extra/a.fab", {1});
    WriteHostFile("drives/d/xbox/tracks/rings.fab/inside", {1});
    VolumePtr disc = Volume(0, "xbox/");
    ASSERT_NE(disc, nullptr);

    struct Case {
        const char* folder;
        const char* extension;
        std::vector<std::string> files;
    };
    // Only the part after the last dot counts: "Three.Fab.xml" is listed under xml and not fab,
    // and "ab" does not match the end of "fab". A name such as ".fab" is all extension, and an
    // empty extension picks names without one. The folder rings.fab never appears among files, and
    // a missing folder lists nothing. Found names come in lower case and sorted, but the folder
    // stays as the caller spelled it.
    const Case cases[] = {
        {"tracks/", "fab", {"tracks/.fab", "tracks/one.fab", "tracks/two.fab"}},
        {"TRACKS/", "FAB", {"TRACKS/.fab", "TRACKS/one.fab", "TRACKS/two.fab"}},
        {"tracks/", "xml", {"tracks/three.fab.xml"}},
        {"tracks/", "", {"tracks/noext"}},
        {"tracks/", "ab", {}},
        {"missing/", "fab", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        FcArray<FcString> names;
        // An entry put in beforehand shows that a listing adds to the array and does not clear it.
        names.Add("kept");
        disc->ListFiles(c.folder, c.extension, names);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        EXPECT_EQ(Texts(names), expected) << c.folder << " " << c.extension;
    }

    FcArray<FcString> folders;
    disc->ListDirectories("tracks/", folders);
    // Each folder comes with the asked-for folder in front and a slash at its end, the same form
    // ListFiles and ListDirectories take.
    EXPECT_EQ(Texts(folders), (std::vector<std::string>{"tracks/+extra/", "tracks/oval/", "tracks/rings.fab/"}));
    FcArray<FcString> top;
    // An empty folder name lists the base path itself, here "d:/xbox/", which holds just "tracks".
    disc->ListDirectories("", top);
    EXPECT_EQ(Texts(top), std::vector<std::string>{"tracks/"});
}

TEST_F(fcDiskFileVolumeXboxTest, OnlyAnUnreadableDiscFileShowsTheFatalScreen)
{
    WriteHostFile("drives/d/there.bin", {1});
    WriteHostFile("drives/z/there.bin", {1});
    VolumePtr disc = Volume(0, "");
    VolumePtr cache = Volume(9, "");
    ASSERT_NE(disc, nullptr);
    ASSERT_NE(cache, nullptr);

    struct Case {
        u32 error; // what the device's open answers (0: the real answer)
        const char* name;
        int discStatus;
    };
    // Missing files, missing paths and bad names are ordinary answers, so the status stays 0. The
    // other errors mean that the disc could not be read, and on the disc volume they end in the
    // fatal screen.
    const Case cases[] = {
        {0, "missing.bin", 0},                                         // file not found
        {0, "missing/file.bin", 0},                                    // path not found
        {platform::kDiskErrorBadName, "there.bin", 0},                 // a bad name
        {platform::kDiskErrorAccessDenied, "there.bin", platform::kFatalExitStatus},
        {platform::kDiskErrorReadFault, "there.bin", platform::kFatalExitStatus},
        {platform::kDiskErrorGeneralFailure, "there.bin", platform::kFatalExitStatus},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a forced error does not carry over into the next one.
        ScopedCountingCalls counting;
        counting.calls.FailOpens(c.error);
        EXPECT_EQ(RunExpectingFatal([&] { EXPECT_EQ(disc->OpenRead(c.name), nullptr); }), c.discStatus)
            << c.error << " " << c.name;
        u32 size = 0;
        // Asking for the size follows the same rule as opening: the expected status is the same in
        // each case.
        EXPECT_EQ(RunExpectingFatal([&] { EXPECT_FALSE(disc->GetFileSize(c.name, size)); }), c.discStatus)
            << c.error << " " << c.name;
        // The cache and the user partition are never the disc.
        EXPECT_EQ(RunExpectingFatal([&] { EXPECT_EQ(cache->OpenRead(c.name), nullptr); }), 0)
            << c.error << " " << c.name;
    }

    // A file too long for 32-bit positions is there but unreadable. Sparse,
    // so it takes no room.
    std::filesystem::resize_file(m_root / "drives/d/there.bin", 0x100000000ull + 10);
    std::filesystem::resize_file(m_root / "drives/z/there.bin", 0x100000000ull + 10);
    // The same oversized file is just a failed open on the cache, but the fatal screen on the
    // disc.
    EXPECT_EQ(RunExpectingFatal([&] { EXPECT_EQ(cache->OpenRead("there.bin"), nullptr); }), 0);
    EXPECT_EQ(RunExpectingFatal([&] { disc->OpenRead("there.bin"); }), platform::kFatalExitStatus);
}
