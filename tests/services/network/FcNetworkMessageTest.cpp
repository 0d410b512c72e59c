/*
 * Pins down the byte format that FcNetworkMessage writes and that fcNetworkMessageReader takes
 * back. The tests write values in a fixed order, compare the raw bytes with a hex listing, and in
 * several cases read them back in the same order. That order matters because the bytes carry no
 * field names, types or array counts, so both sides must agree on the sequence. The remaining
 * tests cover buffer growth, reset and copying on the writing side, and on the reading side what
 * happens to the target and the position when the bytes run out.
 */
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"
#include "services/network/FcNetworkMessage.h"
#include "services/network/fcNetworkMessageReader.h"
#include "tests/support/NetworkTestBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(FcNetworkMessage, AFreshMessageIsEmptyAndBatchable)
{
    const FcNetworkMessage message;
    EXPECT_EQ(message.GetSize(), 0u);
    EXPECT_FALSE(message.unbatched);
    // A new message has room for 4000 bytes; the tests below that write 5000, 9000 and 12000 bytes
    // rely on going beyond this.
    EXPECT_EQ(message.GetStream().GetRoom(), 4000u);
    EXPECT_FALSE(message.Failed());
}

TEST(FcNetworkMessage, EveryPrimitiveGoesDownLittleEndianWithNothingElse)
{
    FcNetworkMessage out;
    // Block marks, field names and a null object add no bytes: the expected listing starts
    // directly with the 01 of Nat8.
    out.BeginBlock("Anything");
    out.FieldName("ignored");
    out.Object(nullptr, nullptr);
    out.Nat8(0x01);
    out.Int8(-2);
    out.Nat16(0x0302);
    out.Int16(-2);
    out.Nat32(0x07060504);
    out.Int32(-2);
    out.Float32(-2.0f);
    out.Bool(true);
    out.Bool(false);
    const double half = 0.5;
    out.Float64(&half);
    out.EndBlock();
    // Low byte first throughout: 0x0302 becomes 02 03, -2 as 16 bits is FE FF, -2.0f is 0xC0000000
    // and so 00 00 00 C0, and 0.5 as a double ends in E0 3F.
    EXPECT_EQ(BytesOf(out), HexBytes("01 FE 02 03 FE FF 04 05 06 07 FE FF FF FF 00 00 00 C0 01 00 "
                                     "00 00 00 00 00 00 E0 3F"));

    fcNetworkMessageReader in(out.GetData(), out.GetSize());
    u8 n8 = 0;
    s8 i8 = 0;
    u16 n16 = 0;
    s16 i16 = 0;
    u32 n32 = 0;
    s32 i32 = 0;
    float f32 = 0;
    bool yes = false;
    // Starts as true, the opposite of what was written, so a read that leaves the target alone is
    // noticed.
    bool no = true;
    double f64 = 0;
    in.Nat8(&n8);
    in.Int8(&i8);
    in.Nat16(&n16);
    in.Int16(&i16);
    in.Nat32(&n32);
    in.Int32(&i32);
    in.Float32(&f32);
    in.Bool(&yes);
    in.Bool(&no);
    in.Float64(&f64);
    EXPECT_FALSE(in.Failed());
    // Being exactly at the end shows that each read took as many bytes as its write put down.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(n8, 0x01);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(n16, 0x0302);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(n32, 0x07060504u);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(f32, -2.0f);
    EXPECT_TRUE(yes);
    EXPECT_FALSE(no);
    EXPECT_EQ(f64, 0.5);
}

TEST(FcNetworkMessage, ArraysCarryTheirElementsWithoutACount)
{
    FcNetworkMessage out;
    const u8 bytes[] = {1, 2};
    const u16 n16[] = {0x0201, 0xFFFF};
    const s16 i16[] = {-1};
    const u32 n32[] = {0x04030201};
    const s32 i32[] = {-1};
    const float f32[] = {1.0f};
    // No count goes before the elements, so the reader has to pass the same counts: 2 + 4 + 2 + 4
    // + 4 + 4 = 20 bytes in all.
    out.Nat8Array(bytes, 2);
    out.Nat16Array(n16, 2);
    out.Int16Array(i16, 1);
    out.Nat32Array(n32, 1);
    out.Int32Array(i32, 1);
    out.Float32Array(f32, 1);
    EXPECT_EQ(BytesOf(out), HexBytes("01 02 01 02 FF FF FF FF 01 02 03 04 FF FF FF FF 00 00 80 3F"));

    fcNetworkMessageReader in(out.GetData(), out.GetSize());
    u8 bytesIn[2] = {};
    u16 n16In[2] = {};
    s16 i16In[1] = {};
    u32 n32In[1] = {};
    s32 i32In[1] = {};
    float f32In[1] = {};
    in.Nat8Array(bytesIn, 2);
    in.Nat16Array(n16In, 2);
    in.Int16Array(i16In, 1);
    in.Nat32Array(n32In, 1);
    in.Int32Array(i32In, 1);
    in.Float32Array(f32In, 1);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(bytesIn[1], 2);
    EXPECT_EQ(n16In[1], 0xFFFF);
    EXPECT_EQ(i16In[0], -1);
    EXPECT_EQ(n32In[0], 0x04030201u);
    EXPECT_EQ(i32In[0], -1);
    EXPECT_EQ(f32In[0], 1.0f);
}

TEST(FcNetworkMessage, LongArraysAndLongMessagesGrowTheBuffer)
{
    std::vector<u32> values(3000);
    for (u32 i = 0; i < values.size(); ++i) {
        // The unsigned product wraps, yet stays different for each index, so a lost or misplaced
        // element would show: 1 gives 0x01010101 and 256 gives 0x01010100.
        values[i] = i * 0x01010101u;
    }
    FcNetworkMessage out;
    out.Nat32Array(values.data(), u32(values.size()));
    ASSERT_EQ(out.GetSize(), 12000u);
    std::vector<u32> back(values.size());
    fcNetworkMessageReader in(out.GetData(), out.GetSize());
    in.Nat32Array(back.data(), u32(back.size()));
    EXPECT_EQ(back, values);

    FcNetworkMessage bytes;
    const std::vector<u8> block(5000, 0xAB);
    bytes.Nat8Array(block.data(), u32(block.size()));
    EXPECT_EQ(bytes.GetSize(), 5000u);
    EXPECT_EQ(BytesOf(bytes), block);
}

TEST(FcNetworkMessage, StringsAreALengthAndTheirCharacters)
{
    FcNetworkMessage out;
    out.String(FcString("abc"));
    out.String(FcString());
    out.UnicodeString(FcUnicodeString(u"h\u00e9"));
    // The length is a 32-bit count of characters, not bytes: the wide string says 2 and is
    // followed by four bytes. No terminator is written, and an empty string is just its zero
    // length.
    EXPECT_EQ(BytesOf(out), HexBytes("03 00 00 00 61 62 63 00 00 00 00 02 00 00 00 68 00 E9 00"));

    fcNetworkMessageReader in(out.GetData(), out.GetSize());
    // The old text has to be replaced, also by an empty string.
    FcString abc("old");
    FcString empty("old");
    FcUnicodeString wide;
    in.String(abc);
    in.String(empty);
    in.UnicodeString(wide);
    EXPECT_FALSE(in.Failed());
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(wide == FcUnicodeString(u"h\u00e9"));
}

TEST(FcNetworkMessage, ResetEmptiesTheMessageForTheNext)
{
    FcNetworkMessage out;
    // Grows the buffer past its first 4000 bytes, so the reset is tried on an enlarged message.
    const std::vector<u8> block(9000, 1);
    out.Nat8Array(block.data(), u32(block.size()));
    out.Reset();
    EXPECT_EQ(out.GetSize(), 0u);
    out.Nat8(7);
    EXPECT_EQ(BytesOf(out), HexBytes("07"));
}

TEST(FcNetworkMessage, ACopyHasItsOwnBuffer)
{
    FcNetworkMessage source;
    source.type = 12;
    source.unbatched = true;
    source.Nat32(0x11223344);
    FcNetworkMessage copy(source);
    EXPECT_EQ(copy.type, 12);
    EXPECT_TRUE(copy.unbatched);
    EXPECT_EQ(BytesOf(copy), BytesOf(source));
    // Appending to the copy alone must leave the source at its four bytes, which a shared buffer
    // would not.
    copy.Nat8(9);
    EXPECT_EQ(BytesOf(source), HexBytes("44 33 22 11"));
    EXPECT_EQ(BytesOf(copy), HexBytes("44 33 22 11 09"));
}

TEST(fcNetworkMessageReader, AReadPastTheEndTakesNothingAndLeavesItsTarget)
{
    const u8 bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    fcNetworkMessageReader in(bytes, sizeof(bytes));
    u32 first = 0;
    in.Nat32(&first);
    ASSERT_EQ(first, 0x04030201u);

    u32 target = 0xDEADBEEF;
    // Two bytes are left and four are needed, so the position stays at 4 and the target keeps its
    // value.
    EXPECT_FALSE(in.Get(&target));
    EXPECT_EQ(target, 0xDEADBEEFu);
    EXPECT_EQ(in.Tell(), 4u);
    EXPECT_TRUE(in.Failed());
    EXPECT_STREQ(in.FailReason(), "read past the end of the message");

    // What still fits can be read.
    u16 last = 0;
    // The return value speaks for this read alone, although an earlier one failed: 05 06 gives
    // 0x0605.
    EXPECT_TRUE(in.Get(&last));
    EXPECT_EQ(last, 0x0605);

    // Arrays are taken whole or not at all.
    fcNetworkMessageReader shortArray(bytes, 3);
    // Three bytes would hold one whole item, but two were asked for, so neither is stored.
    u16 items[2] = {7, 7};
    shortArray.Nat16Array(items, 2);
    EXPECT_EQ(items[0], 7);
    EXPECT_EQ(items[1], 7);
    EXPECT_EQ(shortArray.Tell(), 0u);
}

TEST(fcNetworkMessageReader, AnyNonZeroByteIsTrue)
{
    const u8 bytes[] = {0x02, 0x00};
    fcNetworkMessageReader in(bytes, sizeof(bytes));
    bool value = false;
    in.Bool(&value);
    EXPECT_TRUE(value);
    in.Bool(&value);
    EXPECT_FALSE(value);
}

TEST(fcNetworkMessageReader, AStringCutShortIsEmptyAndTakesNothing)
{
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    };
    const Case cases[] = {
        {"length cut short", HexBytes("03 00")},
        {"characters cut short", HexBytes("03 00 00 00 61 62")},
        {"length beyond any frame", HexBytes("FF FF FF FF 61")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fcNetworkMessageReader in(c.bytes.data(), u32(c.bytes.size()));
        FcString value("old");
        in.String(value);
        EXPECT_TRUE(value.IsEmpty());
        EXPECT_TRUE(in.Failed());
        // Position 0 means that the length is given back too, even where its four bytes were all
        // there.
        EXPECT_EQ(in.Tell(), 0u);

        fcNetworkMessageReader wideIn(c.bytes.data(), u32(c.bytes.size()));
        FcUnicodeString wide(u"old");
        wideIn.UnicodeString(wide);
        EXPECT_TRUE(wide.IsEmpty());
        EXPECT_TRUE(wideIn.Failed());
        EXPECT_EQ(wideIn.Tell(), 0u);
    }
    // A zero length also gives an empty string, so only Failed() tells it from a string cut short.
    const std::vector<u8> empty = HexBytes("00 00 00 00");
    fcNetworkMessageReader in(empty.data(), u32(empty.size()));
    FcString value("old");
    in.String(value);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(in.Failed());
}
