// Object files by name through the volume list: saving, loading, and the
// objects stored by reference that name other files.
#include "BinaryObjectTestSupport.h"

#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcObjectFileChain.h"

#include <gtest/gtest.h>

namespace {

class FcBinaryObjectReaderByNameTest : public ObjectFileVolumeTest {
protected:
    // Writes the tree into the volume under the name; the objects written
    // are destroyed.
    void Store(const char* name, FiObject* root)
    {
        volume->files[name] = WriteObjectFile(root);
        tbObject::DestroyAll();
    }

    // An owner whose p_owned is a tbPair stored by reference under the name.
    void StoreOwnerOf(const char* file, const char* referenced)
    {
        tbOwner* owner = tbOwner::Create();
        owner->name = file;
        tbPair* pair = tbPair::Create();
        pair->name = referenced;
        owner->p_owned = pair;
        tbPolicyGuard byReference(tbPair::GetStaticClass(), tbPolicyGuard::kSave, FiClass::kSaveByReference);
        Store(file, owner);
    }
};

std::string Text(const FcString& s)
{
    return s.GetChars();
}

TEST_F(FcBinaryObjectReaderByNameTest, SavedTreeLoadsByName)
{
    tbPair* p = tbPair::Create();
    p->name = "p";
    p->a = 12;
    p->p_next = p;
    EXPECT_FALSE(SaveBinaryObjectFile("saved/pair.fab", p, nullptr)); // no writable volume
    EXPECT_TRUE(volume->files.empty());
    volume->writable = true;
    ASSERT_TRUE(SaveBinaryObjectFile("saved/pair.fab", p, nullptr));
    EXPECT_EQ(volume->files["saved/pair.fab"], WriteObjectFile(p));
    volume->fail_writes = true;
    EXPECT_FALSE(SaveBinaryObjectFile("saved/other.fab", p, nullptr));
    tbObject::DestroyAll();

    FsObjectLoadReport report;
    tbPair* read = CastObject<tbPair>(LoadBinaryObjectFile("saved/pair.fab", tbPair::GetStaticClass(), report));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(report.status, FsObjectLoadReport::kLoaded);
    EXPECT_EQ(read->a, 12u);
    EXPECT_EQ(read->p_next, read);
    EXPECT_EQ(tbObject::PostLoads(), std::vector<std::string>{"p"});
}

TEST_F(FcBinaryObjectReaderByNameTest, MissingDamagedAndRefusedFilesSayWhich)
{
    volume->files["broken.fab"] = {'F', 'A', 'R', '5'};
    struct Case {
        const char* name;
        FsObjectLoadReport::Status status;
        const char* says;
    };
    const Case cases[] = {
        {"absent.fab", FsObjectLoadReport::kNotFound, "absent.fab: no volume opens the file"},
        {"", FsObjectLoadReport::kNotFound, "no object file name"},
        {"broken.fab", FsObjectLoadReport::kFailed, "broken.fab: file too short"},
        {"../broken.fab", FsObjectLoadReport::kRefused, "object file name not inside the content volumes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FsObjectLoadReport report;
        EXPECT_EQ(LoadBinaryObjectFile(c.name, nullptr, report), nullptr);
        EXPECT_EQ(report.status, c.status);
        EXPECT_EQ(Text(report.message).rfind(c.says, 0), 0u) << Text(report.message);
    }
    // A refused name is never asked of a volume.
    EXPECT_EQ(volume->opened, (std::vector<std::string>{"absent.fab", "broken.fab"}));
    EXPECT_EQ(LoadBinaryObjectFile(nullptr, nullptr), nullptr);
}

TEST_F(FcBinaryObjectReaderByNameTest, ObjectsStoredByReferenceComeFromTheirOwnFiles)
{
    tbPair* shared = tbPair::Create();
    shared->name = "shared";
    shared->a = 5;
    shared->p_next = tbPair::Create();
    shared->p_next->name = "inside shared";
    Store("shared/pair.fab", shared);
    volume->files["shared/broken.fab"] = {1, 2, 3};

    // What the referenced name finds: the file's object, or, when the file
    // cannot be had, an object made by that name.
    struct Case {
        const char* referenced;
        u32 a;
        std::vector<std::string> postLoads;
    };
    const Case cases[] = {
        {"shared/pair.fab", 5, {"shared", "inside shared", "owner.fab"}},
        {"shared/absent.fab", 0, {"owner.fab"}},
        {"shared/broken.fab", 0, {"owner.fab"}},
        {"", 0, {"owner.fab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.referenced);
        StoreOwnerOf("owner.fab", c.referenced);
        FsObjectLoadReport report;
        tbOwner* owner = CastObject<tbOwner>(LoadBinaryObjectFile("owner.fab", nullptr, report));
        ASSERT_NE(owner, nullptr) << Text(report.message);
        tbPair* pair = CastObject<tbPair>(owner->p_owned);
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->a, c.a);
        EXPECT_EQ(tbObject::PostLoads(), c.postLoads);
        tbObject::DestroyAll();
        tbObject::PostLoads().clear();
    }
}

TEST_F(FcBinaryObjectReaderByNameTest, FilesThatReferBackStopWithAnError)
{
    // Names compare regardless of case and separator, before any volume is
    // asked.
    StoreOwnerOf("loop.fab", "LOOP.FAB");
    StoreOwnerOf("a.fab", "b.fab");
    StoreOwnerOf("b.fab", "c.fab");
    StoreOwnerOf("c.fab", "a.fab");
    StoreOwnerOf("outside.fab", "../outside.fab");
    StoreOwnerOf("drive.fab", "d:/xbox/drive.fab");
    // The reason first, then every file of the chain, whole.
    struct Case {
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {"loop.fab", "object file refers back to one being loaded: loop.fab -> LOOP.FAB"},
        {"a.fab", "object file refers back to one being loaded: a.fab -> b.fab -> c.fab -> a.fab"},
        {"b.fab", "object file refers back to one being loaded: b.fab -> c.fab -> a.fab -> b.fab"},
        {"outside.fab", "object file name not inside the content volumes (name leaves its folder (\"..\")): "
                        "../outside.fab"},
        {"drive.fab", "object file name not inside the content volumes (name carries a drive letter): "
                      "d:/xbox/drive.fab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FsObjectLoadReport report;
        EXPECT_EQ(LoadBinaryObjectFile(c.name, nullptr, report), nullptr);
        EXPECT_EQ(report.status, FsObjectLoadReport::kRefused);
        EXPECT_EQ(Text(report.message), c.says);
        EXPECT_EQ(tbObject::LiveCount(), 0u);
        EXPECT_TRUE(tbObject::PostLoads().empty());
    }
}

TEST_F(FcBinaryObjectReaderByNameTest, FilesNestOnlySoDeep)
{
    // Each file takes an object from the next, the last from a file that
    // does not exist (made by name when the chain has room to look for it).
    const u32 files = FcObjectFileChain::kMaxDepth;
    for (u32 i = 0; i < files; ++i) {
        StoreOwnerOf(("f" + std::to_string(i) + ".fab").c_str(), ("f" + std::to_string(i + 1) + ".fab").c_str());
    }
    FsObjectLoadReport report;
    EXPECT_NE(LoadBinaryObjectFile("f1.fab", nullptr, report), nullptr) << Text(report.message);
    tbObject::DestroyAll();
    tbObject::PostLoads().clear();
    EXPECT_EQ(LoadBinaryObjectFile("f0.fab", nullptr, report), nullptr);
    EXPECT_EQ(report.status, FsObjectLoadReport::kRefused);
    std::string chain = "f0.fab";
    for (u32 i = 1; i <= files; ++i) {
        chain += " -> f" + std::to_string(i) + ".fab";
    }
    EXPECT_EQ(Text(report.message), "object files nest more than 16 deep: " + chain);
    EXPECT_EQ(tbObject::LiveCount(), 0u);
}

TEST_F(FcBinaryObjectReaderByNameTest, FailedLoadDestroysWhatItLoadedByReference)
{
    // b.fab: a node with a child. a.fab: a node whose p_next is b.fab by
    // reference, its children count damaged after it.
    tAllFields* b = tAllFields::Create();
    b->name = "b.fab";
    b->children.Add(tbNode::Create());
    Store("b.fab", b);
    tbNode* a = tbNode::Create();
    a->name = "a";
    a->p_next = tAllFields::Create();
    a->p_next->name = "b.fab";
    {
        tbPolicyGuard byReference(tAllFields::GetStaticClass(), tbPolicyGuard::kSave, FiClass::kSaveByReference);
        Store("a.fab", a);
    }
    tbBytes& bytes = volume->files["a.fab"];
    // a's record at 36: header and flag to 53, value to 57, p_next's
    // reference and its 17-byte record to 78, then the children count.
    ASSERT_EQ(WordAt(bytes, 61), 17u);
    ASSERT_EQ(WordAt(bytes, 78), 0u);
    ASSERT_NE(LoadBinaryObjectFile("a.fab", nullptr), nullptr);
    EXPECT_EQ(tbObject::LiveCount(), 3u);
    tbObject::DestroyAll();

    SetWordAt(bytes, 78, 0x7FFFFFFFu);
    FsObjectLoadReport report;
    EXPECT_EQ(LoadBinaryObjectFile("a.fab", nullptr, report), nullptr);
    EXPECT_EQ(report.status, FsObjectLoadReport::kFailed);
    EXPECT_NE(Text(report.message).find("item count beyond the data"), std::string::npos) << Text(report.message);
    EXPECT_EQ(tbObject::LiveCount(), 0u);
}

} // namespace
