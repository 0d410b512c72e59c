/*
 * Exercises the archives that write down the calls made on them as text, separated by semicolons.
 * On the write side the recorder can pass the calls on to a memory archive, whose bytes then feed
 * a recorder on the read side, so the two logs can be compared. A read recorder works without a
 * source too: it then leaves the caller's values alone. The fixed list of calls in WriteSample and
 * its expected text, kSampleCalls, must be changed together.
 */
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/archive/FcRecordingInputArchive.h"
#include "core/archive/FcRecordingOutputArchive.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every operation once, as a serialiser would issue them.
void WriteSample(FiOutputArchive& out)
{
    const s16 s16s[] = {-1, 2};
    const u16 u16s[] = {3};
    const s32 s32s[] = {-4};
    const u32 u32s[] = {5, 6};
    // Negative zero checks that the log keeps the sign: it comes out as -0.
    const float floats[] = {0.1f, -0.0f};
    const u8 bytes[] = {255, 0};
    const double d = 0.25;
    out.BeginBlock("Sample");
    out.Int16Array(s16s, 2);
    out.Nat16Array(u16s, 1);
    out.Int32Array(s32s, 1);
    out.Nat32Array(u32s, 2);
    out.Float32Array(floats, 2);
    out.Nat8Array(bytes, 2);
    out.Bool(true);
    out.Float64(&d);
    out.Float32(1.5f);
    out.Nat32(7);
    out.Nat16(8);
    out.Nat8(9);
    out.Int16(-10);
    out.Int8(-11);
    out.Int32(-12);
    out.EndBlock();
}

const char* const kSampleCalls =
    "BeginBlock Sample; Int16Array 2 (-1 2); Nat16Array 1 (3); Int32Array 1 (-4); "
    "Nat32Array 2 (5 6); Float32Array 2 (0.1 -0); Nat8Array 2 (255 0); Bool true; "
    "Float64 0.25; Float32 1.5; Nat32 7; Nat16 8; Nat8 9; Int16 -10; Int8 -11; Int32 -12; EndBlock";

} // namespace

TEST(FcRecordingArchive, WriteSideRecordsEveryCallWithItsValues)
{
    FcRecordingOutputArchive out;
    WriteSample(out);
    EXPECT_STREQ(out.Calls(), kSampleCalls);
    // One entry for BeginBlock, six arrays, nine single values and EndBlock: 1 + 6 + 9 + 1 = 17.
    EXPECT_EQ(out.Log().Count(), 17u);
    EXPECT_FALSE(out.Log().Overflowed());
    out.Clear();
    EXPECT_STREQ(out.Calls(), "");
}

TEST(FcRecordingArchive, ReadSideOverMemoryRecordsTheValuesRead)
{
    FcMemoryOutputArchive bytes;
    FcRecordingOutputArchive out(&bytes);
    WriteSample(out);

    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    FcRecordingInputArchive in(&source);
    s16 s16s[2];
    u16 u16s[1];
    s32 s32s[1];
    u32 u32s[2];
    float floats[2];
    u8 u8s[2];
    bool b;
    double d;
    float f;
    u32 n32;
    u16 n16;
    u8 n8;
    s16 i16;
    s8 i8;
    s32 i32;
    // The reads below follow the order and the array counts of WriteSample, since the source hands
    // out its bytes in sequence.
    ASSERT_TRUE(in.BeginBlock("Sample"));
    in.FieldName("a");
    in.Int16Array(s16s, 2);
    in.Nat16Array(u16s, 1);
    in.Int32Array(s32s, 1);
    in.Nat32Array(u32s, 2);
    in.Float32Array(floats, 2);
    in.Nat8Array(u8s, 2);
    in.FieldName("b");
    in.Bool(&b);
    in.Float64(&d);
    in.Float32(&f);
    in.Nat32(&n32);
    in.Nat16(&n16);
    in.Nat8(&n8);
    in.Int16(&i16);
    in.Int8(&i8);
    in.Int32(&i32);
    in.EndBlock();

    // WriteSample issues no field names, so the two added on this side are left out before
    // comparing with its text.
    EXPECT_STREQ(in.CallsWithoutNames(), kSampleCalls);
    const std::string calls = in.Calls();
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(calls.rfind("BeginBlock Sample; FieldName a; Int16Array 2 (-1 2); ", 0), 0u) << calls;
    EXPECT_NE(calls.find("Nat8Array 2 (255 0); FieldName b; Bool true; "), std::string::npos) << calls;
    EXPECT_TRUE(source.AtEnd());
}

TEST(FcRecordingArchive, RefusedBlockAnswersFalseAndIsMarkedAbsent)
{
    FcRecordingInputArchive in;
    in.RefuseBlock("FcVector");
    EXPECT_TRUE(in.BeginBlock("FcTransform"));
    EXPECT_FALSE(in.BeginBlock("FcVector"));
    float untouched = 4.0f;
    in.Float32(&untouched);  // without a source a value is left as it was
    EXPECT_EQ(untouched, 4.0f);
    EXPECT_STREQ(in.Calls(), "BeginBlock FcTransform; BeginBlock FcVector (absent); Float32 4");
}

TEST(FcRecordingArchive, ReadSideTakesOnTheSourcesBoundsAndFailure)
{
    const u8 data[] = {1, 2};
    FcMemoryInputArchive source(data, sizeof(data));
    FcRecordingInputArchive in(&source);
    EXPECT_EQ(in.Remaining(), 2u);
    u32 value = 7;
    in.Nat32(&value);
    EXPECT_TRUE(in.Failed());
    EXPECT_STREQ(in.FailReason(), "read past the end of the data");
    // Four bytes are wanted and two are left: the read fails and the log shows 0, not the 7 the
    // variable held.
    EXPECT_STREQ(in.Calls(), "Nat32 0");

    FcRecordingInputArchive unbounded;
    EXPECT_EQ(unbounded.Remaining(), FiInputArchive::kRemainingUnknown);
}

TEST(FcRecordingArchive, StringsAreRecordedQuotedWithEscapes)
{
    FcMemoryOutputArchive bytes;
    FcRecordingOutputArchive out(&bytes);
    out.String(FcString("a \"b\"\n"));
    out.UnicodeString(FcUnicodeString(u"x\u20ac"));
    EXPECT_STREQ(out.Calls(), "String \"a \\x22b\\x22\\x0a\"; UnicodeString \"x\\u20ac\"");

    FcMemoryInputArchive source(bytes.Data(), bytes.Size());
    FcRecordingInputArchive in(&source);
    FcString s;
    FcUnicodeString u;
    in.String(s);
    in.UnicodeString(u);
    EXPECT_STREQ(in.Calls(), out.Calls());
}
