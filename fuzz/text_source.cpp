// Field values are parsed from text object files through a text source:
// whatever the bytes, a token never outgrows its buffer and always ends
// within it (except the one-character form, which has no terminator).
#include "core/text/FcCharBufferSource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the token maxima; the rest is the text.
    const u32 maximum = data[0] % 40;
    FcCharBufferSource source(reinterpret_cast<const char*>(data + 1), static_cast<u32>(size - 1));

    // A separator left in the source is stepped over by SkipBlanks, as the
    // field parsers do; the bound covers every token and separator.
    for (size_t step = 0; step < 2 * size + 4 && !source.AtEnd(); ++step) {
        char buffer[48];
        std::memset(buffer, '#', sizeof buffer);
        switch (step % 3) {
        case 0:
            source.ReadToken(buffer, maximum);
            if (maximum > 1 && std::memchr(buffer, '\0', maximum) == nullptr)
                std::abort();
            for (u32 i = maximum; i < sizeof buffer; ++i)
                if (buffer[i] != '#')
                    std::abort();
            break;
        case 1: {
            bool value = false;
            source.ReadBool(value);
            break;
        }
        default:
            source.SkipBlanks();
            break;
        }
    }
    return 0;
}
