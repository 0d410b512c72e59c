// The gallery definition file comes from the content volumes: whatever its
// bytes, reading it ends, the table keeps to its limits and every item's
// file names are normalised (lower case, '/').
#include "core/files/FcMemoryInputFile.h"
#include "screens/progress/qcProgress.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool IsNormalised(const FcString& path)
{
    for (const char* c = path.GetChars(); *c != 0; ++c) {
        if (*c == '\\' || (*c >= 'A' && *c <= 'Z')) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFu) {
        return 0;
    }
    qcProgress::ClearDefinitions();
    FcMemoryInputFile file(data, static_cast<u32>(size));
    qcProgress::ReadGalleryDefinitions(file, "fuzz.xml");
    const qsGalleryTable& gallery = qcProgress::GetGalleryTable();
    if (gallery.item_count > qsGalleryTable::kItems || gallery.category_count > qsGalleryTable::kCategories) {
        std::abort();
    }
    const qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    for (u32 i = 0; i < gallery.item_count; ++i) {
        if (!IsNormalised(gallery.items[i].filename) || !IsNormalised(gallery.items[i].thumb) ||
            gallery.items[i].unlock.medal > kMedalPerfect) {
            std::abort();
        }
        qcProgress::IsGalleryItemUnlocked(i, record);
    }
    qcProgress::ClearDefinitions();
    return 0;
}
