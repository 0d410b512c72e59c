/*
 * Checks number formatting in the text sink base and the bounded character buffer built on it. The
 * formatters turn a value into text according to the sink's public settings and pass it to the
 * virtual Write, so a recording sink can show the exact output and the buffer sink can show how it
 * is joined and cut. The settings stay on the sink between calls, so they must be set before the
 * number they are meant for.
 */
#include "core/text/FcCharBufferSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Collects every write, so a test sees exactly what the formatters produced.
class RecordingSink : public FcTextSink {
public:
    void Write(const char* text) override
    {
        texts += text;
        // The bar marks the end of a Write call, so the expected texts also prove that a number
        // arrives in one piece.
        texts += '|';
    }
    std::string texts;
};

} // namespace

TEST(FcTextSink, StartsWithEverySettingOff)
{
    RecordingSink sink;
    EXPECT_FALSE(sink.hexadecimal);
    EXPECT_FALSE(sink.integral);
    EXPECT_EQ(sink.min_digits, 0u);
}

TEST(FcTextSink, WriteUnsignedDigitsPaddingAndPrefix)
{
    struct Case {
        u32 value;
        bool hex;
        u32 minDigits;
        const char* text;
    };
    // The minimum counts digits only, not the prefix: 255 in hexadecimal with a minimum of 4 gives
    // 0x and then 00ff. A number longer than the minimum is not cut, and zero still yields one
    // digit.
    const Case cases[] = {
        {0, false, 0, "0"},
        {0, true, 0, "0x0"},
        {0, false, 3, "000"},
        {7, false, 2, "07"},
        {255, true, 4, "0x00ff"},
        {255, true, 0, "0xff"},
        {12345, false, 2, "12345"},
        {0xFFFFFFFFu, false, 0, "4294967295"},
        {0xDEADBEEFu, true, 0, "0xdeadbeef"},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        sink.hexadecimal = c.hex;
        sink.min_digits = c.minDigits;
        sink.WriteUnsigned(c.value);
        EXPECT_EQ(sink.texts, std::string(c.text) + "|") << c.value << " hex " << c.hex << " min " << c.minDigits;
    }
}

TEST(FcTextSink, WriteUnsignedHugeMinimumIsBoundedByItsWorkingBuffer)
{
    RecordingSink sink;
    sink.min_digits = 1000;
    sink.WriteUnsigned(5);
    // Both forms stop at 63 characters in total: 62 zeros and the 5, or the two of the prefix, 60
    // zeros and the 5.
    EXPECT_EQ(sink.texts, std::string(62, '0') + "5|");

    RecordingSink hex;
    hex.hexadecimal = true;
    hex.min_digits = 1000;
    hex.WriteUnsigned(5);
    EXPECT_EQ(hex.texts, "0x" + std::string(60, '0') + "5|");
}

TEST(FcTextSink, WriteNumberWholeOrGeneral)
{
    struct Case {
        double value;
        bool integral;
        const char* text;
    };
    // Integral output drops the fraction toward zero, so -2.7 gives -2 and 2.9999 gives 2. The
    // general form keeps six significant digits.
    const Case cases[] = {
        {-2.7, true, "-2"},
        {-2.7, false, "-2.7"},
        {2.9999, true, "2"},
        {0.1, false, "0.1"},
        {1e20, false, "1e+20"},
        {123456789.0, false, "1.23457e+08"},
        // Outside the int range the conversion saturates; NaN is 0.
        {1e20, true, "2147483647"},
        {-1e20, true, "-2147483648"},
        {std::nan(""), true, "0"},
        {-1.7976931348623157e308, false, "-1.79769e+308"},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        sink.integral = c.integral;
        EXPECT_EQ(&sink.WriteNumber(c.value), &sink);
        EXPECT_EQ(sink.texts, std::string(c.text) + "|") << c.value;
    }
}

TEST(FcCharBufferSink, ConcatenatesAndCutsAtTheBufferEnd)
{
    char buffer[8];
    // Filling the buffer first shows that the constructor itself writes the terminator.
    std::memset(buffer, 'z', sizeof buffer);
    FcCharBufferSink sink(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    sink.Write("abc");
    EXPECT_STREQ(buffer, "abc");
    sink.Write("defgh");
    // Eight characters have arrived but one byte is kept for the terminator, so the h is dropped
    // and the length stays at 7.
    EXPECT_STREQ(buffer, "abcdefg");
    sink.Write("ijk");
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(sink.GetLength(), 7u);
}

TEST(FcCharBufferSink, FormattersWriteThroughIt)
{
    char buffer[16];
    FcCharBufferSink sink(buffer, sizeof buffer);
    sink.min_digits = 2;
    sink.WriteUnsigned(3);
    sink.Write(":");
    sink.integral = true;
    sink.WriteNumber(-41.5);
    sink.Write("");
    EXPECT_STREQ(sink.GetText(), "03:-41");
}

TEST(FcCharBufferSink, TinyBuffersNeverOverrun)
{
    // The guard bytes around the buffer must survive every write.
    char guarded[3] = {'#', 'x', '#'};
    // With a capacity of one there is room for the terminator alone.
    FcCharBufferSink one(guarded + 1, 1);
    one.Write("hello");
    EXPECT_EQ(guarded[0], '#');
    EXPECT_EQ(guarded[1], '\0');
    EXPECT_EQ(guarded[2], '#');

    char untouched = '#';
    // With a capacity of zero not even the terminator may be written, and the length remains 0.
    FcCharBufferSink none(&untouched, 0);
    none.Write("hello");
    none.WriteUnsigned(42);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(none.GetLength(), 0u);
}
