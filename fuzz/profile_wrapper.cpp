// A saved profile's object stream comes from the storage device: whatever
// its bytes, the reader builds a profile or fails, refusing counts beyond
// the tables before it sizes anything, and a profile it builds copies into
// a record with every index-like value inside its table.
#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcObjectLoadScope.h"
#include "screens/progress/qcProfileWrapper.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFu) {
        return 0;
    }
    FcObjectLoadScope everything;
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FsObjectLoadReport report;
    FiObject* root = ReadBinaryObject(&file, qcProfileWrapper::GetStaticClass(), report);
    const qcProfileWrapper* wrapper = CastObject<qcProfileWrapper>(root);
    if (wrapper == nullptr) {
        return 0;
    }
    if (wrapper->event_attempted.count > qcProfileWrapper::kEvents ||
        wrapper->cup_medals.count > qcProfileWrapper::kEvents || wrapper->records.count > qcProfileWrapper::kTracks) {
        std::abort();
    }
    auto record = std::make_unique<qsProgressDatabase>();
    wrapper->ApplyToDatabase(*record);
    if (record->current_player >= qsProgressDatabase::kCharacters) {
        std::abort();
    }
    for (u32 t = 0; t < qsProgressDatabase::kTracks; ++t) {
        for (u32 k = 0; k < qsProgressDatabase::kKinds; ++k) {
            for (u32 r = 0; r < qsProgressDatabase::kRows; ++r) {
                if (record->Record(t, k, r).character > qsProgressDatabase::kPlayer) {
                    std::abort();
                }
            }
        }
    }
    for (const auto& medals : record->cup_medals) {
        for (u32 m : medals) {
            if (m > 4) {
                std::abort();
            }
        }
    }
    return 0;
}
