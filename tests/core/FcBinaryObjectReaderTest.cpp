#include "BinaryObjectTestSupport.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

class FcBinaryObjectReaderTest : public ObjectFileTest {};

// A memory stream read as a disk file is: through reads, never in place.
class tbStreamedInput : public FcMemoryInputFile {
public:
    explicit tbStreamedInput(const tbBytes& bytes) : FcMemoryInputFile(bytes.data(), static_cast<u32>(bytes.size())) {}
    const u8* GetContents() const override { return nullptr; }
};

// The bytes read in place and through the reader's window: both readings
// must give the same objects and the same failures.
enum class tbStream { kInPlace, kWindowed };
constexpr tbStream kStreams[] = {tbStream::kInPlace, tbStream::kWindowed};
const char* NameOf(tbStream stream) { return stream == tbStream::kInPlace ? "in place" : "windowed"; }

FiObject* ReadObjectFileAs(tbStream stream, const tbBytes& bytes, FiClass* expected, FsObjectLoadReport* report = nullptr)
{
    if (stream == tbStream::kInPlace) {
        return ReadObjectFile(bytes, expected, report);
    }
    FsObjectLoadReport local;
    tbStreamedInput input(bytes);
    return ReadBinaryObject(&input, expected, report != nullptr ? *report : local);
}

void ExpectSameValues(const tAllFields& a, const tAllFields& b)
{
    EXPECT_EQ(DifferenceOfAllFields(a, b), "") << a.name.GetChars();
}

// A tree with every field type, nesting, shared objects and a cycle:
//   root (tAllFields) children [leaf, inner, leaf], p_next inner,
//   p_other other; inner (tAllFields) children [leaf];
//   other.p_inner root.
tAllFields* MakeTree()
{
    tAllFields* root = tAllFields::Create();
    tAllFields* inner = tAllFields::Create();
    tbNode* leaf = tbNode::Create();
    tbOther* other = tbOther::Create();
    FillAllFields(*root, 2.5f);
    root->names.Add(root->label); // the label's string again
    root->name = "root";
    inner->name = "inner";
    inner->value = 11;
    inner->label = "inner label";
    inner->children.Add(leaf);
    leaf->name = "leaf";
    leaf->value = 42;
    other->name = "other";
    other->weight = 2.5f;
    other->p_inner = root;
    root->children.Add(leaf);
    root->children.Add(inner);
    root->children.Add(leaf);
    root->p_next = inner;
    root->p_other = other;
    return root;
}

// The file of MakeTree; the objects written are gone afterwards.
tbBytes TreeFile()
{
    const tbBytes bytes = WriteObjectFile(MakeTree());
    tbObject::DestroyAll();
    return bytes;
}

// Offset of the only place where the value's bytes occur.
u32 OffsetOfUnique(const tbBytes& bytes, const void* value, u32 size)
{
    const u8* pattern = static_cast<const u8*>(value);
    auto found = std::search(bytes.begin(), bytes.end(), pattern, pattern + size);
    EXPECT_NE(found, bytes.end());
    EXPECT_EQ(std::search(found + 1, bytes.end(), pattern, pattern + size), bytes.end()) << "sentinel not unique";
    return static_cast<u32>(found - bytes.begin());
}

// Offset of a class-table entry (module index, then class index).
u32 ClassEntryOffset(const tbBytes& bytes, u32 classIndex)
{
    u32 at = WordAt(bytes, 8);
    const u32 strings = WordAt(bytes, at);
    at += 4;
    for (u32 i = 0; i < strings; ++i) {
        at += 4 + WordAt(bytes, at);
    }
    return at + 4 + classIndex * 8;
}

u32 StringIndexOf(const tbBytes& bytes, const std::string& text)
{
    const std::vector<std::string> strings = StringTableOf(bytes);
    auto found = std::find(strings.begin(), strings.end(), text);
    EXPECT_NE(found, strings.end()) << text;
    return static_cast<u32>(found - strings.begin());
}

TEST_F(FcBinaryObjectReaderTest, TreeWithEveryFieldTypeRoundTrips)
{
    const tbBytes bytes = TreeFile();
    for (tbStream stream : kStreams) {
    SCOPED_TRACE(NameOf(stream));
    tAllFields* expected = MakeTree();
    const u32 written = tbObject::LiveCount();

    FsObjectLoadReport report;
    FiObject* object = ReadObjectFileAs(stream, bytes, tbNode::GetStaticClass(), &report);
    EXPECT_EQ(report.status, FsObjectLoadReport::kLoaded);
    EXPECT_TRUE(report.message.IsEmpty());
    tAllFields* root = CastObject<tAllFields>(object);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tbObject::LiveCount(), 2 * written);
    ExpectSameValues(*expected, *root);

    ASSERT_EQ(root->children.count, 3u);
    tbNode* leaf = root->children[0];
    tAllFields* inner = CastObject<tAllFields>(root->children[1]);
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(root->children[2], leaf);
    EXPECT_EQ(root->p_next, inner);
    EXPECT_EQ(leaf->name, "leaf");
    EXPECT_EQ(leaf->value, 42);
    ExpectSameValues(*CastObject<tAllFields>(expected->children[1]), *inner);
    ASSERT_EQ(inner->children.count, 1u);
    EXPECT_EQ(inner->children[0], leaf);
    ASSERT_NE(root->p_other, nullptr);
    EXPECT_EQ(root->p_other->weight, 2.5f);
    EXPECT_EQ(root->p_other->p_inner, root);
    // Strings read share the table's entries.
    EXPECT_EQ(root->label.GetRep(), root->names[3].GetRep());
    tbObject::DestroyAll();
    }
}

TEST_F(FcBinaryObjectReaderTest, PostLoadRunsOnceTheTreeIsInPlaceParentsFirst)
{
    const tbBytes bytes = TreeFile();
    FiObject* root = ReadObjectFile(bytes, nullptr);
    ASSERT_NE(root, nullptr);
    // Records begin in the order: root, its p_next (inner), inner's leaf,
    // then other (root's p_other); the children list only refers back.
    EXPECT_EQ(tbObject::PostLoads(), (std::vector<std::string>{"root", "inner", "leaf", "other"}));
}

TEST_F(FcBinaryObjectReaderTest, NullRootGivesNullAndNoPostLoad)
{
    FsObjectLoadReport report;
    EXPECT_EQ(ReadObjectFile(WriteObjectFile(nullptr), nullptr, &report), nullptr);
    EXPECT_EQ(report.status, FsObjectLoadReport::kLoaded);
    EXPECT_TRUE(tbObject::PostLoads().empty());
}

TEST_F(FcBinaryObjectReaderTest, ExpectedClassAcceptsDerivedClassesOnly)
{
    const tbBytes bytes = TreeFile();
    FiObject* asNode = ReadObjectFile(bytes, tbNode::GetStaticClass());
    EXPECT_NE(CastObject<tAllFields>(asNode), nullptr);
    tbObject::DestroyAll();

    FsObjectLoadReport report;
    EXPECT_EQ(ReadObjectFile(bytes, tbOther::GetStaticClass(), &report), nullptr);
    EXPECT_EQ(report.status, FsObjectLoadReport::kLoaded);
    EXPECT_EQ(tbObject::LiveCount(), 0u);
}

TEST_F(FcBinaryObjectReaderTest, LoadPoliciesChooseWhatIsMade)
{
    // root children [first, second]; first.p_other = other, whose p_inner
    // (nested) is the same object as root's second child.
    tbNode* root = tbNode::Create();
    tbNode* first = tbNode::Create();
    tbNode* second = tbNode::Create();
    tbOther* other = tbOther::Create();
    root->name = "root";
    first->name = "first";
    first->value = 1;
    second->name = "second";
    second->value = 2;
    other->name = "other";
    other->weight = 7.0f;
    other->p_inner = second;
    first->p_other = other;
    root->children.Add(first);
    root->children.Add(second);
    const tbBytes bytes = WriteObjectFile(root);
    tbObject::DestroyAll();

    struct Case {
        s32 policy;
        bool made;
        float weight;
        bool secondFound;
        std::vector<std::string> postLoads;
    };
    const Case cases[] = {
        {FiClass::kLoadSkip, false, 0.0f, false, {"root", "first"}},
        {-1, false, 0.0f, false, {"root", "first"}},
        {FiClass::kLoadCreateOnly, true, 0.0f, false, {"root", "first"}},
        {FiClass::kLoadNormal, true, 7.0f, true, {"root", "first", "other", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy);
        tbPolicyGuard policy(tbOther::GetStaticClass(), tbPolicyGuard::kLoad, c.policy);
        tbNode* read = CastObject<tbNode>(ReadObjectFile(bytes, nullptr));
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->children.count, 2u);
        tbNode* readFirst = read->children[0];
        ASSERT_NE(readFirst, nullptr);
        EXPECT_EQ(readFirst->value, 1);
        EXPECT_EQ(readFirst->p_other != nullptr, c.made);
        if (readFirst->p_other != nullptr) {
            EXPECT_EQ(readFirst->p_other->name, "other");
            EXPECT_EQ(readFirst->p_other->weight, c.weight);
        }
        // The second child lies inside other's record: skipped with it, it
        // cannot be referred back to.
        EXPECT_EQ(read->children[1] != nullptr, c.secondFound);
        EXPECT_EQ(tbObject::PostLoads(), c.postLoads);
        tbObject::DestroyAll();
        tbObject::PostLoads().clear();
    }
}

TEST_F(FcBinaryObjectReaderTest, LiveInstanceOfTheNameIsTakenAndItsRecordPassedOver)
{
    tbOwner* owner = tbOwner::Create();
    owner->name = "owner";
    tbResource* stored = tbResource::Create();
    stored->name = "tex";
    stored->size = 10;
    owner->p_owned = stored;
    const tbBytes nested = WriteObjectFile(owner);
    const tbBytes top = WriteObjectFile(stored);
    tbObject::DestroyAll();

    tbResource* live = tbResource::Create();
    live->name = "tex";
    live->size = 99;
    tbOwner* read = CastObject<tbOwner>(ReadObjectFile(nested, nullptr));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->p_owned, live);
    EXPECT_EQ(live->size, 99u);
    EXPECT_EQ(tbObject::PostLoads(), std::vector<std::string>{"owner"});
    read->p_owned = nullptr;

    tbObject::PostLoads().clear();
    EXPECT_EQ(ReadObjectFile(top, nullptr), live);
    EXPECT_TRUE(tbObject::PostLoads().empty());
    EXPECT_EQ(tbObject::LiveCount(), 2u);
}

TEST_F(FcBinaryObjectReaderTest, RecordsWhoseClassCannotBeMadeArePassedOver)
{
    // root (tAllFields, named after the abstract class so that its name is
    // in the string table) p_next -> next (tbNode) with a child of its own.
    tAllFields* root = tAllFields::Create();
    tbNode* next = tbNode::Create();
    tbNode* child = tbNode::Create();
    root->name = "tbAbstract";
    root->value = 5;
    root->p_next = next;
    root->children.Add(child);
    next->children.Add(child);
    child->name = "child";
    const tbBytes bytes = WriteObjectFile(root);
    tbObject::DestroyAll();
    ASSERT_EQ(WordAt(bytes, ClassEntryOffset(bytes, 1) + 4), StringIndexOf(bytes, "tbNode"));

    struct Case {
        const char* what;
        std::function<void(tbBytes&)> damage;
    };
    const Case cases[] = {
        {"unknown class",
         [](tbBytes& b) {
             const u32 at = WordAt(b, 8) + 4;
             auto found = std::search(b.begin() + at, b.end(), std::begin("tbNode"), std::end("tbNode") - 1);
             *(found + 5) = 'X';
         }},
        {"class without factory",
         [](tbBytes& b) { SetWordAt(b, ClassEntryOffset(b, 1) + 4, StringIndexOf(b, "tbAbstract")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tbBytes damaged = bytes;
        c.damage(damaged);
        FsObjectLoadReport report;
        tAllFields* read = CastObject<tAllFields>(ReadObjectFile(damaged, nullptr, &report));
        ASSERT_NE(read, nullptr) << report.message.GetChars();
        EXPECT_EQ(read->p_next, nullptr);
        EXPECT_EQ(read->value, 5);
        // The child was nested in the record passed over.
        ASSERT_EQ(read->children.count, 1u);
        EXPECT_EQ(read->children[0], nullptr);
        EXPECT_EQ(tbObject::LiveCount(), 1u);
        tbObject::DestroyAll();
    }
}

TEST_F(FcBinaryObjectReaderTest, RecordWithoutFlagIsMadeByNameAndPassedOver)
{
    tbNode* root = tbNode::Create();
    tbOther* other = tbOther::Create();
    root->name = "root";
    root->p_other = other;
    other->name = "other";
    other->weight = 3.0f;
    root->children.Add(root);
    tbBytes bytes;
    {
        tbPolicyGuard noFlag(tbOther::GetStaticClass(), tbPolicyGuard::kSave, -1);
        bytes = WriteObjectFile(root);
    }
    tbObject::DestroyAll();
    tbNode* read = CastObject<tbNode>(ReadObjectFile(bytes, nullptr));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->p_other, nullptr);
    EXPECT_EQ(read->p_other->name, "other");
    EXPECT_EQ(read->p_other->weight, 0.0f);
    EXPECT_EQ(tbObject::PostLoads(), std::vector<std::string>{"root"});
}

TEST_F(FcBinaryObjectReaderTest, AnyNonZeroByteReadsAsTrue)
{
    tAllFields* object = tAllFields::Create();
    tbBytes bytes = WriteObjectFile(object);
    tbObject::DestroyAll();
    // The first field of the record (flag) follows the 16-byte header and
    // the flag byte of the record at 36.
    ASSERT_EQ(bytes[53], 0);
    bytes[53] = 2;
    tAllFields* read = CastObject<tAllFields>(ReadObjectFile(bytes, nullptr));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->flag);
}

TEST_F(FcBinaryObjectReaderTest, ObjectFileInsideALargerStream)
{
    const tbBytes file = TreeFile();
    tbBytes stream = {'x', 'y', 'z'};
    stream.insert(stream.end(), file.begin(), file.end());
    FcMemoryInputFile input(stream.data(), static_cast<u32>(stream.size()));
    ASSERT_TRUE(input.Seek(3));
    EXPECT_NE(CastObject<tAllFields>(ReadBinaryObject(&input, nullptr)), nullptr);
    // The stream stands where the records end (the string table begins),
    // however far the reader read ahead.
    EXPECT_EQ(input.Tell(), 3 + WordAt(file, 8));
}

// The file of the byte-exact writer test: p1 (record at 36) p_next -> p2
// (record at 65) p_next -> back to p1; string table at 94, class table at 162.
tbBytes PairFile()
{
    tbPair* p1 = tbPair::Create();
    tbPair* p2 = tbPair::Create();
    p1->name = "p1";
    p1->b = "hi";
    p1->p_next = p2;
    p2->name = "p2";
    p2->b = "hi";
    p2->p_next = p1;
    const tbBytes bytes = WriteObjectFile(p1);
    tbObject::DestroyAll();
    return bytes;
}

// Reads the damaged bytes: the load must fail, say why, and leave nothing.
void ExpectFailedLoad(const tbBytes& bytes, const char* reason)
{
    FsObjectLoadReport report;
    EXPECT_EQ(ReadObjectFile(bytes, nullptr, &report), nullptr);
    EXPECT_EQ(report.status, FsObjectLoadReport::kFailed);
    const std::string message = report.message.GetChars();
    EXPECT_NE(message.find(reason), std::string::npos) << message;
    // Where the fault was met, except in the header (which is all there is
    // to say of a file that is none).
    const bool header = message.rfind("not a binary object file", 0) == 0 ||
                        message.rfind("header offsets", 0) == 0 || message.rfind("file too short", 0) == 0;
    EXPECT_EQ(message.find(" at byte ") != std::string::npos, !header) << message;
    EXPECT_EQ(tbObject::LiveCount(), 0u);
    EXPECT_TRUE(tbObject::PostLoads().empty());
}

TEST_F(FcBinaryObjectReaderTest, DamagedHeadersTablesAndRecordsFailCleanly)
{
    const tbBytes bytes = PairFile();
    ASSERT_EQ(bytes.size(), 214u);
    ASSERT_NE(ReadObjectFile(bytes, nullptr), nullptr);
    tbObject::DestroyAll();
    tbObject::PostLoads().clear();

    struct Case {
        u32 offset;
        u32 value;
        const char* reason;
    };
    const Case cases[] = {
        {0, 0x34524147u, "bad magic"},
        {8, 1000, "header offsets beyond the end of the file"},          // string table past the end
        {16, 300, "header offsets beyond the end of the file"},          // layout table past the end
        {4, 84, "tables do not fill their size"},
        {4, 79, "class count beyond the data"},                // class table cut short
        {94, 0x10000000u, "string count beyond the data"},
        {98, 0x7FFFFFF0u, "string length beyond the data"},
        {162, 0x10000000u, "class count beyond the data"},
        {170, 99, "string index beyond the string table"},    // class name
        {28, 0x7FFFFFFFu, "object count beyond the data"},
        {32, 2, "object reference beyond the records read"},
        {36, 0xFFFFFFF0u, "object record size beyond the data"},
        {36, 8, "object record size too small"},
        {40, 0, "object count after a record out of range"},
        {40, 3, "object count after a record out of range"},
        {40, 1, "object count after a record does not match"},
        {44, 5, "class index beyond the class table"},
        {48, 99, "string index beyond the string table"},     // object name
        {57, 99, "string index beyond the string table"},     // a String value
        {61, 3, "object reference beyond the records read"},
        {65, 25, "object fields run past the end of their record"},
        {90, 4, "object reference beyond the records read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.value << " at " << c.offset);
        tbBytes damaged = bytes;
        SetWordAt(damaged, c.offset, c.value);
        ExpectFailedLoad(damaged, c.reason);
    }
}

TEST_F(FcBinaryObjectReaderTest, RecordWithBytesItsFieldsDoNotUseFails)
{
    // Four stray bytes at the end of p1's record, the sizes and offsets
    // after them moved to match.
    tbBytes bytes = PairFile();
    bytes.insert(bytes.begin() + 94, {0, 0, 0, 0});
    SetWordAt(bytes, 8, 98);   // string-table offset
    SetWordAt(bytes, 16, 178); // layout offset
    SetWordAt(bytes, 20, 70);  // object-section size
    SetWordAt(bytes, 36, 62);  // p1's record size
    ExpectFailedLoad(bytes, "object fields do not fill their record");
}

TEST_F(FcBinaryObjectReaderTest, CountsAndIndicesInsideFieldsAreChecked)
{
    // Sentinels find the values in the file: delta comes just before the
    // label's string index, the transform's last float just before the
    // weights' count, the record's double just before the length of its
    // text.
    tAllFields* object = tAllFields::Create();
    FillAllFields(*object, 1.0f);
    object->delta = 0x5EA1DE17;
    object->transform.translation.z = 12345.678f;
    object->record.wide = 1234.5678;
    const tbBytes bytes = WriteObjectFile(object);
    tbObject::DestroyAll();
    const s32 delta = 0x5EA1DE17;
    const float last = 12345.678f;
    const double wide = 1234.5678;
    const u32 label = OffsetOfUnique(bytes, &delta, 4) + 4;
    const u32 weights = OffsetOfUnique(bytes, &last, 4) + 4;
    const u32 text = OffsetOfUnique(bytes, &wide, 8) + 8;
    ASSERT_EQ(WordAt(bytes, label), StringIndexOf(bytes, " <lead & \"blanks\">\t\n"));
    ASSERT_EQ(WordAt(bytes, weights), 11u);
    ASSERT_EQ(WordAt(bytes, text), 7u);

    struct Case {
        u32 offset;
        u32 value;
        const char* reason;
    };
    const Case cases[] = {
        {label, 1000, "string index beyond the string table"},
        {weights, 0x40000000u, "item count beyond the data"},
        {weights, 0xFFFFFFFFu, "item count beyond the data"},
        {text, 0x7FFFFFFFu, "string length beyond the data"},
        {text, 0x80000001u, "string length beyond the data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.value << " at " << c.offset);
        tbBytes damaged = bytes;
        SetWordAt(damaged, c.offset, c.value);
        ExpectFailedLoad(damaged, c.reason);
    }
}

TEST_F(FcBinaryObjectReaderTest, EveryTruncationOfARealFileFails)
{
    const tbBytes bytes = TreeFile();
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        const tbBytes part(bytes.begin(), bytes.begin() + size);
        std::string messages[2];
        for (tbStream stream : kStreams) {
            FsObjectLoadReport report;
            EXPECT_EQ(ReadObjectFileAs(stream, part, nullptr, &report), nullptr) << NameOf(stream);
            EXPECT_EQ(report.status, FsObjectLoadReport::kFailed) << NameOf(stream);
            EXPECT_FALSE(report.message.IsEmpty()) << NameOf(stream);
            ASSERT_EQ(tbObject::LiveCount(), 0u) << NameOf(stream);
            messages[static_cast<int>(stream)] = report.message.GetChars();
        }
        EXPECT_EQ(messages[0], messages[1]);
    }
}

TEST_F(FcBinaryObjectReaderTest, EveryDamagedByteLoadsOrFailsWithoutLeaks)
{
    const tbBytes bytes = TreeFile();
    u32 failed = 0;
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (u8 change : {u8(0xFF), u8(0x01)}) {
            tbBytes damaged = bytes;
            damaged[at] ^= change;
            FsObjectLoadReport reports[2];
            for (tbStream stream : kStreams) {
                FsObjectLoadReport& report = reports[static_cast<int>(stream)];
                FiObject* object = ReadObjectFileAs(stream, damaged, nullptr, &report);
                if (report.status == FsObjectLoadReport::kFailed) {
                    ++failed;
                    EXPECT_EQ(object, nullptr);
                    ASSERT_EQ(tbObject::LiveCount(), 0u) << "after damage at " << at << ", " << NameOf(stream);
                }
                tbObject::DestroyAll();
            }
            // Read in place or through the window, the same bytes go the same way.
            EXPECT_EQ(reports[0].status, reports[1].status) << "after damage at " << at;
            EXPECT_STREQ(reports[0].message.GetChars(), reports[1].message.GetChars()) << "after damage at " << at;
        }
    }
    EXPECT_GT(failed, 0u);
}

// A memory stream whose nth read fails as a device would. Its bytes are not
// offered in place: every byte comes through a read that may fail.
class tbFailingInput : public FcMemoryInputFile {
public:
    tbFailingInput(const tbBytes& bytes, u32 failingRead)
        : FcMemoryInputFile(bytes.data(), static_cast<u32>(bytes.size())), m_countdown(failingRead)
    {
    }
    bool Read(void* buffer, u32 size) override
    {
        return --m_countdown != 0 && FcMemoryInputFile::Read(buffer, size);
    }
    const u8* GetContents() const override { return nullptr; }

private:
    u32 m_countdown;
};

// A file of many windows of the reader: long arrays among small records, a
// run longer than a window read straight into its array and records that
// straddle the windows' edges.
tbBytes ManyWindowsFile()
{
    tAllFields* root = tAllFields::Create();
    root->name = "root";
    for (u32 i = 0; i < 3 * FcBinaryObjectReader::kWindowSize / 4; ++i) {
        root->weights.Add(static_cast<float>(i));
    }
    for (u32 i = 0; i < 2000; ++i) {
        tAllFields* child = tAllFields::Create();
        FillAllFields(*child, static_cast<float>(i));
        for (u32 k = 0; k < i % 97; ++k) {
            child->bytes.Add(static_cast<u8>(k));
        }
        root->links.Add(child);
    }
    const tbBytes bytes = WriteObjectFile(root);
    tbObject::DestroyAll();
    return bytes;
}

TEST_F(FcBinaryObjectReaderTest, ManyWindowsReadTheSameInPlaceAndThroughTheWindow)
{
    // Its tables lie beyond the first window: read through the window they
    // are kept whole, read in place they stay where they are.
    const tbBytes bytes = ManyWindowsFile();
    FsObjectLoadReport reports[2];
    tAllFields* roots[2] = {};
    for (tbStream stream : kStreams) {
        const int k = static_cast<int>(stream);
        roots[k] = CastObject<tAllFields>(ReadObjectFileAs(stream, bytes, nullptr, &reports[k]));
        ASSERT_NE(roots[k], nullptr) << NameOf(stream) << ": " << reports[k].message.GetChars();
    }
    ExpectSameValues(*roots[0], *roots[1]);
    ASSERT_EQ(roots[0]->links.count, 2000u);
    ASSERT_EQ(roots[1]->links.count, 2000u);
    for (u32 i = 0; i < 2000; ++i) {
        const tAllFields* a = CastObject<tAllFields>(roots[0]->links[i]);
        const tAllFields* b = CastObject<tAllFields>(roots[1]->links[i]);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(DifferenceOfAllFields(*a, *b), "") << "link " << i;
        ASSERT_EQ(a->bytes.count, 3 + i % 97); // three of FillAllFields, then its own
    }
}

TEST_F(FcBinaryObjectReaderTest, ReadErrorsOfTheStreamFailTheLoad)
{
    // The small file comes in one read; the large one in a read for each
    // window and each long run, any of which may fail.
    const struct {
        const char* what;
        tbBytes bytes;
        u32 fewestReads;
    } cases[] = {
        {"small file", PairFile(), 1},
        {"file of many windows", ManyWindowsFile(), 8},
    };
    for (const auto& c : cases) {
        for (u32 n = 1;; ++n) {
            tbFailingInput input(c.bytes, n);
            FsObjectLoadReport report;
            FiObject* object = ReadBinaryObject(&input, nullptr, report);
            if (report.status == FsObjectLoadReport::kLoaded) {
                EXPECT_NE(object, nullptr) << c.what;
                EXPECT_GT(n, c.fewestReads) << c.what;
                tbObject::DestroyAll();
                break;
            }
            EXPECT_EQ(object, nullptr) << c.what;
            EXPECT_NE(std::string(report.message.GetChars()).find("read error"), std::string::npos)
                << c.what << ": " << report.message.GetChars();
            ASSERT_EQ(tbObject::LiveCount(), 0u) << c.what;
        }
    }
}

// A chain of nameless tbNode records, each nested in the p_next of the one
// before, built by hand (the writer refuses chains the reader would).
tbBytes ChainFile(u32 length)
{
    const char* strings[] = {"FTestObjects", "tbNode", "value", "p_next", "children", "p_other", ""};
    tbByteBuilder table;
    table.Word(7);
    for (const char* s : strings) {
        table.Word(static_cast<u32>(std::strlen(s))).Text(s);
    }
    table.Word(1).Word(0).Word(1);
    // A record: header, flag, value, p_next, children (count 0), p_other.
    const u32 innermost = 16 + 1 + 4 + 4 + 4 + 4;
    const u32 stringTableOffset = 32 + 4 + innermost * length;
    tbByteBuilder file;
    file.Text("FAR4").Word(table.Size()).Word(stringTableOffset).Word(4 + 4 * 12);
    file.Word(stringTableOffset + table.Size()).Word(stringTableOffset - 28).Word(28).Word(length);
    file.Word(1);
    for (u32 k = 1; k <= length; ++k) {
        file.Word(innermost * (length - k + 1)).Word(length).Word(0).Word(6).Byte(0).Word(0);
        file.Word(k < length ? k + 1 : 0);
    }
    for (u32 k = 1; k <= length; ++k) {
        file.Word(0).Word(0);
    }
    file.Bytes(table.bytes).Word(4);
    for (u32 i = 0; i < 4 * 3; ++i) {
        file.Word(0);
    }
    return file.bytes;
}

TEST_F(FcBinaryObjectReaderTest, DeepChainsReadUpToTheNestingLimit)
{
    tbNode* read = CastObject<tbNode>(ReadObjectFile(ChainFile(FcBinaryObjectReader::kMaxNesting), nullptr));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(tbObject::LiveCount(), FcBinaryObjectReader::kMaxNesting);
    tbObject::DestroyAll();
    tbObject::PostLoads().clear();
    ExpectFailedLoad(ChainFile(FcBinaryObjectReader::kMaxNesting + 1), "object records nest too deeply");
}

TEST_F(FcBinaryObjectReaderTest, ReaderWithoutObjectFile)
{
    const tbBytes empty;
    FcMemoryInputFile input(empty.data(), 0);
    FcBinaryObjectReader reader(&input);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_TRUE(reader.Failed());
    FiObject* reference = reinterpret_cast<FiObject*>(&reader);
    reader.Object(nullptr, &reference);
    EXPECT_EQ(reference, nullptr);
    EXPECT_NE(std::string(reader.DescribeFailure().GetChars()).find("too short"), std::string::npos);
}

} // namespace
