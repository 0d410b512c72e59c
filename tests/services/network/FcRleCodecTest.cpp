/*
 * Checks the run-length format in both directions: a 32-bit little-endian count of the decoded
 * bytes, then pairs of a value and its run length minus one. The encoder is compared with exact
 * bytes and its buffer size is followed over several calls. The decoder is tried through Decode,
 * which sizes its own output, and DecodeInto, which fills a buffer of the caller's size, also with
 * headers that disagree with the pairs.
 */
#include "services/network/filters/FcRleDecoder.h"
#include "services/network/filters/FcRleEncoder.h"
#include "tests/support/NetworkTestBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<u8> Encoded(FcRleEncoder& encoder, const std::vector<u8>& input)
{
    EXPECT_TRUE(encoder.Encode(input.data(), u32(input.size())));
    // Copied out because the callers use the same encoder again for their next input.
    return std::vector<u8>(encoder.GetOutput(), encoder.GetOutput() + encoder.GetOutputSize());
}

std::vector<u8> Decoded(const std::vector<u8>& encoded)
{
    FcRleDecoder decoder;
    EXPECT_TRUE(decoder.Decode(encoded.data(), u32(encoded.size())));
    return std::vector<u8>(decoder.GetOutput(), decoder.GetOutput() + decoder.GetOutputSize());
}

} // namespace

TEST(FcRleCodec, RunsEncodeAsValueAndLengthMinusOne)
{
    struct Case {
        const char* name;
        std::vector<u8> input;
        std::vector<u8> encoded;
    };
    // A pair covers at most 256 bytes (FF), so longer runs are split: 300 is 0x012C in the header,
    // then 256 as FF and the other 44 as 2B.
    const Case cases[] = {
        {"abc", {'a', 'b', 'c'}, HexBytes("03 00 00 00 61 00 62 00 63 00")},
        {"four equal bytes", std::vector<u8>(4, 0x61), HexBytes("04 00 00 00 61 03")},
        {"256 equal bytes", std::vector<u8>(256, 7), HexBytes("00 01 00 00 07 FF")},
        {"257 equal bytes", std::vector<u8>(257, 7), HexBytes("01 01 00 00 07 FF 07 00")},
        {"300 equal bytes", std::vector<u8>(300, 9), HexBytes("2C 01 00 00 09 FF 09 2B")},
        {"empty", {}, HexBytes("00 00 00 00")},
    };
    FcRleEncoder encoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encoded(encoder, c.input), c.encoded);
        EXPECT_EQ(Decoded(c.encoded), c.input);
    }
    EXPECT_FLOAT_EQ(encoder.GetExpectedRatio(), 0.68f);
}

TEST(FcRleCodec, TheEncoderKeepsABufferThatIsLargeEnough)
{
    FcRleEncoder encoder;
    Encoded(encoder, std::vector<u8>(100, 1));
    // Room for the worst case, one pair for each input byte: 4 + 2 * 100 = 204, and 4 + 2 * 150 =
    // 304 below. Ten equal bytes need only 4 + 2 = 6 and leave the capacity alone.
    EXPECT_EQ(encoder.GetCapacity(), 204u);
    Encoded(encoder, std::vector<u8>(10, 2));
    EXPECT_EQ(encoder.GetCapacity(), 204u);
    EXPECT_EQ(encoder.GetOutputSize(), 6u);
    Encoded(encoder, std::vector<u8>(150, 3));
    EXPECT_EQ(encoder.GetCapacity(), 304u);
}

TEST(FcRleCodec, DecodeIntoStopsAtTheCapacityAndFillsWhatThePairsDoNotReach)
{
    const std::vector<u8> fourEqual = HexBytes("04 00 00 00 61 03");
    FcRleDecoder decoder;
    std::vector<u8> two(2, 0xEE);
    EXPECT_TRUE(decoder.DecodeInto(fourEqual.data(), u32(fourEqual.size()), two.data(), 2));
    EXPECT_EQ(two, std::vector<u8>(2, 0x61));

    std::vector<u8> six(6, 0xEE);
    // The capacity decides how much is written, not the header's 4: the two bytes beyond the run
    // become zero.
    EXPECT_TRUE(decoder.DecodeInto(fourEqual.data(), u32(fourEqual.size()), six.data(), 6));
    EXPECT_EQ(six, HexBytes("61 61 61 61 00 00"));

    u8 untouched = 0xEE;
    EXPECT_TRUE(decoder.DecodeInto(fourEqual.data(), u32(fourEqual.size()), &untouched, 0));
    EXPECT_EQ(untouched, 0xEE);

    // A lone byte after the last pair is passed over; a header alone expands
    // to nothing.
    std::vector<u8> out(3, 0xEE);
    const std::vector<u8> odd = HexBytes("03 00 00 00 41 01 42");
    decoder.DecodeInto(odd.data(), u32(odd.size()), out.data(), 3);
    EXPECT_EQ(out, HexBytes("41 41 00"));
    decoder.DecodeInto(odd.data(), 4, out.data(), 3);
    EXPECT_EQ(out, HexBytes("00 00 00"));
}

TEST(FcRleCodec, DecodeTakesTheHeaderLengthOnlyAsFarAsThePairsReach)
{
    struct Case {
        const char* name;
        std::vector<u8> encoded;
        std::vector<u8> decoded;
    };
    // The result is the smaller of the header's count and the sum of the runs, so a huge header
    // alone yields nothing and one FF pair yields 256 bytes. Input too short for a header still
    // decodes successfully, to nothing.
    const Case cases[] = {
        {"header shorter than the pairs", HexBytes("02 00 00 00 61 03"), HexBytes("61 61")},
        {"header beyond the pairs", HexBytes("0A 00 00 00 61 01"), HexBytes("61 61")},
        {"header of 4 GB with no pairs", HexBytes("FF FF FF FF"), {}},
        {"header of 4 GB with one pair", HexBytes("FF FF FF FF 62 FF"), std::vector<u8>(256, 0x62)},
        {"shorter than a header", HexBytes("04 00 00"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decoded(c.encoded), c.decoded);
    }
}
