/*
 * Writes an array of floats to a text sink as a bracketed list and reads such a list back into an
 * array. The reader is told how many values to expect, so reading back what was printed needs the
 * same count.
 */
#include "core/maths/NumberListText.h"

#include "core/text/FcTextSink.h"
#include "core/text/FcTextSource.h"

#include <cmath>
#include <cstdlib>
#include <limits>

void PrintNumberList(FcTextSink& sink, const float* values, u32 count, const char* separator)
{
    sink.Write("(");
    for (u32 i = 0; i < count; ++i) {
        if (i) {
            sink.Write(separator);
        }
        sink.WriteNumber(values[i]);
    }
    sink.Write(")");
}

namespace {

// The token as a float; beyond the float range it becomes an infinity (a
// plain conversion of such a double is undefined).
float ToFloat(const char* token)
{
    const double value = std::strtod(token, nullptr);
    // A token such as 1e39 is finite as a double but above the float maximum of about 3.4e38. One
    // that strtod already made infinite converts directly.
    if (std::fabs(value) > std::numeric_limits<float>::max() && !std::isinf(value)) {
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return float(value);
}

} // namespace

void ParseNumberList(FcTextSource& source, float* values, u32 count)
{
    char bracket[2] = {};
    source.ReadToken(bracket, 1);
    for (u32 i = 0; i < count; ++i) {
        char token[100];
        source.ReadToken(token, sizeof(token));
        values[i] = ToFloat(token);
        if (i + 1 < count) {
            source.SkipBlanks();
        }
    }
    source.ReadToken(bracket, 1);
}
