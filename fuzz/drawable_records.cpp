// The records of drawable resources (vertex data, push buffers, input
// layouts, textures, morph targets, program words) are read from object files: whatever the
// bytes, a read stays within them, a push buffer holds at least a triangle
// or nothing, vertex memory matches its count and stride, and the record can
// be copied, written again and released once.
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/resources/D3DVERTEXATTRIBUTEFORMAT.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fsPushBuffer.h"
#include "graphics/xbox/resources/fsVertices.h"
#include "platform/graphics/CombinerProgram.h"
#include "platform/graphics/VertexProgramWords.h"

#include <string>
#include <vector>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(const fsVertices& v)
{
    if ((v.bytes == nullptr) != (v.GetSize() == 0) && v.bytes != nullptr) {
        std::abort();
    }
    for (u32 i = 0; v.bytes != nullptr && i < v.GetSize(); ++i) {
        static_cast<void>(*(volatile const u8*)(v.bytes + i)); // every byte is ours to read
    }
}

void Check(const fsPushBuffer& p)
{
    if (p.GetIndexCount() != 0 && (p.GetIndexCount() < 3 || p.GetIndices() == nullptr)) {
        std::abort();
    }
    p.GetLargestIndex();
}

void Check(const D3DVERTEXATTRIBUTEFORMAT& f)
{
    for (const auto& a : f.Slot) {
        if (a.StreamIndex >= platform::kVertexStreams) {
            std::abort();
        }
    }
}

void Check(const fsTexture& t)
{
    if ((t.texels == nullptr) != (t.byte_count == 0)) {
        std::abort();
    }
    t.GetWidth();
    t.GetHeight();
}

void Check(const fsMorphTarget& m)
{
    Check(m.vertices);
}

template <typename T>
void ReadAndWriteBack(const std::uint8_t* data, size_t size)
{
    FcMemoryInputArchive in(data, static_cast<u32>(size));
    T record{};
    Read(in, record);
    if (in.Position() > size) {
        std::abort();
    }
    Check(record);
    FcMemoryOutputArchive out;
    Write(out, record);
    if constexpr (std::is_copy_constructible_v<T> && !std::is_same_v<T, fsTexture>) {
        T copy = record;
        Check(copy);
    }
    if constexpr (std::is_same_v<T, fsTexture>) {
        record.Clear();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    // The first byte picks the record; the rest is its stored form.
    switch (data[0] % 6) {
    case 5: {
        // Program words: our vertex instruction set translated, and a
        // combiner definition decoded, from the same words.
        std::vector<u32> words((size - 1) / 4);
        for (size_t i = 0; i < words.size(); ++i) {
            const std::uint8_t* b = data + 1 + 4 * i;
            words[i] = static_cast<u32>(b[0]) | static_cast<u32>(b[1]) << 8 | static_cast<u32>(b[2]) << 16 |
                       static_cast<u32>(b[3]) << 24;
        }
        std::string body;
        std::string error;
        if (!platform::TranslateVertexProgram(words.data(), static_cast<u32>(words.size()), body, error) &&
            error.empty()) {
            std::abort(); // a refusal says why
        }
        platform::CombinerProgram program;
        if (platform::DecodeCombinerProgram(words.data(), static_cast<u32>(words.size()), program)) {
            const std::vector<u32> again = platform::EncodeCombinerProgram(program);
            if (again.size() != words.size()) {
                std::abort();
            }
        }
        break;
    }
    case 0:
        ReadAndWriteBack<fsVertices>(data + 1, size - 1);
        break;
    case 1:
        ReadAndWriteBack<fsPushBuffer>(data + 1, size - 1);
        break;
    case 2:
        ReadAndWriteBack<D3DVERTEXATTRIBUTEFORMAT>(data + 1, size - 1);
        break;
    case 3:
        ReadAndWriteBack<fsTexture>(data + 1, size - 1);
        break;
    default:
        ReadAndWriteBack<fsMorphTarget>(data + 1, size - 1);
        break;
    }
    return 0;
}
