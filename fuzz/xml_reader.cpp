// Text object files come from outside. Whatever the bytes, reading one ends,
// stays inside its buffers, fails or succeeds with a message that names the
// line, and leaves no object behind once the caller destroys what it got.
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlTokenizer.h"
#include "tests/support/XmlTestObjects.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The tokenizer's own operations, driven by the tokens themselves.
void WalkTokens(const std::uint8_t* data, size_t size)
{
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FcXmlTokenizer tokens(&file);
    for (size_t step = 0; step < 4 * size + 8; ++step) {
        switch (tokens.GetTokenKind()) {
        case FcXmlTokenizer::kOpenToken:
            if (step % 3 == 0) {
                tokens.TryOpenElement(tokens.GetTokenName());
                tokens.SkipElement();
            } else {
                tokens.PushElement(tokens.GetTokenName());
                tokens.NextToken();
            }
            break;
        case FcXmlTokenizer::kLiteralToken: {
            if (tokens.AtInputEnd()) {
                return;
            }
            if (step % 2 == 0) {
                float numbers[8];
                tokens.ReadFloats(8, numbers);
            } else {
                char text[FcXmlTokenizer::kContentRoom];
                std::memset(text, '#', sizeof text);
                tokens.ReadContent(text);
                if (std::memchr(text, 0, sizeof text) == nullptr) {
                    std::abort();
                }
            }
            break;
        }
        case FcXmlTokenizer::kCloseToken:
            tokens.PopElement(tokens.GetTokenName());
            tokens.NextToken();
            break;
        default:
            tokens.NextToken();
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > (1u << 20)) {
        return 0;
    }
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FsXmlLoadReport report;
    FiObject* root = ReadXmlObject(tAllFields::GetStaticClass(), &file, report, "fuzz.xml");
    // A failed read gives nothing and says where it failed: the line, or
    // for an include it refused, the line of the include after the reason.
    if (root != nullptr && !report.message.IsEmpty()) {
        std::abort();
    }
    if (!report.message.IsEmpty() && std::strncmp(report.message.GetChars(), "fuzz.xml: line ", 15) != 0 &&
        std::strstr(report.message.GetChars(), "(included from fuzz.xml: line ") == nullptr) {
        std::abort();
    }
    tbObject::DestroyAll();
    tbObject::PostLoads().clear();
    tbObject::PostLoadOrder().clear();
    WalkTokens(data, size);
    return 0;
}
