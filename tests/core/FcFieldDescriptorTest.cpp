/*
 * Checks the field descriptors of tAllFields: the order and layout they report, and what Write,
 * Read, PrintText and ParseText do to the member each one stands for. The tests walk the chain
 * from the static class or pick one descriptor by name, then run it on a holder object. Archive
 * operations are judged by the call log of a recording archive, compared as text. A recording
 * archive can also wrap a memory archive, so that the same calls move real bytes that can be read
 * back. Text operations run over a character buffer instead.
 */
#include "tests/support/FieldTestObjects.h"

#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/archive/FcRecordingInputArchive.h"
#include "core/archive/FcRecordingOutputArchive.h"
#include "core/text/FcCharBufferSink.h"
#include "core/text/FcCharBufferSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An FiObject that is not a tAllFields. The reference test hands it to fields that are declared to
// point at tAllFields.
class tStranger : public FiObject {
    FC_DECLARE_CLASS(tStranger);
};

FC_DEFINE_CLASS(tStranger, FiObject, GetCoreModule) {}

namespace {

// Walks the chain and compares names. A miss only records a test failure and returns null, and the
// callers use the result at once, so the name must match the class exactly.
const FcFieldDescriptor* Field(const char* name)
{
    for (const FcFieldDescriptor* f = tAllFields::GetStaticClass()->GetFields(); f != nullptr; f = f->GetNext()) {
        if (std::string(f->GetName()) == name) {
            return f;
        }
    }
    ADD_FAILURE() << "no field " << name;
    return nullptr;
}

// A holder with a value in every member that differs from the defaults.
void Fill(tAllFields& h)
{
    h.flag = true;
    // The fractions used here are exact in binary, so the logs show them without rounding digits,
    // as in "Float32 2.5".
    h.ratio = 2.5f;
    // Above 127, and the next value is above 2147483647, so either would come out negative if it
    // were handled as signed.
    h.small = 200;
    h.count = 4000000000u;
    h.delta = -12;
    h.label = "hello world";
    h.position = {1.0f, 2.0f, 3.0f};
    h.tint = {0.5f, 0.25f, 1.0f};
    h.curve.Set(1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 10.0f);
    h.unit = {0.0f, 0.5f, 1.0f, 2.0f};
    h.channel = {0.75f, 0x12345678u};
    h.bounds.Set(-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f);
    h.weights.Add(0.125f);
    h.weights.Add(8.0f);
    h.mode = tMode::Reverse;
}

// Goes by name because TypeName gives "unknown" for these two fields and for many others as well.
bool IsObjectReference(const FcFieldDescriptor* f)
{
    const std::string name = f->GetName();
    return name == "p_link" || name == "links";
}

// Records what the type's own Write overload issues, with no descriptor involved. The log is
// turned into a std::string while the recorder still exists.
template <typename T>
std::string WriteCallsOf(const T& value)
{
    FcRecordingOutputArchive out;
    Write(out, value);
    return out.Calls();
}

// Steps through the descriptor chain and the table side by side, so a missing, extra or reordered
// field fails.
TEST(FcFieldDescriptorTest, DescriptorsFollowTheMembers)
{
    struct Row {
        const char* name;
        const char* type;
        u32 size;
    };
    // The types without a name of their own report "unknown", and the enum mode reports the
    // integer type it is stored as. FcCurve takes 32 bytes although its writer sends six floats,
    // 24 bytes, so a size here is the size in memory and not the amount archived.
    const std::vector<Row> expected = {
        {"flag", "FtBool", 1},
        {"ratio", "FtFloat32", 4},
        {"small", "FtNat8", 1},
        {"count", "FtNat32", 4},
        {"delta", "FtInt32", 4},
        {"label", "FcString", sizeof(FcString)},
        {"position", "FcVector", 12},
        {"tint", "FcColour", 12},
        {"curve", "FcCurve", 32},
        {"unit", "FcUnitCurve", 16},
        {"channel", "FcChannel", 8},
        {"p_link", "unknown", sizeof(void*)},
        {"links", "unknown", sizeof(FcPOD32Array<tAllFields*>)},
        {"bounds", "unknown", sizeof(FcBoundingBox)},
        {"transform", "unknown", sizeof(FcTransform)},
        {"weights", "unknown", sizeof(FcArray<float>)},
        {"bytes", "unknown", sizeof(FcArray<u8>)},
        {"codes", "unknown", sizeof(FcArray<u16>)},
        {"shorts", "unknown", sizeof(FcArray<s16>)},
        {"tinies", "unknown", sizeof(FcArray<s8>)},
        {"precise", "unknown", sizeof(FcArray<double>)},
        {"names", "unknown", sizeof(FcArray<FcString>)},
        {"table", "unknown", sizeof(FcArray<FcArray<s32>>)},
        {"words", "unknown", sizeof(FcPOD32Array<u32>)},
        {"floats", "unknown", sizeof(FcPOD32Array<float>)},
        {"record", "unknown", sizeof(tRecord)},
        {"mode", "FtInt32", 4},
    };
    const FcFieldDescriptor* f = tAllFields::GetStaticClass()->GetFields();
    tAllFields holder;
    // Offsets count from the FiObject part of the holder, so the address is taken through that
    // base type and not from &holder directly.
    const char* base = reinterpret_cast<const char*>(static_cast<FiObject*>(&holder));
    // Starting at the base with a strict comparison means that the first field cannot have offset
    // 0 and that no two fields can share an offset.
    const char* previous = base;
    for (const Row& row : expected) {
        // Must stop the test here: the lines below dereference f, which is null once the chain is
        // shorter than the table.
        ASSERT_NE(f, nullptr) << row.name;
        EXPECT_STREQ(f->GetName(), row.name);
        EXPECT_STREQ(f->TypeName(), row.type) << row.name;
        EXPECT_EQ(f->GetSize(), row.size) << row.name;
        // Declaration order is memory order.
        EXPECT_GT(base + f->GetOffset(), previous) << row.name;
        previous = base + f->GetOffset();
        f = f->GetNext();
    }
    EXPECT_EQ(f, nullptr);
    // The loop proves only the order of the offsets. This ties one of them to the real address of
    // a member.
    EXPECT_EQ(base + Field("mode")->GetOffset(), reinterpret_cast<const char*>(&holder.mode));
}

TEST(FcFieldDescriptorTest, WriteUsesTheTypesArchiveOperationWithoutTheName)
{
    tAllFields h;
    Fill(h);
    struct Row {
        const char* name;
        std::string calls;
    };
    // No entry starts with FieldName, since Write leaves the name out while Read announces it. The
    // channel's 0x12345678 is logged in decimal as 305419896, and mode appears as -7, the number
    // behind tMode::Reverse.
    const std::vector<Row> expected = {
        {"flag", "Bool true"},
        {"ratio", "Float32 2.5"},
        {"small", "Nat8 200"},
        {"count", "Nat32 4000000000"},
        {"delta", "Int32 -12"},
        {"label", "String \"hello world\""},
        {"position", "BeginBlock FcVector; Float32 1; Float32 2; Float32 3; EndBlock"},
        {"tint", "BeginBlock FcColour; Float32 0.5; Float32 0.25; Float32 1; EndBlock"},
        {"curve", "BeginBlock FcCurve; Float32 1; Float32 2; Float32 3; Float32 4; Float32 0; Float32 10; EndBlock"},
        {"unit", "BeginBlock FcUnitCurve; Float32 0; Float32 0.5; Float32 1; Float32 2; EndBlock"},
        {"channel", "BeginBlock FcChannel; Float32 0.75; Nat32 305419896; EndBlock"},
        // Records and arrays: exactly their own writers.
        {"bounds", WriteCallsOf(h.bounds)},
        {"transform", WriteCallsOf(h.transform)},
        {"weights", WriteCallsOf(h.weights)},
        {"bytes", WriteCallsOf(h.bytes)},
        {"codes", WriteCallsOf(h.codes)},
        {"shorts", WriteCallsOf(h.shorts)},
        {"tinies", WriteCallsOf(h.tinies)},
        {"precise", WriteCallsOf(h.precise)},
        {"names", WriteCallsOf(h.names)},
        {"table", WriteCallsOf(h.table)},
        {"words", WriteCallsOf(h.words)},
        {"floats", WriteCallsOf(h.floats)},
        {"record", WriteCallsOf(h.record)},
        {"mode", "Int32 -7"},
    };
    for (const Row& row : expected) {
        // A fresh recorder for each row keeps the log down to the calls of one field.
        FcRecordingOutputArchive out;
        Field(row.name)->Write(&h, out);
        EXPECT_EQ(std::string(out.Calls()), row.calls) << row.name;
    }
}

TEST(FcFieldDescriptorTest, EveryFieldRoundTripsThroughMemory)
{
    tAllFields original;
    FillAllFields(original, 7.5f);
    FcMemoryOutputArchive bytes;
    // Logs each call and passes it on to the memory archive, so the log and the bytes describe the
    // same writes.
    FcRecordingOutputArchive out(&bytes);
    for (const FcFieldDescriptor* f = tAllFields::GetStaticClass()->GetFields(); f != nullptr; f = f->GetNext()) {
        // The written data carries no field names, so the read loop has to skip the same fields in
        // the same order, or later values would land in the wrong members.
        if (!IsObjectReference(f)) {
            f->Write(&original, out);
        }
    }
    ASSERT_FALSE(bytes.Failed());

    tAllFields copy;
    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    FcRecordingInputArchive in(&source);
    for (const FcFieldDescriptor* f = tAllFields::GetStaticClass()->GetFields(); f != nullptr; f = f->GetNext()) {
        if (!IsObjectReference(f)) {
            // Not compared with an exact number, because a record or array field adds many entries
            // and a scalar only a few.
            const u32 before = in.Log().Count();
            f->Read(&copy, in);
            // Read names the field first.
            EXPECT_GT(in.Log().Count(), before) << f->GetName();
        }
    }
    // AtEnd catches reads that take less than was written, and Failed catches reads that ask for
    // more.
    EXPECT_TRUE(source.AtEnd());
    EXPECT_FALSE(source.Failed());
    // The reads issued the writes' operations in the same order.
    EXPECT_EQ(std::string(in.CallsWithoutNames()), std::string(out.Log().TextWithoutNames()));
    // rfind with start position 0 can only match at the very beginning, so a result of 0 means
    // that the log starts with this text.
    EXPECT_EQ(std::string(in.Calls()).rfind("FieldName flag; Bool true; FieldName ratio; Float32 2.5;", 0), 0u)
        << in.Calls();
    // Names are announced inside a record too: x is named after the block of position has been
    // opened.
    EXPECT_NE(std::string(in.Calls()).find("FieldName position; BeginBlock FcVector; FieldName x; Float32 7.5;"),
              std::string::npos);
    // Every value came back (the name and the node's value are no fields of
    // this class).
    copy.name = original.name;
    copy.value = original.value;
    // An empty string means that no difference was found.
    EXPECT_EQ(DifferenceOfAllFields(original, copy), "");
}

// A refused block must end the read of that field: the log stops at the absent BeginBlock, with no
// member names and no EndBlock after it.
TEST(FcFieldDescriptorTest, RecordFieldsKeepTheirValueWhenTheBlockIsAbsent)
{
    // Each of these type names belongs to exactly one field, so the inner loop reads once per pass
    // and the whole log can be compared.
    for (const char* type : {"FcVector", "FcColour", "FcCurve", "FcUnitCurve", "FcChannel"}) {
        tAllFields h;
        Fill(h);
        const tAllFields before = h;
        FcRecordingInputArchive in;
        in.RefuseBlock(type);
        for (const FcFieldDescriptor* f = tAllFields::GetStaticClass()->GetFields(); f != nullptr;
             f = f->GetNext()) {
            if (std::string(f->TypeName()) == type) {
                f->Read(&h, in);
                EXPECT_EQ(std::string(in.Calls()), std::string("FieldName ") + f->GetName() + "; BeginBlock " +
                                                       type + " (absent)");
            }
        }
        // All five are compared on each pass, so a read that strayed into another record member
        // would show as well.
        EXPECT_EQ(h.position, before.position);
        EXPECT_EQ(h.tint, before.tint);
        EXPECT_EQ(h.curve, before.curve);
        EXPECT_EQ(h.unit, before.unit);
        EXPECT_EQ(h.channel, before.channel);
    }
}

// Archives that carry an object reference as a 32-bit index into a table
// of the test's objects, so that the reference field types can be watched.
class tObjectWriter : public FcRecordingOutputArchive {
public:
    // The archive goes to the base class for ordinary values and is kept here for Object, which
    // writes its index straight to it. That is why references leave no entry in the call log.
    explicit tObjectWriter(FcMemoryOutputArchive* bytes) : FcRecordingOutputArchive(bytes), m_bytes(bytes) {}
    void Object(FiClass* declared, FiObject* object) override
    {
        classes.push_back(declared);
        u32 index = 0;
        // Null is looked up like any other entry, so the table has to contain it. An object that
        // is not listed gets the index table.size(), for example 3 in a table of three.
        while (index < table.size() && table[index] != object) {
            ++index;
        }
        m_bytes->Nat32(index);
    }
    std::vector<FiObject*> table;
    std::vector<FiClass*> classes;

private:
    FcMemoryOutputArchive* m_bytes;
};

class tObjectReader : public FcRecordingInputArchive {
public:
    explicit tObjectReader(FcMemoryInputArchive* source) : FcRecordingInputArchive(source), m_source(source) {}
    // Only records the expected class and does not check the object against it, so an object of
    // the wrong class is handed back as it is. An index beyond the table gives null.
    void Object(FiClass* expected, FiObject** reference) override
    {
        classes.push_back(expected);
        u32 index = 0;
        m_source->Nat32(&index);
        *reference = index < table.size() ? table[index] : nullptr;
    }
    std::vector<FiObject*> table;
    std::vector<FiClass*> classes;

private:
    FcMemoryInputArchive* m_source;
};

TEST(FcFieldDescriptorTest, ObjectReferencesGoThroughTheArchivesObjectOperation)
{
    tAllFields a;
    tAllFields b;
    tStranger stranger;
    a.p_link = &b;
    a.links.Add(&b);
    a.links.Add(nullptr);
    a.links.Add(&a);

    FcMemoryOutputArchive bytes;
    tObjectWriter writer(&bytes);
    // Null is index 0, a is 1 and b is 2. So p_link is written as 2, and links as the count 3
    // followed by 2, 0, 1.
    writer.table = {nullptr, &a, &b};
    Field("p_link")->Write(&a, writer);
    Field("links")->Write(&a, writer);
    EXPECT_STREQ(writer.Calls(), "BeginBlock FcPOD32Array; Nat32 3; EndBlock");
    // One call for p_link and one for each of the three entries of links, the null entry included.
    ASSERT_EQ(writer.classes.size(), 4u);
    for (FiClass* c : writer.classes) {
        EXPECT_EQ(c, tAllFields::GetStaticClass());
    }

    // Read back against another table: index 1 is now a stranger, whose
    // reference reads as null.
    tAllFields c;
    c.links.Add(&c); // replaced by what is read
    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    tObjectReader reader(&source);
    reader.table = {nullptr, &stranger, &b};
    Field("p_link")->Read(&c, reader);
    Field("links")->Read(&c, reader);
    EXPECT_TRUE(source.AtEnd());
    EXPECT_FALSE(source.Failed());
    EXPECT_STREQ(reader.Calls(), "FieldName p_link; FieldName links; BeginBlock FcPOD32Array; FieldName item_count; "
                                 "Nat32 3; FieldName item; FieldName item; FieldName item; EndBlock");
    // Index 2 is b in both tables, so this reference survives the change of table.
    EXPECT_EQ(c.p_link, &b);
    ASSERT_EQ(c.links.count, 3u);
    // The indices 2, 0, 1 come back as b, null and the stranger. The reader does return the
    // stranger, so it is the field's Read that turns it into null. The entry that c.links held
    // before is gone.
    EXPECT_EQ(c.links[0], &b);
    EXPECT_EQ(c.links[1], nullptr);
    EXPECT_EQ(c.links[2], nullptr); // the stranger
    ASSERT_EQ(reader.classes.size(), 4u);
    EXPECT_EQ(reader.classes[0], tAllFields::GetStaticClass());
}

// The count must be rejected before the array is touched. The old entry stays, and a capacity
// still at 1 shows that no room was made for 1000 references.
TEST(FcFieldDescriptorTest, ReferenceArrayCountBeyondTheDataFailsTheRead)
{
    const u8 bytes[] = {0xE8, 0x03, 0x00, 0x00}; // 1000 references, then nothing
    tAllFields h;
    h.links.Add(&h);
    FcMemoryInputArchive source(bytes, sizeof(bytes));
    Field("links")->Read(&h, source);
    EXPECT_TRUE(source.Failed());
    EXPECT_EQ(h.links.count, 1u);
    EXPECT_EQ(h.links.capacity, 1u);
}

// Returns a copy of the text, since the buffer behind the sink ends with this function.
std::string Printed(const char* name, const tAllFields& h, bool hexadecimal = false)
{
    char buffer[200];
    FcCharBufferSink sink(buffer, sizeof(buffer));
    sink.hexadecimal = hexadecimal;
    Field(name)->PrintText(&h, sink);
    return sink.GetText();
}

// Parses text into a default holder's member and prints the member again.
std::string Reparsed(const char* name, const char* text)
{
    tAllFields h;
    FcCharBufferSource source(text);
    Field(name)->ParseText(&h, source);
    return Printed(name, h);
}

TEST(FcFieldDescriptorTest, TextFormsParseAndPrint)
{
    struct Case {
        const char* field;
        const char* text;
        const char* printed;
    };
    // Only "1" and the lower-case "true" count as true. Integers accept a 0x prefix, and a leading
    // 0 means octal, so 010 is 8. Too large a value is handled by width: 300 in the 8-bit small
    // keeps 300 - 256 = 44, while the 32-bit fields stop at their limit, 4294967295 or 2147483647.
    // A -1 in the unsigned count wraps to 4294967295. An unquoted label ends at the first space,
    // and quotes are not printed back.
    const Case cases[] = {
        {"flag", "1", "true"},
        {"flag", "true", "true"},
        {"flag", "TRUE", "false"},
        {"flag", "yes", "false"},
        {"flag", "2", "false"},
        {"ratio", "2.5", "2.5"},
        {"ratio", "-0.125", "-0.125"},
        {"ratio", "", "0"},
        {"ratio", "abc", "0"},
        {"ratio", "1e300", "inf"},
        {"small", "300", "44"},
        {"small", "0x1f", "31"},
        {"small", "010", "8"},
        {"count", "4000000000", "4000000000"},
        {"count", "0xFFFFFFFF", "4294967295"},
        {"count", "-1", "4294967295"},
        {"count", "99999999999", "4294967295"},
        {"delta", "-5", "-5"},
        {"delta", "-0x10", "-16"},
        {"delta", "2147483648", "2147483647"},
        {"delta", "-2147483648", "-2147483648"},
        {"mode", "-7", "-7"},
        {"label", "\"hello, world\"", "hello, world"},
        {"label", "plain words", "plain"},
        {"position", "(1, 2.5, -3)", "(1 , 2.5 , -3)"},
        {"tint", "(0.5,0.25,1)", "(0.5 , 0.25 , 1)"},
        {"curve", "(1, 2, 3, 4, 0, 10)", "(1, 2, 3, 4, 0, 10)"},
        {"unit", "(0, 0.5, 1, 2)", "(0, 0.5, 1, 2)"},
        {"channel", "(0.75 , 0x10)", "(0.75 , 16)"},
        {"channel", "(1,4294967295)", "(1 , 4294967295)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Reparsed(c.field, c.text), c.printed) << c.field << " <- " << c.text;
    }

    // The printed form of a curve holds six numbers and shows neither range nor scale, so these
    // two are checked on the member itself. Scale is compared with a tolerance because 0.3 has no
    // exact float form.
    tAllFields h;
    FcCharBufferSource source("(1, 2, 3, 4, 0, 10)");
    Field("curve")->ParseText(&h, source);
    EXPECT_EQ(h.curve.range, 10.0f);
    EXPECT_FLOAT_EQ(h.curve.scale, 0.3f);
}

// In hexadecimal the sign is dropped and the 32-bit pattern is printed: -5 becomes 2^32 - 5, which
// is 0xfffffffb.
TEST(FcFieldDescriptorTest, SignedPrintDependsOnTheHexadecimalFlag)
{
    tAllFields h;
    h.delta = -5;
    EXPECT_EQ(Printed("delta", h), "-5");
    EXPECT_EQ(Printed("delta", h, true), "0xfffffffb");
    // Written as a subtraction because 2147483648 does not fit an int. Its magnitude has no
    // positive s32 counterpart either, which makes it the edge case for printing a sign.
    h.delta = -2147483647 - 1;
    EXPECT_EQ(Printed("delta", h), "-2147483648");
    h.delta = 26;
    EXPECT_EQ(Printed("delta", h, true), "0x1a");
}

TEST(FcFieldDescriptorTest, ReferenceAndRecordFieldsHaveNoTextForm)
{
    tAllFields h;
    Fill(h);
    tAllFields other;
    h.p_link = &other;
    const tAllFields before = h;
    // These are the fields whose TypeName is "unknown". Parsing must leave the source at position
    // 0 and the member unchanged, and printing must produce nothing.
    for (const char* name : {"p_link", "links", "bounds", "transform", "weights", "bytes", "codes", "shorts",
                             "tinies", "precise", "names", "table", "words", "floats", "record"}) {
        FcCharBufferSource source("(9, 9, 9, 9, 9, 9)");
        Field(name)->ParseText(&h, source);
        EXPECT_EQ(source.GetPosition(), 0u) << name;
        EXPECT_EQ(Printed(name, h), "") << name;
    }
    EXPECT_EQ(h.p_link, &other);
    EXPECT_EQ(h.bounds.xmax, before.bounds.xmax);
    EXPECT_EQ(h.weights.count, 2u);
}

} // namespace
