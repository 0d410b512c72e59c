// The render records (lights, lens flares, texture slots, static contexts)
// are read from object files: whatever the bytes, a read stays within them
// and leaves a record that can be copied and written again.
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "graphics/interfaces/FsLensFlare.h"
#include "graphics/interfaces/FsLight.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/xbox/renderables/FcTriangle.h"

#include <cstdint>
#include <cstdlib>

namespace {

template <typename T>
void ReadAndWriteBack(const std::uint8_t* data, size_t size)
{
    FcMemoryInputArchive in(data, static_cast<u32>(size));
    T record{};
    Read(in, record);
    if (in.Position() > size) {
        std::abort();
    }
    T copy = record;
    FcMemoryOutputArchive out;
    Write(out, copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    // The first byte picks the record; the rest is its stored form.
    switch (data[0] % 4) {
    case 0:
        ReadAndWriteBack<FsLight>(data + 1, size - 1);
        break;
    case 1:
        ReadAndWriteBack<FsLensFlare>(data + 1, size - 1);
        break;
    case 2:
        ReadAndWriteBack<FsTexture>(data + 1, size - 1);
        break;
    default:
        ReadAndWriteBack<FcTriangle>(data + 1, size - 1);
        break;
    }
    return 0;
}
