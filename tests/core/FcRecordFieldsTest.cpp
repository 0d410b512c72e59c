#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "core/maths/FcVector.h"
#include "core/string/FcString.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

namespace {

enum class tsShade : u32 { Dark = 3, Light = 200 };

// A record with a field of every kind a field list knows.
struct tsFieldKinds {
    bool on = false;
    u8 small = 0;
    s8 tiny = 0;
    u16 code = 0;
    s16 shorty = 0;
    u32 count = 0;
    s32 delta = 0;
    float ratio = 0.0f;
    double wide = 0.0;
    FcString label;
    u16 indices[3] = {};
    FcVector corners[2];
    tsShade shade = tsShade::Dark;
    u8 human = 0;
    u8 left = 0;
    u8 right = 0;
    FcVector named;
    FcVector custom;

    bool operator==(const tsFieldKinds&) const = default;
};

u8 SideBits(const tsFieldKinds& r)
{
    return u8((r.left != 0 ? 1 : 0) | (r.right != 0 ? 2 : 0));
}

void SetSideBits(tsFieldKinds& r, u8 bits)
{
    r.left = (bits & 1) != 0 ? 1 : 0;
    r.right = (bits & 2) != 0 ? 1 : 0;
}

// A serialiser pair of its own: the vector's x only, doubled on the wire.
FiOutputArchive& WriteDoubledX(FiOutputArchive& archive, const FcVector& v)
{
    archive.Float32(v.x * 2.0f);
    return archive;
}

FiInputArchive& ReadDoubledX(FiInputArchive& archive, FcVector& v)
{
    archive.Float32(&v.x);
    v.x /= 2.0f;
    return archive;
}

constexpr auto kKindsFields = [](auto& io, auto& r) {
    io("on", r.on);
    io("small", r.small);
    io("tiny", r.tiny);
    io("code", r.code);
    io("shorty", r.shorty);
    io("count", r.count);
    io("delta", r.delta);
    io("ratio", r.ratio);
    io("wide", r.wide);
    io("label", r.label);
    io("indices", r.indices);
    io("corners", r.corners);
    io("shade", FcStoredAs<u8>(r.shade));
    io("human", FcStoredAs<bool>(r.human));
    io.Computed("sides", r, SideBits, SetSideBits);
    io.Named("named", r.named);
    io.With("custom", r.custom, WriteDoubledX, ReadDoubledX);
};

tsFieldKinds Sample()
{
    tsFieldKinds r;
    r.on = true;
    r.small = 200;
    r.tiny = -5;
    r.code = 60000;
    r.shorty = -300;
    r.count = 4000000000u;
    r.delta = -70000;
    r.ratio = 0.25f;
    r.wide = -1.5;
    r.label = FcString("grid");
    r.indices[0] = 1;
    r.indices[1] = 2;
    r.indices[2] = 65535;
    r.corners[0] = {1, 2, 3};
    r.corners[1] = {-4, 5, 0.5f};
    r.shade = tsShade::Light;
    r.human = 1;
    r.left = 0;
    r.right = 1;
    r.named = {7, 8, 9};
    r.custom = {1.5f, 0, 0};
    return r;
}

} // namespace

FiOutputArchive& Write(FiOutputArchive& archive, const tsFieldKinds& r)
{
    return FcWriteRecord(archive, "tsFieldKinds", r, kKindsFields);
}

FiInputArchive& Read(FiInputArchive& archive, tsFieldKinds& r)
{
    return FcReadRecord(archive, "tsFieldKinds", r, kKindsFields);
}

// One list drives both sides: the writer issues the operations of each
// field's stored type unnamed (Named fields aside), the reader names every
// field first, and the value comes back whole.
TEST(FcRecordFields, OneListServesBothSides)
{
    const tsFieldKinds sample = Sample();
    const auto trip = RoundTripThroughMemory(sample);
    EXPECT_EQ(trip.writeCalls,
              "BeginBlock tsFieldKinds; Bool true; Nat8 200; Int8 -5; Nat16 60000; Int16 -300; Nat32 4000000000; "
              "Int32 -70000; Float32 0.25; Float64 -1.5; String \"grid\"; Nat16Array 3 (1 2 65535); BeginBlock FcVector; "
              "Float32 1; Float32 2; Float32 3; EndBlock; BeginBlock FcVector; Float32 -4; Float32 5; "
              "Float32 0.5; EndBlock; Nat8 200; Bool true; Nat8 2; FieldName named; BeginBlock FcVector; "
              "Float32 7; Float32 8; Float32 9; EndBlock; Float32 3; EndBlock");
    EXPECT_EQ(trip.readCalls,
              "BeginBlock tsFieldKinds; FieldName on; Bool true; FieldName small; Nat8 200; FieldName tiny; Int8 -5; "
              "FieldName code; Nat16 60000; FieldName shorty; Int16 -300; FieldName count; Nat32 4000000000; "
              "FieldName delta; Int32 -70000; FieldName ratio; Float32 0.25; FieldName wide; Float64 -1.5; "
              "FieldName label; String \"grid\"; FieldName indices; Nat16Array 3 (1 2 65535); FieldName corners; "
              "BeginBlock FcVector; FieldName x; Float32 1; FieldName y; Float32 2; FieldName z; Float32 3; "
              "EndBlock; FieldName corners; BeginBlock FcVector; FieldName x; Float32 -4; FieldName y; "
              "Float32 5; FieldName z; Float32 0.5; EndBlock; FieldName shade; Nat8 200; FieldName human; "
              "Bool true; FieldName sides; Nat8 2; FieldName named; BeginBlock FcVector; FieldName x; Float32 7; "
              "FieldName y; Float32 8; FieldName z; Float32 9; EndBlock; FieldName custom; Float32 3; EndBlock");
    EXPECT_TRUE(trip.result == sample);
}

// Fields stored in another form start from what the record holds: an
// archive that hands back nothing (here a recording archive without a
// source) leaves every member as it was, converted ones included.
TEST(FcRecordFields, ConvertedFieldsStartFromTheMember)
{
    tsFieldKinds kept = Sample();
    kept.human = 0;
    kept.left = 1;
    kept.right = 0;
    // The custom reader halves what it is handed: 0 stays 0.
    kept.custom = {};
    const tsFieldKinds before = kept;
    FcRecordingInputArchive empty;
    FiInputArchive& reader = empty;
    Read(reader, kept);
    EXPECT_TRUE(kept == before);
    EXPECT_FALSE(empty.Failed());

    tsFieldKinds absent = Sample();
    EXPECT_EQ(ReadWithBlockAbsent(absent, "tsFieldKinds"), "BeginBlock tsFieldKinds (absent)");
    EXPECT_TRUE(absent == Sample());
}

// Bytes cut short fail the archive at the field they end in; the reader
// reads on (zeros) and the owner discards the record.
TEST(FcRecordFields, ShortDataFailsTheArchive)
{
    FcMemoryOutputArchive bytes;
    Write(bytes, Sample());
    const u32 sizes[] = {0, 1, 5, bytes.Size() - 1};
    for (u32 size : sizes) {
        SCOPED_TRACE(size);
        FcMemoryInputArchive in(bytes.Data(), size);
        tsFieldKinds read = Sample();
        Read(in, read);
        EXPECT_TRUE(in.Failed());
        EXPECT_STREQ(in.FailReason(), "read past the end of the data");
    }
}
