/*
 * Checks that the in-memory archives write values as bare little-endian bytes and read the same
 * bytes back. Nothing in the data says what a value is or how many items an array has, so the
 * reader must repeat the writer's calls in the same order and with the same counts; strings do
 * carry their own length. A read that does not fit yields zeros or an empty string and marks the
 * archive failed. That state sticks, so a serialiser can run through its reads and ask Failed()
 * once at the end.
 */
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

std::vector<u8> BytesOf(const FcMemoryOutputArchive& out)
{
    return std::vector<u8>(out.Data(), out.Data() + out.Size());
}

} // namespace

TEST(FcMemoryArchive, WritesLittleEndianValuesWithoutNamesOrMarkers)
{
    FcMemoryOutputArchive out;
    // Blocks and field names add no bytes: the 28 expected below are the values alone.
    out.BeginBlock("Anything");
    out.FieldName("ignored");
    out.Nat8(0x01);
    out.Int8(-2);
    out.Nat16(0x0302);
    out.Int16(-2);
    out.Nat32(0x07060504);
    out.Int32(-2);
    out.Float32(1.0f);
    out.Bool(true);
    out.Bool(false);
    const double half = 0.5;
    out.Float64(&half);
    out.EndBlock();
    // 1.0f is 0x3F800000 and gives 00 00 80 3F; 0.5 as a double is 0x3FE0000000000000 and ends in
    // E0 3F.
    const std::vector<u8> expected{0x01, 0xFE, 0x02, 0x03, 0xFE, 0xFF, 0x04, 0x05, 0x06, 0x07,
                                   0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x01, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F};
    EXPECT_EQ(BytesOf(out), expected);
    EXPECT_FALSE(out.Failed());
}

TEST(FcMemoryArchive, RoundTripsEveryValueAndArray)
{
    const s16 s16s[] = {-32768, 0, 32767};
    const u16 u16s[] = {0, 1, 65535};
    const s32 s32s[] = {std::numeric_limits<s32>::min(), -1, std::numeric_limits<s32>::max()};
    const u32 u32s[] = {0, 0xDEADBEEF};
    const float floats[] = {-0.0f, 1.5f, std::numeric_limits<float>::max()};
    const u8 bytes[] = {0, 0x80, 0xFF};
    const double d = -1.0e300;

    FcMemoryOutputArchive out;
    out.Int16Array(s16s, 3);
    out.Nat16Array(u16s, 3);
    out.Int32Array(s32s, 3);
    out.Nat32Array(u32s, 2);
    out.Float32Array(floats, 3);
    out.Nat8Array(bytes, 3);
    // A null pointer is allowed with a count of zero and adds nothing to the size checked below.
    out.Nat8Array(nullptr, 0);
    out.Bool(true);
    out.Float64(&d);
    out.Float32(-3.25f);
    out.Nat32(4000000000u);
    out.Nat16(65534);
    out.Nat8(254);
    out.Int16(-300);
    out.Int8(-128);
    out.Int32(-123456789);
    // 74 bytes, one term for each call that writes something: the arrays contribute their items
    // only, without a count. It is an ASSERT because the reads below depend on this layout.
    ASSERT_EQ(out.Size(), 6u + 6 + 12 + 8 + 12 + 3 + 1 + 8 + 4 + 4 + 2 + 1 + 2 + 1 + 4);

    FcMemoryInputArchive in(out.Data(), out.Size());
    s16 rs16[3];
    u16 ru16[3];
    s32 rs32[3];
    u32 ru32[2];
    float rfloats[3];
    u8 rbytes[3];
    in.Int16Array(rs16, 3);
    in.Nat16Array(ru16, 3);
    in.Int32Array(rs32, 3);
    in.Nat32Array(ru32, 2);
    in.Float32Array(rfloats, 3);
    in.Nat8Array(rbytes, 3);
    in.Nat8Array(nullptr, 0);
    bool b = false;
    double rd = 0;
    float f = 0;
    u32 n32 = 0;
    u16 n16 = 0;
    u8 n8 = 0;
    s16 i16 = 0;
    s8 i8 = 0;
    s32 i32 = 0;
    in.Bool(&b);
    in.Float64(&rd);
    in.Float32(&f);
    in.Nat32(&n32);
    in.Nat16(&n16);
    in.Nat8(&n8);
    in.Int16(&i16);
    in.Int8(&i8);
    in.Int32(&i32);

    EXPECT_EQ(0, std::memcmp(rs16, s16s, sizeof(s16s)));
    EXPECT_EQ(0, std::memcmp(ru16, u16s, sizeof(u16s)));
    EXPECT_EQ(0, std::memcmp(rs32, s32s, sizeof(s32s)));
    EXPECT_EQ(0, std::memcmp(ru32, u32s, sizeof(u32s)));
    EXPECT_EQ(0, std::memcmp(rfloats, floats, sizeof(floats)));  // -0 keeps its sign
    EXPECT_EQ(0, std::memcmp(rbytes, bytes, sizeof(bytes)));
    EXPECT_TRUE(b);
    EXPECT_EQ(rd, d);
    EXPECT_EQ(f, -3.25f);
    EXPECT_EQ(n32, 4000000000u);
    EXPECT_EQ(n16, 65534);
    EXPECT_EQ(n8, 254);
    EXPECT_EQ(i16, -300);
    EXPECT_EQ(i8, -128);
    EXPECT_EQ(i32, -123456789);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.Failed());
    // No marker is stored, so opening a block succeeds even with no bytes left.
    EXPECT_TRUE(in.BeginBlock("Anything"));
}

TEST(FcMemoryArchive, AnyNonZeroByteReadsAsTrue)
{
    const u8 data[] = {0, 1, 0x80};
    FcMemoryInputArchive in(data, 3);
    // Each start value is the opposite of the expected one, so a read that leaves its target alone
    // is caught.
    bool values[3] = {true, false, false};
    for (bool& v : values) {
        in.Bool(&v);
    }
    EXPECT_FALSE(values[0]);
    EXPECT_TRUE(values[1]);
    EXPECT_TRUE(values[2]);
}

TEST(FcMemoryArchive, ReadingPastTheEndFailsAndYieldsZerosFromThenOn)
{
    const u8 data[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    FcMemoryInputArchive in(data, sizeof(data));
    u32 first = 0;
    in.Nat32(&first);
    EXPECT_EQ(first, 0x44332211u);

    u32 tooLong = 7;  // 4 bytes asked, 2 left
    in.Nat32(&tooLong);
    EXPECT_EQ(tooLong, 0u);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.Position(), 4u);  // nothing was taken

    u8 small = 9;  // would fit, but the archive has failed
    in.Nat8(&small);
    EXPECT_EQ(small, 0);
    EXPECT_EQ(in.Position(), 4u);
    EXPECT_STREQ(in.FailReason(), "read past the end of the data");
}

TEST(FcMemoryArchive, ASerialisersFailureStopsLaterReadsToo)
{
    const u8 data[] = {1, 2, 3, 4};
    FcMemoryInputArchive in(data, sizeof(data));
    FiInputArchive& archive = in;
    EXPECT_EQ(archive.Remaining(), 4u);  // what count checks see through the interface
    archive.Fail("item count beyond the data");
    u8 value = 9;
    // All four bytes are still unread, so the zero comes from the failed state and not from
    // missing data.
    archive.Nat8(&value);
    EXPECT_EQ(value, 0);
    EXPECT_STREQ(archive.FailReason(), "item count beyond the data");
}

TEST(FcMemoryArchive, ShortArraysComeBackAllZero)
{
    // The check is on the array's bytes as a whole: no torn tail.
    const u8 data[] = {1, 0, 2, 0, 3};
    {
        FcMemoryInputArchive in(data, sizeof(data));
        u16 items[3] = {7, 7, 7};
        // Three items need 6 bytes and 5 are there. The first item would fit by itself, yet it is
        // cleared too, so no half-filled array is left.
        in.Nat16Array(items, 3);
        EXPECT_TRUE(in.Failed());
        EXPECT_EQ(items[0], 0);
        EXPECT_EQ(items[2], 0);
    }
    {
        // A second archive is needed, as the failure of the first would make this read fail by
        // itself.
        FcMemoryInputArchive in(data, sizeof(data));
        u8 bytes[6] = {9, 9, 9, 9, 9, 9};
        in.Nat8Array(bytes, 6);
        EXPECT_TRUE(in.Failed());
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[5], 0);
    }
}

TEST(FcMemoryArchive, EmptyOrNullInputFailsOnFirstRead)
{
    FcMemoryInputArchive in(nullptr, 100);
    EXPECT_EQ(in.Remaining(), 0u);
    float f = 1;
    in.Float32(&f);
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(in.Failed());
}

TEST(FcMemoryArchive, StringsAreALengthAndTheirCharacters)
{
    FcMemoryOutputArchive out;
    out.String(FcString("ab"));
    out.UnicodeString(FcUnicodeString(u"\u00e9\u20ac"));
    out.String(FcString());
    // Each length is a 32-bit count of characters, not bytes, and no terminator follows: the
    // second string has 2 characters in 4 bytes, 0x00E9 and 0x20AC with the low byte first. The
    // empty string is four zero bytes.
    const std::vector<u8> expected{2, 0, 0, 0, 'a', 'b', 2, 0, 0, 0, 0xE9, 0x00, 0xAC, 0x20, 0, 0, 0, 0};
    EXPECT_EQ(BytesOf(out), expected);

    FcMemoryInputArchive in(out.Data(), out.Size());
    FcString a("old");
    FcUnicodeString u;
    FcString empty("old");
    in.String(a);
    in.UnicodeString(u);
    in.String(empty);
    EXPECT_TRUE(a == "ab");
    EXPECT_TRUE(u == FcUnicodeString(u"\u00e9\u20ac"));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.Failed());
}

TEST(FcMemoryArchive, AStringLongerThanTheBytesLeftComesBackEmpty)
{
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        bool unicode;
    };
    // Two cases aim at 32-bit overflow. Position 4 plus a length of 0xFFFFFFFF wraps to 3, which
    // would look as if it fitted in 5 bytes. A count of 0x80000000 two-byte characters is 2^32
    // bytes, which wraps to 0 and would look like an empty string.
    const Case cases[] = {
        {"one character short", {3, 0, 0, 0, 'a', 'b'}, false},
        {"a length near 2^32", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false},
        {"16-bit: half a character short", {2, 0, 0, 0, 'a', 0, 'b'}, true},
        {"16-bit: byte count past 2^32", {0x00, 0x00, 0x00, 0x80, 'a', 0}, true},
        {"no length at all", {1, 0}, false},
    };
    for (const Case& c : cases) {
        FcMemoryInputArchive in(c.bytes.data(), u32(c.bytes.size()));
        FcString s("old");
        FcUnicodeString u(u"old");
        if (c.unicode) {
            in.UnicodeString(u);
            EXPECT_TRUE(u.IsEmpty()) << c.what;
        } else {
            in.String(s);
            EXPECT_TRUE(s.IsEmpty()) << c.what;
        }
        // A real empty string and a cut-off one both come back empty; the failed state is what
        // tells them apart.
        EXPECT_TRUE(in.Failed()) << c.what;
    }
}
