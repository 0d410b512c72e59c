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
    const std::string binary = FileOf(set);
    FcMemoryOutputFile text;
    ASSERT_TRUE(WriteXmlObject(&text, set, FcResourceSet::GetStaticClass()));
    set->Destroy();
    EXPECT_EQ(FcResourceClass::PurgeUnreferenced(FiResource::GetStaticClass()), 2u);

    // Read from the text form, the set holds resources of the same names and
    // kinds again, and is the same binary file.
    FcMemoryInputFile textIn(text.GetData(), text.GetSize());
    FcResourceSet* again = CastObject<FcResourceSet>(ReadXmlObject(FcResourceSet::GetStaticClass(), &textIn));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->resources.count, 2u);
    EXPECT_EQ(tcTestTexture::GetStaticClass()->FindInstance("textures/c.fab"), again->resources[0].Get());
    EXPECT_EQ(tcTestFont::GetStaticClass()->FindInstance("fonts/d.fab"), again->resources[1].Get());
    EXPECT_EQ(again->resources[1].Get()->GetReferenceCount(), 1);
    EXPECT_EQ(FileOf(again), binary);
    again->Destroy();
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
