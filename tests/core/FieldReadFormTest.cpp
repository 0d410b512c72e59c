// The read forms that field types offer binary readers in place of Read,
// and the reader's use of them where an object's FiObject part does not lie
// at its start.
#include "BinaryObjectTestSupport.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/object/fields/FtObjectArray.h"
#include "core/object/fields/FtObjectPointer.h"
#include "core/object/fields/FtRecord.h"
#include "core/object/fields/FtString.h"
#include "core/objectfile/FcBinaryObjectReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// Data ahead of the FiObject part: a pointer to the class is not a pointer
// to its FiObject part.
struct tbLeadingPart {
    virtual ~tbLeadingPart() = default;
    u64 tag = 0x1122334455667788u;
};

class tbOffsetPart : public tbLeadingPart, public tbObject {
    FC_DECLARE_CLASS(tbOffsetPart);

public:
    u32 mark = 0;
};

class tbReferenceHolder : public tbObject {
    FC_DECLARE_CLASS(tbReferenceHolder);

public:
    tbOffsetPart* p_first = nullptr;
    tbOffsetPart* p_again = nullptr;
    tbNode* p_node = nullptr;
    tbOther* p_other = nullptr;
};

namespace {

// An array of references that reads through its own Read: what the
// reader's resolved form of the array must match.
class tbOwnArrayRead final : public FtObjectArray<tbOffsetPart> {
public:
    using FtObjectArray::FtObjectArray;
};

class tbOwnOtherArrayRead final : public FtObjectArray<tbOther> {
public:
    using FtObjectArray::FtObjectArray;
};

} // namespace

// Twins with arrays of references whose FiObject part lies inside the
// object and of another class; one reads them through the resolved form,
// the other through the arrays' own Read. Their names are as long as each
// other, so that their files differ in those bytes alone.
class tbFormArrays : public tbObject {
    FC_DECLARE_CLASS(tbFormArrays);

public:
    tbNode* p_node = nullptr;
    FcPOD32Array<tbOffsetPart*> parts;
    FcPOD32Array<tbOther*> others;
};

class tbSelfArrays : public tbObject {
    FC_DECLARE_CLASS(tbSelfArrays);

public:
    tbNode* p_node = nullptr;
    FcPOD32Array<tbOffsetPart*> parts;
    FcPOD32Array<tbOther*> others;
};

FC_DEFINE_CLASS(tbFormArrays, tbObject, GetObjectFileTestModule)
{
    FC_FIELD(p_node);
    FC_FIELD(parts);
    FC_FIELD(others);
}

FC_DEFINE_CLASS(tbSelfArrays, tbObject, GetObjectFileTestModule)
{
    FC_FIELD(p_node);
    FC_FIELD_AS(parts, tbOwnArrayRead);
    FC_FIELD_AS(others, tbOwnOtherArrayRead);
}

FC_DEFINE_CLASS(tbOffsetPart, tbObject, GetObjectFileTestModule)
{
    FC_FIELD(mark);
}

FC_DEFINE_CLASS(tbReferenceHolder, tbObject, GetObjectFileTestModule)
{
    FC_FIELD(p_first);
    FC_FIELD(p_again);
    FC_FIELD(p_node);
    FC_FIELD(p_other);
}

namespace {

// Field types that read in their own way although they derive from one
// that offers a form: they must not be passed over.
class tbOwnPointerRead final : public FtObjectPointer<tbNode> {
public:
    using FtObjectPointer::FtObjectPointer;
    void Read(void* object, FiInputArchive& archive) const override {}
};

class tbOwnStringRead final : public TcValueField<FcString> {
public:
    using TcValueField::TcValueField;
    const char* TypeName() const override { return "FcString"; }
    void Read(void* object, FiInputArchive& archive) const override {}
};

struct tbFormCase {
    const char* what;
    std::unique_ptr<FcFieldDescriptor> field;
    FsFieldReadForm::Kind kind;
    u32 item_size;
    const char* beyond;
};

TEST(FieldReadForm, OnlyTheTypesWhoseReadIsKnownOfferAForm)
{
    tbFormCase cases[] = {
        {"string", std::make_unique<FtString>("s", 0, 8), FsFieldReadForm::kString, 0, nullptr},
        {"floats", std::make_unique<FtRecord<FcArray<float>>>("a", 0, 16), FsFieldReadForm::kPlainArray, 4,
         "item count beyond the data"},
        {"vectors", std::make_unique<FtRecord<FcArray<FcVector>>>("a", 0, 16), FsFieldReadForm::kPlainArray, 12,
         "item count beyond the data"},
        {"bytes", std::make_unique<FtRecord<FcArray<u8>>>("a", 0, 16), FsFieldReadForm::kPlainArray, 1,
         "array beyond the data"},
        {"16-bit values", std::make_unique<FtRecord<FcArray<u16>>>("a", 0, 16), FsFieldReadForm::kPlainArray, 2,
         "array beyond the data"},
        {"strings in an array", std::make_unique<FtRecord<FcArray<FcString>>>("a", 0, 16), FsFieldReadForm::kOwn,
         0, nullptr},
        {"array with items of its own form", std::make_unique<FtRecord<FcPOD32Array<float>>>("a", 0, 16),
         FsFieldReadForm::kOwn, 0, nullptr},
        {"object pointer", std::make_unique<FtObjectPointer<tbNode>>("p", 0, 8), FsFieldReadForm::kObject, 0,
         nullptr},
        {"pointer type with a Read of its own", std::make_unique<tbOwnPointerRead>("p", 0, 8),
         FsFieldReadForm::kOwn, 0, nullptr},
        {"string type with a Read of its own", std::make_unique<tbOwnStringRead>("s", 0, 8), FsFieldReadForm::kOwn,
         0, nullptr},
        {"array of references", std::make_unique<FtObjectArray<tbNode>>("a", 0, 16), FsFieldReadForm::kObjectArray,
         0, nullptr},
        {"array of references with a Read of its own", std::make_unique<tbOwnArrayRead>("a", 0, 16),
         FsFieldReadForm::kOwn, 0, nullptr},
    };
    for (const tbFormCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FsFieldReadForm form = c.field->GetReadForm();
        EXPECT_EQ(form.kind, c.kind);
        if (c.kind == FsFieldReadForm::kPlainArray) {
            EXPECT_EQ(form.item_size, c.item_size);
            ASSERT_NE(form.beyond, nullptr);
            EXPECT_STREQ(form.beyond, c.beyond);
            EXPECT_NE(form.place, nullptr);
        }
        if (c.kind == FsFieldReadForm::kObject || c.kind == FsFieldReadForm::kObjectArray) {
            EXPECT_EQ(form.expected, tbNode::GetStaticClass());
            EXPECT_EQ(form.object_part, 0u);
        }
        if (c.kind == FsFieldReadForm::kObjectArray) {
            EXPECT_NE(form.place, nullptr);
        }
    }
    tbOffsetPart probe;
    const u32 part = static_cast<u32>(reinterpret_cast<const u8*>(static_cast<FiObject*>(&probe)) -
                                      reinterpret_cast<const u8*>(&probe));
    EXPECT_NE(part, 0u) << "the test class should have data ahead of its FiObject part";
    EXPECT_EQ(FtObjectPointer<tbOffsetPart>("p", 0, 8).GetReadForm().object_part, part);
    EXPECT_EQ(FtObjectArray<tbOffsetPart>("a", 0, 16).GetReadForm().object_part, part);
}

// The sizing of an array of references: room for n, the new slots null,
// slots kept below the old count, n counted.
TEST(FieldReadForm, AnArrayOfReferencesIsSizedWithItsNewSlotsNull)
{
    const FsFieldReadForm form = FtObjectArray<tbNode>("a", 0, 16).GetReadForm();
    ASSERT_NE(form.place, nullptr);
    FcPOD32Array<tbNode*> array;
    tbNode* const marker = reinterpret_cast<tbNode*>(std::uintptr_t(0x1000));
    array.Add(marker);
    const u32 counts[] = {5, 2, 0, 9};
    for (const u32 n : counts) {
        SCOPED_TRACE(n);
        const u32 before = array.count;
        void* items = nullptr;
        ASSERT_TRUE(form.place(&array, n, &items));
        EXPECT_EQ(items, static_cast<void*>(array.items));
        EXPECT_EQ(array.count, n);
        EXPECT_GE(array.capacity, n);
        for (u32 i = before; i < n; ++i) {
            EXPECT_EQ(array.items[i], nullptr) << i;
        }
        if (n != 0 && before != 0) {
            EXPECT_EQ(array.items[0], marker);
        }
    }
    array.FreeItems();
}

class FieldReadFormLoad : public ObjectFileTest {};

TEST_F(FieldReadFormLoad, ReferencesLandOnTheMembersClassAndOthersReadAsNull)
{
    tbReferenceHolder* holder = tbReferenceHolder::Create();
    tbOffsetPart* part = tbOffsetPart::Create();
    tbNode* node = tbNode::Create();
    part->mark = 77;
    holder->p_first = part;
    holder->p_again = part; // a reference back to a record read before
    holder->p_node = node;
    // A reference back to the node in a field of another class: the writer
    // stores it as it is, the reader must not hand a node to a tbOther field.
    holder->p_other = reinterpret_cast<tbOther*>(node);
    const tbBytes bytes = WriteObjectFile(holder);
    tbObject::DestroyAll();

    FsObjectLoadReport report;
    tbReferenceHolder* read =
        CastObject<tbReferenceHolder>(ReadObjectFile(bytes, tbReferenceHolder::GetStaticClass(), &report));
    ASSERT_NE(read, nullptr) << report.message.GetChars();
    ASSERT_NE(read->p_first, nullptr);
    EXPECT_EQ(read->p_first->mark, 77u);
    EXPECT_EQ(read->p_first->tag, 0x1122334455667788u);
    EXPECT_EQ(read->p_again, read->p_first);
    ASSERT_NE(read->p_node, nullptr);
    EXPECT_EQ(read->p_node->GetClass(), tbNode::GetStaticClass());
    EXPECT_EQ(read->p_other, nullptr);
    EXPECT_EQ(tbObject::LiveCount(), 3u);
}

// An input whose bytes are not offered in place: read through the window.
class tbWindowedInput : public FcMemoryInputFile {
public:
    explicit tbWindowedInput(const tbBytes& bytes) : FcMemoryInputFile(bytes.data(), static_cast<u32>(bytes.size())) {}
    const u8* GetContents() const override { return nullptr; }
};

FiObject* ReadEitherWay(bool inPlace, const tbBytes& bytes, FsObjectLoadReport& report)
{
    if (inPlace) {
        return ReadObjectFile(bytes, nullptr, &report);
    }
    tbWindowedInput input(bytes);
    return ReadBinaryObject(&input, nullptr, report);
}

// The twins' file: parts [new, back, null, new], others [a node read as
// the wrong class, new, back].
template <typename Holder>
tbBytes ArraysFile()
{
    Holder* holder = Holder::Create();
    tbOffsetPart* first = tbOffsetPart::Create();
    tbOffsetPart* second = tbOffsetPart::Create();
    tbOther* other = tbOther::Create();
    tbNode* node = tbNode::Create();
    first->mark = 11;
    second->mark = 22;
    other->weight = 1.5f;
    holder->p_node = node;
    holder->parts.Add(first);
    holder->parts.Add(first);
    holder->parts.Add(nullptr);
    holder->parts.Add(second);
    holder->others.Add(reinterpret_cast<tbOther*>(node));
    holder->others.Add(other);
    holder->others.Add(other);
    const tbBytes bytes = WriteObjectFile(holder);
    tbObject::DestroyAll();
    return bytes;
}

// What a load of either twin left in its arrays, in words.
template <typename Holder>
std::string DescribeArrays(FiObject* object)
{
    Holder* holder = CastObject<Holder>(object);
    if (holder == nullptr) {
        return "no holder";
    }
    std::string text;
    for (u32 i = 0; i < holder->parts.count; ++i) {
        const tbOffsetPart* p = holder->parts[i];
        text += p == nullptr ? "null" : std::to_string(p->mark) + (p->tag == 0x1122334455667788u ? "" : "!tag");
        text += i > 0 && p != nullptr && p == holder->parts[i - 1] ? "=prev " : " ";
    }
    text += "|";
    for (u32 i = 0; i < holder->others.count; ++i) {
        const tbOther* o = holder->others[i];
        text += o == nullptr ? "null" : o->GetClass() == tbOther::GetStaticClass() ? std::to_string(o->weight) : "?";
        text += i > 0 && o != nullptr && o == holder->others[i - 1] ? "=prev " : " ";
    }
    return text;
}

TEST_F(FieldReadFormLoad, ArraysOfReferencesReadAsTheirOwnReadDoesWhole)
{
    const std::string expected = "11 11=prev null 22 |null 1.500000 1.500000=prev ";
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "windowed");
        FsObjectLoadReport report;
        EXPECT_EQ(DescribeArrays<tbFormArrays>(ReadEitherWay(inPlace, ArraysFile<tbFormArrays>(), report)), expected)
            << report.message.GetChars();
        EXPECT_EQ(tbObject::LiveCount(), 5u);
        tbObject::DestroyAll();
        EXPECT_EQ(DescribeArrays<tbSelfArrays>(ReadEitherWay(inPlace, ArraysFile<tbSelfArrays>(), report)), expected)
            << report.message.GetChars();
        EXPECT_EQ(tbObject::LiveCount(), 5u);
        tbObject::DestroyAll();
    }
}

// Cut short or damaged anywhere but in the class name, the twins' files go
// the same way: the same status, message and arrays, with nothing left
// behind when they fail.
TEST_F(FieldReadFormLoad, ArraysOfReferencesFailAsTheirOwnReadDoes)
{
    const tbBytes form = ArraysFile<tbFormArrays>();
    const tbBytes own = ArraysFile<tbSelfArrays>();
    ASSERT_EQ(form.size(), own.size());
    auto expectSame = [](const tbBytes& a, const tbBytes& b, const std::string& where) {
        for (const bool inPlace : {true, false}) {
            FsObjectLoadReport reports[2];
            const std::string formArrays = DescribeArrays<tbFormArrays>(ReadEitherWay(inPlace, a, reports[0]));
            tbObject::DestroyAll();
            const std::string ownArrays = DescribeArrays<tbSelfArrays>(ReadEitherWay(inPlace, b, reports[1]));
            tbObject::DestroyAll();
            EXPECT_EQ(reports[0].status, reports[1].status) << where;
            // A message that names the class names the twin's.
            std::string own = reports[1].message.GetChars();
            if (const size_t name = own.find("Self"); name != std::string::npos) {
                own.replace(name, 4, "Form");
            }
            EXPECT_EQ(reports[0].message.GetChars(), own) << where;
            EXPECT_EQ(formArrays, ownArrays) << where;
        }
    };
    for (size_t size = 0; size < form.size(); ++size) {
        expectSame(tbBytes(form.begin(), form.begin() + size), tbBytes(own.begin(), own.begin() + size),
                   "cut to " + std::to_string(size));
    }
    u32 differing = 0;
    for (size_t at = 0; at < form.size(); ++at) {
        if (form[at] != own[at]) {
            ++differing;
            continue;
        }
        for (const u8 change : {u8(0xFF), u8(0x01), u8(0x80)}) {
            tbBytes a = form;
            tbBytes b = own;
            a[at] ^= change;
            b[at] ^= change;
            expectSame(a, b, "damaged at " + std::to_string(at));
        }
    }
    EXPECT_LE(differing, 4u) << "the twins' files should differ in their class names alone";
}

} // namespace
