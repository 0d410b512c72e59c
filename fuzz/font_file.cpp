// Fonts come from the content volumes like any content file: an object file
// whose font holds its glyph tables and, inside it, its texture. Whatever the
// bytes (the first picks the binary or the text form), a load either fails
// leaving nothing behind or gives a font that draws, measures, converts and
// copies text of every kind within its tables, and goes with everything it
// made. A file may give its texture twice: two of one name are one texture,
// and a first one that the second leaves in no field goes with the load (or,
// named, stays cached).
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "services/resource/FcResourceClass.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Fonts and textures the file names stay cached by their names once let go
// of, as named resources do: those are purged before counting.
u32 CountLive()
{
    FcResourceClass::PurgeUnreferenced(FcFont::GetStaticClass());
    FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
    return FcFont::GetStaticClass()->GetLiveInstances() + fcTextureXbox::GetStaticClass()->GetLiveInstances();
}

void Exercise(FcFont& font)
{
    const char* const texts[] = {
        "", "abc", "a\nb\n\nc", "{a}{B}{start}}}{xy}{{{foo}{", "\xE9\xC9\xFF\x01\x7F", "{dpad-down}{l-stick}{",
    };
    for (float scale : {1.0f, 1.5f}) {
        font.scale = scale;
        font.slant = scale == 1.0f ? 0.0f : 2.0f;
        for (const char* text : texts) {
            for (u32 flags : {0u, 2u, 24u, 4u}) {
                font.DrawText(10.5f, 20.5f, text, flags);
            }
            font.MeasureTextNarrow(text);
        }
        const u16 wide[] = {'x', 0x100, 0x111, 0xFFFF, '{', 'r', '-', 'c', 'l', 'i', 'c', 'k', 10, 0};
        font.DrawTextW(0.0f, 0.0f, wide, 16);
        float width = 0.0f;
        float height = 0.0f;
        font.MeasureText(wide, width, height);
        font.ToNarrow(wide);
    }
    FiObject* copy = font.Clone();
    if (copy != nullptr) {
        CastObject<FcFont>(copy)->Flush();
        copy->Destroy();
    }
    font.Flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 22)) {
        return 0;
    }
    const u32 before = CountLive();
    FcMemoryInputFile file(data + 1, static_cast<u32>(size - 1));
    FiObject* root = nullptr;
    if (data[0] % 2 == 0) {
        FsObjectLoadReport report;
        root = ReadBinaryObject(&file, FcFont::GetStaticClass(), report);
    } else {
        FsXmlLoadReport report;
        root = ReadXmlObject(FcFont::GetStaticClass(), &file, report, "fuzz.xml");
    }
    FcFont* font = CastObject<FcFont>(root);
    if (root != nullptr && font == nullptr) {
        std::abort(); // the reader hands over only what was asked for
    }
    if (font != nullptr) {
        Exercise(*font);
        font->Destroy();
    }
    if (CountLive() != before) {
        std::abort(); // nothing the load made outlives the font
    }
    return 0;
}
