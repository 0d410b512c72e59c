/*
 * Turns plain field values into text and back. Number parsing reads one token into a local buffer
 * and hands it to a TokenTo function, which does the range handling; the u8 form goes through the
 * u32 one. The parse and print functions return the source or sink they were given, so calls can
 * be chained.
 */
#include "core/object/fields/ValueText.h"

#include "core/string/FcString.h"
#include "core/text/FcTextSink.h"
#include "core/text/FcTextSource.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

// Buffer sizes with the terminating zero included, hence one character fewer for the token.
constexpr u32 kNumberToken = 100;
constexpr u32 kStringToken = 1000;

// One number token, converted.
template <typename T, typename Convert>
FcTextSource& ParseNumber(FcTextSource& source, T& value, Convert convert)
{
    char token[kNumberToken];
    source.ReadToken(token, sizeof(token));
    value = convert(token);
    return source;
}

} // namespace

FcTextSource& ParseText(FcTextSource& source, bool& value)
{
    return source.ReadBool(value);
}

FcTextSink& PrintText(FcTextSink& sink, const bool& value)
{
    sink.Write(value ? "true" : "false");
    return sink;
}

FcTextSource& ParseText(FcTextSource& source, float& value)
{
    return ParseNumber(source, value, TokenToFloat);
}

FcTextSink& PrintText(FcTextSink& sink, const float& value)
{
    return sink.WriteNumber(value);
}

FcTextSource& ParseText(FcTextSource& source, u8& value)
{
    // Parsed through the u32 overload, so prefixes and signs work as there: "0x1FF" gives 511, of
    // which 255 is kept.
    u32 wide = 0;
    ParseText(source, wide);
    value = static_cast<u8>(wide); // the low 8 bits; nothing is clamped
    return source;
}

FcTextSink& PrintText(FcTextSink& sink, const u8& value)
{
    return sink.WriteUnsigned(value);
}

FcTextSource& ParseText(FcTextSource& source, u32& value)
{
    return ParseNumber(source, value, TokenToUnsigned);
}

FcTextSink& PrintText(FcTextSink& sink, const u32& value)
{
    return sink.WriteUnsigned(value);
}

FcTextSource& ParseText(FcTextSource& source, s32& value)
{
    return ParseNumber(source, value, TokenToSigned);
}

FcTextSink& PrintText(FcTextSink& sink, const s32& value)
{
    if (!sink.hexadecimal && value < 0) {
        sink.Write("-");
        // The magnitude is taken in unsigned arithmetic, since negating the lowest s32 would
        // overflow.
        return sink.WriteUnsigned(0u - static_cast<u32>(value));
    }
    return sink.WriteUnsigned(static_cast<u32>(value));
}

FcTextSource& ParseText(FcTextSource& source, FcString& value)
{
    char token[kStringToken];
    source.ReadToken(token, sizeof(token));
    value = token;
    return source;
}

FcTextSink& PrintText(FcTextSink& sink, const FcString& value)
{
    const char* characters = value.GetChars();
    sink.Write(characters != nullptr ? characters : "(NULL)");
    return sink;
}

float TokenToFloat(const char* token)
{
    const double value = std::strtod(token, nullptr);
    // Beyond the float range a plain conversion is undefined.
    constexpr double largest = std::numeric_limits<float>::max();
    // "1e39" ends here as infinity, and so does a number that strtod itself overflows to infinity.
    // A NaN fails both comparisons and passes through the cast.
    if (value > largest) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -largest) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

u32 TokenToUnsigned(const char* token)
{
    // strtoull takes the minus sign in silently, so the sign is looked up here, past the leading
    // blanks.
    const char* p = token;
    while (FcTextSource::IsBlank(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    // strtoull does not clear errno on success; a stale ERANGE would saturate a valid number.
    errno = 0;
    const unsigned long long value = std::strtoull(token, nullptr, 0);
    // For "-5" strtoull returns 2^64 - 5; negating again gives the magnitude 5 for the range
    // check.
    const unsigned long long magnitude = negative ? 0ull - value : value;
    // The errno test is needed beside the comparison: a negative token past 64 bits returns the
    // largest value, whose negation is a harmless-looking 1.
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull) {
        return 0xFFFFFFFFu;
    }
    const u32 low = static_cast<u32>(magnitude);
    return negative ? 0u - low : low;
}

s32 TokenToSigned(const char* token)
{
    // Converted at 64 bits so that the clamps see the excess: "2147483648" becomes 2147483647.
    // Past 64 bits strtoll saturates, which the same clamps catch.
    const long long value = std::strtoll(token, nullptr, 0);
    if (value > std::numeric_limits<s32>::max()) {
        return std::numeric_limits<s32>::max();
    }
    if (value < std::numeric_limits<s32>::min()) {
        return std::numeric_limits<s32>::min();
    }
    return static_cast<s32>(value);
}
