// A failure that a field's own Read reports through the archive, not
// through the reader: the load must stop there as it does on the reader's
// own faults, whatever the field goes on to ask for.
#include "BinaryObjectTestSupport.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/object/fields/TcValueField.h"
#include "core/objectfile/FcBinaryObjectReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// A gate word read by its field's own Read, then another node of the same
// kind and a label: a gate that refuses stops the load inside its record.
class tbGated : public tbObject {
    FC_DECLARE_CLASS(tbGated);

public:
    u32 gate = 0;
    tbGated* p_inner = nullptr;
    FcString label;
};

namespace {

// Gates with the top bit set refuse their value.
constexpr u32 kRefuses = 0x80000000u;

// What the gate's Read met after it failed the archive.
struct tbAfterFailure {
    bool failed = false;
    u32 word = 0xFFFFFFFFu;
    FiObject* object = nullptr;
    u32 remaining = 0xFFFFFFFFu;
};
tbAfterFailure g_after;

// Reads the gate; one that refuses fails the archive, then asks for a word
// and an object as a careless Read might: both must come back empty.
class tbGateRead final : public TcValueField<u32> {
public:
    using TcValueField::TcValueField;
    const char* TypeName() const override { return "FtNat32"; }
    void Read(void* object, FiInputArchive& archive) const override
    {
        u32& gate = Member<u32>(object);
        archive.Nat32(&gate);
        if ((gate & kRefuses) == 0) {
            return;
        }
        archive.Fail("the gate refuses its value");
        g_after.failed = archive.Failed();
        archive.Nat32(&g_after.word);
        FiObject* reference = nullptr;
        archive.Object(tbGated::GetStaticClass(), &reference);
        g_after.object = reference;
        g_after.remaining = archive.Remaining();
    }
};

} // namespace

FC_DEFINE_CLASS(tbGated, tbObject, GetObjectFileTestModule)
{
    FC_FIELD_AS(gate, tbGateRead);
    FC_FIELD(p_inner);
    FC_FIELD(label);
}

namespace {

class FcBinaryObjectReaderFailureTest : public ObjectFileTest {};

// Not offered in place: read through the reader's window.
class tbWindowedGates : public FcMemoryInputFile {
public:
    explicit tbWindowedGates(const tbBytes& bytes) : FcMemoryInputFile(bytes.data(), static_cast<u32>(bytes.size())) {}
    const u8* GetContents() const override { return nullptr; }
};

// Outer gate, then its inner node (a record nested in the outer one's
// fields) with its own gate and no inner node of its own.
tbBytes GatesFile(u32 outerGate, u32 innerGate)
{
    tbGated* outer = tbGated::Create();
    tbGated* inner = tbGated::Create();
    outer->gate = outerGate;
    outer->label = "outer label";
    outer->p_inner = inner;
    inner->gate = innerGate;
    inner->label = "inner label";
    const tbBytes bytes = WriteObjectFile(outer);
    tbObject::DestroyAll();
    return bytes;
}

u32 OffsetOfWord(const tbBytes& bytes, u32 word)
{
    const u8 pattern[4] = {static_cast<u8>(word), static_cast<u8>(word >> 8), static_cast<u8>(word >> 16),
                           static_cast<u8>(word >> 24)};
    const auto found = std::search(bytes.begin(), bytes.end(), pattern, pattern + 4);
    EXPECT_NE(found, bytes.end());
    return static_cast<u32>(found - bytes.begin());
}

TEST_F(FcBinaryObjectReaderFailureTest, AFieldsOwnFailureStopsTheLoadWhereItWasMet)
{
    struct Case {
        const char* what;
        u32 outer_gate;
        u32 inner_gate;
        u32 refusing_gate; // 0: the load succeeds
    };
    const Case cases[] = {
        {"nothing refuses", 0x0A7E0001u, 0x0A7E0002u, 0},
        {"the outer gate refuses", 0x8A7E0001u, 0x0A7E0002u, 0x8A7E0001u},
        {"the inner gate refuses", 0x0A7E0001u, 0x8A7E0002u, 0x8A7E0002u},
    };
    for (const Case& c : cases) {
        const tbBytes bytes = GatesFile(c.outer_gate, c.inner_gate);
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (inPlace ? ", in place" : ", windowed"));
            g_after = tbAfterFailure{};
            FsObjectLoadReport report;
            FiObject* root = nullptr;
            if (inPlace) {
                root = ReadObjectFile(bytes, tbGated::GetStaticClass(), &report);
            } else {
                tbWindowedGates input(bytes);
                root = ReadBinaryObject(&input, tbGated::GetStaticClass(), report);
            }
            if (c.refusing_gate == 0) {
                const tbGated* outer = CastObject<tbGated>(root);
                ASSERT_NE(outer, nullptr) << report.message.GetChars();
                ASSERT_NE(outer->p_inner, nullptr);
                EXPECT_EQ(outer->gate, c.outer_gate);
                EXPECT_EQ(outer->p_inner->gate, c.inner_gate);
                EXPECT_STREQ(outer->label.GetChars(), "outer label");
                EXPECT_STREQ(outer->p_inner->label.GetChars(), "inner label");
                EXPECT_FALSE(g_after.failed);
                tbObject::DestroyAll();
                continue;
            }
            // Stopped right after the refused word, with the field's own
            // message; what the field asked for afterwards was not read.
            EXPECT_EQ(root, nullptr);
            EXPECT_EQ(report.status, FsObjectLoadReport::kFailed);
            const std::string expected =
                "the gate refuses its value at byte " + std::to_string(OffsetOfWord(bytes, c.refusing_gate) + 4);
            EXPECT_EQ(std::string(report.message.GetChars()), expected);
            EXPECT_TRUE(g_after.failed);
            EXPECT_EQ(g_after.word, 0u);
            EXPECT_EQ(g_after.object, nullptr);
            EXPECT_EQ(g_after.remaining, 0u);
            EXPECT_EQ(tbObject::LiveCount(), 0u);
            EXPECT_TRUE(tbObject::PostLoads().empty());
        }
    }
}

} // namespace
