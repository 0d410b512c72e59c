// The language text files come from the disc or the cache: whatever their
// bytes, reading them ends, and every entry stored is found again through
// its lower-cased key.
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/locale/FcLocalisedTextParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class Check final : public FcLocalisedTextParser::Sink {
public:
    void Entry(const std::string& key, const std::string& text) override
    {
        // Carriage returns never reach an entry.
        if (key.find('\r') != std::string::npos || text.find('\r') != std::string::npos) {
            std::abort();
        }
        ++entries;
        const FcString storedText = text.c_str();
        if (!registry.Set(key.c_str(), storedText)) {
            std::abort();
        }
        // The text just stored is what its lower-cased key finds.
        FcString lower = key.c_str();
        lower.ToLower();
        if (!(registry.Lookup(lower) == storedText)) {
            std::abort();
        }
    }
    FcLocalisedStringRegistry registry;
    size_t entries = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFu) {
        return 0;
    }
    Check sink;
    FcLocalisedTextParser parser(static_cast<u32>(size), sink);
    // In two pieces, as a file arrives in chunks.
    const size_t half = size / 2;
    parser.Feed(data, static_cast<u32>(half));
    parser.Feed(data + half, static_cast<u32>(size - half));
    if (parser.GetPosition() != size) {
        std::abort();
    }
    // Every entry ends a line or a field: there are no more than the bytes.
    if (sink.entries > size) {
        std::abort();
    }
    return 0;
}
