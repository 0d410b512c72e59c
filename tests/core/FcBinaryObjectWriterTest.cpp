#include "BinaryObjectTestSupport.h"

#include "core/files/FcMemoryOutputFile.h"
#include "core/object/FcModuleRegistry.h"
#include "core/objectfile/BinaryObjectFormat.h"
#include "core/objectfile/FcBinaryObjectWriter.h"

#include <gtest/gtest.h>

// The texture classes as the graphics module names them: objects of classes
// derived from "FiTextureImage" are stored under a shortened name.
class tbTextureBase : public tbObject {
    FC_DECLARE_CLASS(tbTextureBase);
};

class tbTexture : public tbTextureBase {
    FC_DECLARE_CLASS(tbTexture);
};

FC_DEFINE_CLASS_NAMED(tbTextureBase, "FiTextureImage", tbObject, GetObjectFileTestModule, FcClass) {}
FC_DEFINE_CLASS(tbTexture, tbTextureBase, GetObjectFileTestModule) {}

namespace {

// The layout entry of one field: name index, size and offset as registered.
void LayoutEntry(tbByteBuilder& out, u32 nameIndex, FiClass* c, const char* fieldName)
{
    for (const FcFieldDescriptor* f = c->GetFields(); f != nullptr; f = f->GetNext()) {
        if (std::string(f->GetName()) == fieldName) {
            out.Word(nameIndex).Word(f->GetSize()).Word(f->GetOffset());
            return;
        }
    }
    ADD_FAILURE() << "no field " << fieldName;
}

// A stream that stops taking bytes once it holds limit of them, or refuses
// every seek.
class tbFailingOutput : public FcMemoryOutputFile {
public:
    explicit tbFailingOutput(u32 limit, bool refuseSeeks = false) : m_limit(limit), m_refuseSeeks(refuseSeeks) {}
    bool Write(const void* data, u32 size) override
    {
        return Tell() + size <= m_limit && FcMemoryOutputFile::Write(data, size);
    }
    bool Seek(u32 position) override { return !m_refuseSeeks && FcMemoryOutputFile::Seek(position); }

private:
    u32 m_limit;
    bool m_refuseSeeks;
};

class FcBinaryObjectWriterTest : public ObjectFileTest {};

TEST_F(FcBinaryObjectWriterTest, NullRootIsTheFortyFourByteFile)
{
    tbByteBuilder expected;
    expected.Text("FAR4").Word(8).Word(36).Word(0).Word(44).Word(8).Word(28).Word(0); // header
    expected.Word(0);                                                                  // the null reference
    expected.Word(0).Word(0);                                                          // no strings, no classes
    EXPECT_EQ(WriteObjectFile(nullptr), expected.bytes);
    EXPECT_EQ(expected.Size(), 44u);
}

TEST_F(FcBinaryObjectWriterTest, TwoObjectsInACycleAreWrittenOnceWithSharedStrings)
{
    tbPair* p1 = tbPair::Create();
    tbPair* p2 = tbPair::Create();
    p1->name = "p1";
    p1->a = 7;
    p1->b = "hi";
    p1->p_next = p2;
    p2->name = "p2";
    p2->a = 9;
    p2->b = "hi";
    p2->p_next = p1;

    // Strings in the order they are met: the class brings its module, its
    // name and its fields; then the object name, the string values (equal
    // ones once) and the second object's name.
    enum : u32 { kModule, kClass, kA, kB, kNext, kP1, kHi, kP2 };
    tbByteBuilder expected;
    expected.Text("FAR4").Word(80).Word(94).Word(40).Word(174).Word(66).Word(28).Word(2);
    expected.Word(1);                                       // @32: new record 1
    expected.Word(58).Word(2).Word(0).Word(kP1).Byte(0);    // @36: p1, 58 bytes, two records once complete
    expected.Word(7).Word(kHi);                             // a, b
    expected.Word(2);                                       // p_next: new record 2
    expected.Word(29).Word(2).Word(0).Word(kP2).Byte(0);    // @65: p2, 29 bytes
    expected.Word(9).Word(kHi).Word(1);                     // a, b, p_next: back to record 1
    ASSERT_EQ(expected.Size(), 94u);
    expected.Word(8);                                       // @94: string table
    for (const char* s : {"FTestObjects", "tbPair", "a", "b", "p_next", "p1", "hi", "p2"}) {
        expected.Word(static_cast<u32>(std::string(s).size())).Text(s);
    }
    ASSERT_EQ(expected.Size(), 162u);
    expected.Word(1).Word(kModule).Word(kClass);            // class table
    ASSERT_EQ(expected.Size(), 174u);
    expected.Word(3);                                       // layout: three fields over the chain
    LayoutEntry(expected, kA, tbPair::GetStaticClass(), "a");
    LayoutEntry(expected, kB, tbPair::GetStaticClass(), "b");
    LayoutEntry(expected, kNext, tbPair::GetStaticClass(), "p_next");

    EXPECT_EQ(WriteObjectFile(p1), expected.bytes);
}

TEST_F(FcBinaryObjectWriterTest, ByReferenceRecordsHoldNoFields)
{
    // Save policy 0 on an ancestor makes every object of the class a
    // 17-byte record: size, count, class, name and the flag.
    tbPolicyGuard byReference(tbObject::GetStaticClass(), tbPolicyGuard::kSave, FiClass::kSaveByReference);
    tbPair* p = tbPair::Create();
    p->name = "shared/thing.fab";
    p->a = 5;
    p->p_next = tbPair::Create();

    const tbBytes bytes = WriteObjectFile(p);
    tbByteBuilder record;
    record.Word(1).Word(17).Word(1).Word(0).Word(5).Byte(1);
    EXPECT_EQ(tbBytes(bytes.begin() + 32, bytes.begin() + 53), record.bytes);
    EXPECT_EQ(WordAt(bytes, 8), 53u); // the string table follows at once
    EXPECT_EQ(StringTableOf(bytes)[5], "shared/thing.fab");
}

TEST_F(FcBinaryObjectWriterTest, RecordsWithoutFlagForOtherSavePolicies)
{
    tbPolicyGuard other(tbPair::GetStaticClass(), tbPolicyGuard::kSave, -1); // the smallest over the chain counts
    tbPair* p = tbPair::Create();
    const tbBytes bytes = WriteObjectFile(p);
    EXPECT_EQ(WordAt(bytes, 36), 16u);
    EXPECT_EQ(WordAt(bytes, 8), 52u);
}

TEST_F(FcBinaryObjectWriterTest, LayoutNamesOfAncestorsLieInsideTheStringTable)
{
    // Objects stored only by reference never bring their ancestors' field
    // names; the table written must hold them all the same.
    tbPolicyGuard byReference(tAllFields::GetStaticClass(), tbPolicyGuard::kSave, FiClass::kSaveByReference);
    tAllFields* object = tAllFields::Create();
    object->name = "ref";
    const tbBytes bytes = WriteObjectFile(object);

    const std::vector<std::string> strings = StringTableOf(bytes);
    std::vector<std::string> expectedNames;
    for (const FiClass* c = tAllFields::GetStaticClass(); c != nullptr; c = c->GetParent()) {
        for (const FcFieldDescriptor* f = c->GetFields(); f != nullptr; f = f->GetNext()) {
            expectedNames.push_back(f->GetName());
        }
    }
    u32 at = WordAt(bytes, 16);
    ASSERT_EQ(WordAt(bytes, at), expectedNames.size());
    at += 4;
    for (const std::string& name : expectedNames) {
        const u32 index = WordAt(bytes, at);
        ASSERT_LT(index, strings.size()) << name;
        EXPECT_EQ(strings[index], name);
        at += 12;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(WordAt(bytes, 12), bytes.size() - WordAt(bytes, 16));
}

TEST_F(FcBinaryObjectWriterTest, TextureNamesKeepTheTailFromTheLastTexturesFolder)
{
    // The stand-in holds the name unless the engine's own texture interface
    // took it first; then any texture class of the engine serves.
    FiClass* listed = FcModuleRegistry::Instance()->FindClass("FiTextureImage");
    ASSERT_NE(listed, nullptr);
    FiClass* texture = listed == tbTextureBase::GetStaticClass() ? tbTexture::GetStaticClass() : nullptr;
    for (FiClass* c = FcModuleRegistry::Instance()->GetClasses(); texture == nullptr && c != nullptr;
         c = c->GetNext()) {
        if (c->GetFactory() != nullptr && c->IsDerivedFrom(listed)) {
            texture = c;
        }
    }
    ASSERT_NE(texture, nullptr);
    struct Case {
        FiClass* c;
        const char* name;
        const char* stored;
    };
    const Case cases[] = {
        {texture, "art/textures/wall.dds", "textures/wall.dds"},
        {texture, "a/textures/b/textures/c.dds", "textures/c.dds"},
        {texture, "textures/a", "textures/a"},
        {texture, "textures/", "textures/"},             // no longer than the folder
        {texture, "my_textures.dds", "my_textures.dds"}, // no folder
        {tbTextureBase::GetStaticClass(), "x/textures/a.dds", "x/textures/a.dds"}, // not derived from it
        {tbPair::GetStaticClass(), "x/textures/a.dds", "x/textures/a.dds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FiObject* object = c.c->CreateInstance(c.name);
        ASSERT_NE(object, nullptr);
        const tbBytes bytes = WriteObjectFile(object);
        const u32 nameIndex = WordAt(bytes, 48);
        const std::vector<std::string> strings = StringTableOf(bytes);
        ASSERT_LT(nameIndex, strings.size());
        EXPECT_EQ(strings[nameIndex], c.stored);
        object->Destroy();
    }
}

TEST_F(FcBinaryObjectWriterTest, ObjectReferencedTwiceIsOneRecord)
{
    tbNode* root = tbNode::Create();
    tbNode* leaf = tbNode::Create();
    root->children.Add(leaf);
    root->children.Add(leaf);
    root->p_next = leaf;
    FcMemoryOutputFile out;
    FcBinaryObjectWriter writer(&out);
    writer.Object(nullptr, root);
    EXPECT_EQ(writer.GetObjectCount(), 2u);
    EXPECT_EQ(writer.GetClassCount(), 1u);
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(WordAt(tbBytes(out.GetData(), out.GetData() + out.GetSize()), 28), 2u);
}

TEST_F(FcBinaryObjectWriterTest, WriteAndSeekFailuresAreReported)
{
    tbPair* p = tbPair::Create();
    p->b = "text";
    p->p_next = tbPair::Create();
    const u32 size = static_cast<u32>(WriteObjectFile(p).size());
    for (u32 limit = 0; limit < size; ++limit) {
        tbFailingOutput out(limit);
        EXPECT_FALSE(WriteBinaryObject(&out, p, nullptr)) << "stream full at " << limit;
    }
    tbFailingOutput fits(size);
    EXPECT_TRUE(WriteBinaryObject(&fits, p, nullptr));
    tbFailingOutput noSeek(size, true);
    EXPECT_FALSE(WriteBinaryObject(&noSeek, p, nullptr));
    EXPECT_FALSE(WriteBinaryObject(nullptr, p, nullptr));
}

TEST_F(FcBinaryObjectWriterTest, ChainsDeeperThanAReaderTakesAreNotSaved)
{
    // Each link of a chain is a record nested in the one before.
    tbNode* head = tbNode::Create();
    tbNode* at = head;
    for (u32 i = 1; i < kBinaryObjectMaxNesting; ++i) {
        at->p_next = tbNode::Create();
        at = at->p_next;
    }
    FcMemoryOutputFile fits;
    EXPECT_TRUE(WriteBinaryObject(&fits, head, nullptr));
    at->p_next = tbNode::Create();
    FcMemoryOutputFile tooDeep;
    EXPECT_FALSE(WriteBinaryObject(&tooDeep, head, nullptr));
}

TEST_F(FcBinaryObjectWriterTest, WriterStartsAtTheStreamPosition)
{
    // Offsets count from where the writer was made: an object file inside
    // a larger stream has the same header as one of its own.
    FcMemoryOutputFile out;
    const char prefix[] = "prefix";
    out.Write(prefix, 6);
    ASSERT_TRUE(WriteBinaryObject(&out, nullptr, nullptr));
    const tbBytes bytes(out.GetData() + 6, out.GetData() + out.GetSize());
    EXPECT_EQ(bytes, WriteObjectFile(nullptr));
}

} // namespace
