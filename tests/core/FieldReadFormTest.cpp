// The read forms that field types offer binary readers in place of Read,
// and the reader's use of them where an object's FiObject part does not lie
// at its start.
#include "BinaryObjectTestSupport.h"

#include "core/object/fields/FtObjectPointer.h"
#include "core/object/fields/FtRecord.h"
#include "core/object/fields/FtString.h"
#include "core/objectfile/FcBinaryObjectReader.h"

#include <gtest/gtest.h>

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
        if (c.kind == FsFieldReadForm::kObject) {
            EXPECT_EQ(form.expected, tbNode::GetStaticClass());
            EXPECT_EQ(form.object_part, 0u);
        }
    }
    const FsFieldReadForm offset = FtObjectPointer<tbOffsetPart>("p", 0, 8).GetReadForm();
    tbOffsetPart probe;
    EXPECT_EQ(offset.object_part, static_cast<u32>(reinterpret_cast<const u8*>(static_cast<FiObject*>(&probe)) -
                                                   reinterpret_cast<const u8*>(&probe)));
    EXPECT_NE(offset.object_part, 0u) << "the test class should have data ahead of its FiObject part";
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

} // namespace
