// Resources loaded from their object files by name, and sets of resources
// that an object file holds.
#include "services/resource/FiResource.h"

#include "DiskTestSupport.h"
#include "ResourceTestSupport.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "services/resource/FcResourceClass.h"
#include "services/resource/FcResourceSet.h"

namespace {

// Resource tests on the drives of a drive test, the cache volume mounted.
class LoadResourceTest : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        BeginResourceTest();
        ASSERT_NE(Mount(FiFileVolume::kLocationCache, ""), nullptr);
    }
    void TearDown() override
    {
        EndResourceTest();
        DriveTest::TearDown();
    }

    // The binary object file of an object, as bytes.
    static std::string FileOf(FiObject* object)
    {
        FcMemoryOutputFile out;
        EXPECT_TRUE(WriteBinaryObject(&out, object, object->GetClass()));
        return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    }

    // A texture file on the cache drive: its object named as given.
    void WriteTexture(const std::string& file, const char* objectName, u32 width)
    {
        tcTestTexture* texture = tcTestTexture::Create();
        ASSERT_NE(texture, nullptr);
        texture->width = width;
        if (objectName != nullptr) {
            // Named outside the index's sight: a copy is what is written.
            texture->SetName(objectName);
        }
        WriteDriveFile('z', file, FileOf(texture));
        texture->Destroy();
    }
};

u32 WidthOf(FiResource* resource)
{
    tcTestTexture* texture = CastObject<tcTestTexture>(resource);
    return texture != nullptr ? texture->width : 0;
}

} // namespace

TEST_F(LoadResourceTest, NamesMapToKeys)
{
    WriteTexture("textures/x.fab", "textures/x.fab", 64);
    WriteTexture("textures/x.ftx", nullptr, 32); // the same name in the source form
    FiClass* textures = tcTestTexture::GetStaticClass();

    struct Case {
        const char* name;
        u32 width;       // of the resource given (0: none)
        const char* key; // the name it is indexed under
    };
    const Case cases[] = {
        {"textures/x.fab", 64, "textures/x.fab"},
        {"textures/x.ftx", 64, "textures/x.fab"}, // looked up and loaded as ".fab"
        {"textures/x.wav", 64, "textures/x.fab"},
        {"textures/x.FTX", 32, "textures/x.FTX"}, // not mapped: another key, another file
        {"textures/xftx", 0, nullptr},            // "xfab": no such file
        {"textures/missing.fab", 0, nullptr},
        {"ftx", 0, nullptr},
    };
    for (const Case& c : cases) {
        FiResource* resource = LoadResource(textures, c.name);
        EXPECT_EQ(WidthOf(resource), c.width) << c.name;
        if (c.key != nullptr) {
            ASSERT_NE(resource, nullptr) << c.name;
            EXPECT_EQ(resource->GetName(), c.key) << c.name;
            EXPECT_EQ(textures->FindInstance(c.key), resource) << c.name;
            EXPECT_EQ(resource->GetReferenceCount(), 0) << c.name; // the caller takes one
        }
    }
    // Names that map to the same text give the same object, loaded once.
    EXPECT_EQ(LoadResource(textures, "textures/x.ftx"), LoadResource(textures, "textures/x.fab"));
    EXPECT_NE(LoadResource(textures, "textures/x.FTX"), LoadResource(textures, "textures/x.ftx"));
    EXPECT_EQ(tcTestTexture::GetStaticClass()->GetLiveInstances(), 2u);
    EXPECT_EQ(CastObject<FcResourceClass>(textures)->GetIndex().GetCount(), 2u);

    // Only resource classes, and only objects of the class asked for.
    EXPECT_EQ(LoadResource(FcResourceSet::GetStaticClass(), "textures/x.fab"), nullptr);
    EXPECT_EQ(LoadResource(tcTestFont::GetStaticClass(), "textures/y.fab"), nullptr);
    EXPECT_EQ(LoadResource(nullptr, "textures/x.fab"), nullptr);
    EXPECT_EQ(LoadResource(textures, nullptr), nullptr);
}

TEST_F(LoadResourceTest, ASetReadFromAFileHoldsEachResource)
{
    // A set written with its textures inside it.
    FcResourceSet* written = FcResourceSet::Create();
    ASSERT_NE(written, nullptr);
    for (const char* name : {"textures/a.fab", "textures/b.fab"}) {
        FcResourcePtr* slot = written->resources.Add(FcResourcePtr());
        ASSERT_NE(slot, nullptr);
        *slot = Make<tcTestTexture>(name);
    }
    written->resources.Add(FcResourcePtr()); // an empty slot
    WriteDriveFile('z', "track_resources.fab", FileOf(written));
    written->Destroy(); // the textures stay cached
    EXPECT_EQ(CastObject<FcResourceClass>(tcTestTexture::GetStaticClass())->GetIndex().GetCount(), 2u);

    struct Case {
        const char* what;
        bool purgeFirst; // the cached textures gone before the read
    };
    for (const Case& c : {Case{"cached textures are found", false}, Case{"purged textures are read", true}}) {
        if (c.purgeFirst) {
            EXPECT_EQ(FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass()), 2u) << c.what;
        }
        FcResourceSet* set =
            CastObject<FcResourceSet>(LoadBinaryObjectFile("track_resources.fab", FcResourceSet::GetStaticClass()));
        ASSERT_NE(set, nullptr) << c.what;
        ASSERT_EQ(set->resources.count, 3u) << c.what;
        for (u32 i = 0; i < 2; ++i) {
            ASSERT_NE(set->resources[i].Get(), nullptr) << c.what;
            EXPECT_EQ(set->resources[i].Get()->GetReferenceCount(), 1) << c.what;
        }
        EXPECT_EQ(set->resources[2].Get(), nullptr) << c.what;
        EXPECT_EQ(tcTestTexture::GetStaticClass()->FindInstance("textures/b.fab"), set->resources[1].Get());

        // A copy holds references of its own.
        FiObject* copy = set->Clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(set->resources[0].Get()->GetReferenceCount(), 2) << c.what;
        copy->Destroy();
        EXPECT_EQ(set->resources[0].Get()->GetReferenceCount(), 1) << c.what;

        // Destroyed, the set lets go; the textures stay cached until a purge.
        FiResource* a = set->resources[0].Get();
        set->Destroy();
        EXPECT_EQ(a->GetReferenceCount(), 0) << c.what;
        EXPECT_EQ(tcTestTexture::GetStaticClass()->FindInstance("textures/a.fab"), a) << c.what;
    }
    EXPECT_EQ(FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass()), 2u);
}

TEST_F(LoadResourceTest, ASetInBothObjectForms)
{
    FcResourceSet* set = FcResourceSet::Create();
    ASSERT_NE(set, nullptr);
    for (const char* name : {"textures/c.fab", "fonts/d.fab"}) {
        FcResourcePtr* slot = set->resources.Add(FcResourcePtr());
        ASSERT_NE(slot, nullptr);
        if (name[0] == 't') {
            *slot = Make<tcTestTexture>(name);
        } else {
            *slot = Make<tcTestFont>(name);
        }
    }
    FiResource* const cached[] = {set->resources[0].Get(), set->resources[1].Get()};
    const std::string binary = FileOf(set);
    FcMemoryOutputFile text;
    ASSERT_TRUE(WriteXmlObject(&text, set, FcResourceSet::GetStaticClass()));
    set->Destroy();

    // Read from either form while they are cached, the set holds the same
    // resources again (made once, shared by name), and is the same binary
    // file; purged first, it holds resources of the same names and kinds.
    for (const bool purgeFirst : {false, true}) {
        if (purgeFirst) {
            EXPECT_EQ(FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass()), 2u);
        }
        for (const bool fromText : {true, false}) {
            SCOPED_TRACE(std::string(fromText ? "text" : "binary") + (purgeFirst ? ", purged first" : ", cached"));
            FcMemoryInputFile textIn(text.GetData(), text.GetSize());
            FcMemoryInputFile binaryIn(reinterpret_cast<const u8*>(binary.data()), static_cast<u32>(binary.size()));
            FcResourceSet* again = CastObject<FcResourceSet>(
                fromText ? ReadXmlObject(FcResourceSet::GetStaticClass(), &textIn)
                         : ReadBinaryObject(&binaryIn, FcResourceSet::GetStaticClass()));
            ASSERT_NE(again, nullptr);
            ASSERT_EQ(again->resources.count, 2u);
            if (!purgeFirst) {
                EXPECT_EQ(again->resources[0].Get(), cached[0]);
                EXPECT_EQ(again->resources[1].Get(), cached[1]);
            }
            EXPECT_EQ(tcTestTexture::GetStaticClass()->FindInstance("textures/c.fab"), again->resources[0].Get());
            EXPECT_EQ(tcTestFont::GetStaticClass()->FindInstance("fonts/d.fab"), again->resources[1].Get());
            EXPECT_EQ(again->resources[1].Get()->GetReferenceCount(), 1);
            EXPECT_EQ(tcTestTexture::GetStaticClass()->GetLiveInstances(), 1u);
            EXPECT_EQ(tcTestFont::GetStaticClass()->GetLiveInstances(), 1u);
            EXPECT_EQ(FileOf(again), binary);
            again->Destroy();
        }
    }
}

TEST_F(LoadResourceTest, ARecordOfACachedNameOfAnotherImplementationReadsAsNull)
{
    // Textures of every implementation share one index. A record of an
    // implementation class whose name a texture of another class holds
    // cannot be that texture: it reads as null in both forms, and the
    // cached texture keeps its name.
    tcTestTextureXbox* written = Make<tcTestTextureXbox>("textures/x.fab");
    ASSERT_NE(written, nullptr);
    const std::string binary = FileOf(written);
    FcMemoryOutputFile text;
    ASSERT_TRUE(WriteXmlObject(&text, written, tcTestTextureXbox::GetStaticClass()));
    written->Destroy();
    tcTestTexture* cached = Make<tcTestTexture>("textures/x.fab");
    ASSERT_NE(cached, nullptr);

    FcMemoryInputFile binaryIn(reinterpret_cast<const u8*>(binary.data()), static_cast<u32>(binary.size()));
    EXPECT_EQ(ReadBinaryObject(&binaryIn, tcTestTextureXbox::GetStaticClass()), nullptr);
    FcMemoryInputFile textIn(text.GetData(), text.GetSize());
    FsXmlLoadReport report;
    EXPECT_EQ(ReadXmlObject(tcTestTextureXbox::GetStaticClass(), &textIn, report), nullptr);
    EXPECT_EQ(report.status, FsObjectLoadReport::kLoaded);
    EXPECT_EQ(report.warnings, 1u);
    EXPECT_EQ(tcTestTexture::GetStaticClass()->FindInstance("textures/x.fab"), cached);
    EXPECT_EQ(tcTestTextureXbox::GetStaticClass()->GetLiveInstances(), 0u);
    // Expecting any texture, the record is the cached one.
    FcMemoryInputFile again(reinterpret_cast<const u8*>(binary.data()), static_cast<u32>(binary.size()));
    EXPECT_EQ(ReadBinaryObject(&again, tcTestTexture::GetStaticClass()), cached);
}

TEST_F(LoadResourceTest, AResourceListGivenTwiceKeepsOnlyWhatItHolds)
{
    // A text file that gives a set's list twice: the textures of the first
    // list that the second does not hold are let go of once the load is
    // done, the unnamed one destroyed, the named one cached (until a purge).
    const auto texture = [](u32 index, const char* name) {
        return "<item type=\"FiObject*\" index=\"" + std::to_string(index) +
               "\" module=\"FTestResource\" class=\"tcTestTexture\" name=\"" + name + "\"/>";
    };
    const auto back = [](u32 index) {
        return "<item type=\"FiObject*\" index=\"" + std::to_string(index) + "\"/>";
    };
    const auto list = [](const std::vector<std::string>& items) {
        std::string text = "<resources type=\"FcArray\"><item_count type=\"FtNat32\">" +
                           std::to_string(items.size()) + "</item_count>";
        for (const std::string& item : items) {
            text += item;
        }
        return text + "</resources>";
    };
    const std::string first = list({texture(2, ""), texture(3, "textures/b.fab")});
    struct Case {
        const char* what;
        std::string second;
        std::vector<std::string> destroyed; // by the load
        u32 held;                            // textures the set holds
    };
    const Case cases[] = {
        {"another texture", list({texture(4, "")}), {"texture "}, 1},
        {"the unnamed one again", list({back(2)}), {}, 1},
        {"nothing", list({}), {"texture "}, 0},
    };
    for (const Case& c : cases) {
        DestroyedResources().clear();
        const std::string file =
            "<p_root type=\"FiObject*\" index=\"1\" module=\"FResource\" class=\"FcResourceSet\" name=\"\">" + first +
            c.second + "</p_root>";
        FcMemoryInputFile in(reinterpret_cast<const u8*>(file.data()), static_cast<u32>(file.size()));
        FsXmlLoadReport report;
        FcResourceSet* set =
            CastObject<FcResourceSet>(ReadXmlObject(FcResourceSet::GetStaticClass(), &in, report, "set.xml"));
        ASSERT_NE(set, nullptr) << c.what << ": " << report.message.GetChars();
        EXPECT_EQ(DestroyedResources(), c.destroyed) << c.what;
        ASSERT_EQ(set->resources.count, c.held) << c.what;
        FiResource* b = CastObject<FiResource>(tcTestTexture::GetStaticClass()->FindInstance("textures/b.fab"));
        ASSERT_NE(b, nullptr) << c.what;
        EXPECT_EQ(b->GetReferenceCount(), 0) << c.what;
        EXPECT_EQ(tcTestTexture::GetStaticClass()->GetLiveInstances(), 1u + c.held) << c.what;
        set->Destroy();
        EXPECT_EQ(tcTestTexture::GetStaticClass()->GetLiveInstances(), 1u) << c.what;
        EXPECT_EQ(FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass()), 1u) << c.what;
    }
}

TEST_F(LoadResourceTest, AFailedReadLeavesNothingBehind)
{
    // The set's file with one byte changed, everywhere in turn: many of
    // these loads fail after they made the set and its first texture, an
    // unnamed one that the set already held. What a failed load made is
    // destroyed once, and nothing of it stays.
    FcResourceSet* set = FcResourceSet::Create();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->resources.Add(FcResourcePtr()), nullptr);
    ASSERT_NE(set->resources.Add(FcResourcePtr()), nullptr);
    set->resources[0] = Make<tcTestTexture>(nullptr);
    set->resources[1] = Make<tcTestTexture>("textures/e.fab");
    const std::string whole = FileOf(set);
    set->Destroy();
    FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
    DestroyedResources().clear();

    const FiClass* textures = tcTestTexture::GetStaticClass();
    const u32 texturesBefore = textures->GetLiveInstances();
    const FiClass* sets = FcResourceSet::GetStaticClass();
    u32 failed = 0;
    for (size_t at = 0; at < whole.size(); ++at) {
        for (const u8 change : {u8(0x01), u8(0x80), u8(0xFF)}) {
            std::string bytes = whole;
            bytes[at] = static_cast<char>(bytes[at] ^ change);
            FcMemoryInputFile in(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
            FiObject* read = ReadBinaryObject(&in, FcResourceSet::GetStaticClass());
            if (read == nullptr) {
                ++failed;
                EXPECT_EQ(textures->GetLiveInstances(), texturesBefore) << at;
                EXPECT_EQ(sets->GetLiveInstances(), 0u) << at;
            } else {
                read->Destroy();
                FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass());
            }
        }
    }
    EXPECT_GT(failed, 0u);
    FcMemoryInputFile in(reinterpret_cast<const u8*>(whole.data()), static_cast<u32>(whole.size()));
    FcResourceSet* read = CastObject<FcResourceSet>(ReadBinaryObject(&in, FcResourceSet::GetStaticClass()));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->resources[0].Get(), nullptr);
    EXPECT_TRUE(read->resources[0].Get()->GetName().IsEmpty());
    // The unnamed texture goes with the set's reference, the named one stays.
    DestroyedResources().clear();
    read->Destroy();
    EXPECT_EQ(DestroyedResources(), std::vector<std::string>{"texture "});
}

// A file that does not give its resource (missing, empty, zeroed, cut short)
// is reported with why, and said once per name on standard error.
TEST_F(LoadResourceTest, AFileThatGivesNoResourceIsToldWhyAndWarnedOnce)
{
    WriteTexture("textures/whole.fab", "textures/whole.fab", 16);
    WriteDriveFile('z', "textures/empty.fab", "");
    WriteDriveFile('z', "textures/zeroed.fab", std::string(64, '\0'));
    tcTestTexture* texture = tcTestTexture::Create();
    ASSERT_NE(texture, nullptr);
    WriteDriveFile('z', "textures/cut.fab", FileOf(texture).substr(0, 20));
    texture->Destroy();
    FiClass* textures = tcTestTexture::GetStaticClass();

    const struct {
        const char* name;
        FsObjectLoadReport::Status status;
    } cases[] = {
        {"textures/nowhere.fab", FsObjectLoadReport::kNotFound},
        {"textures/empty.fab", FsObjectLoadReport::kFailed},
        {"textures/zeroed.fab", FsObjectLoadReport::kFailed},
        {"textures/cut.fab", FsObjectLoadReport::kFailed},
        {"textures/whole.fab", FsObjectLoadReport::kLoaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FsObjectLoadReport report;
        FiResource* quiet = LoadResource(textures, c.name, report);
        EXPECT_EQ(report.status, c.status) << report.message.GetChars();
        EXPECT_EQ(quiet != nullptr, c.status == FsObjectLoadReport::kLoaded);
        if (c.status != FsObjectLoadReport::kLoaded) {
            EXPECT_NE(std::string(report.message.GetChars()).find(c.name), std::string::npos)
                << report.message.GetChars();
        }

        // Said once per name in a run (a run may have said it before).
        const bool warnedBefore = WasResourceWarned(c.name);
        testing::internal::CaptureStderr();
        LoadResource(textures, c.name);
        LoadResource(textures, c.name);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string line = std::string("warning: ") + c.name + ": ";
        size_t count = 0;
        for (size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1)) {
            ++count;
        }
        const bool failed = c.status != FsObjectLoadReport::kLoaded;
        EXPECT_EQ(count, failed && !warnedBefore ? 1u : 0u) << said;
        EXPECT_EQ(WasResourceWarned(c.name), failed);
    }
}
