// The championship definition file comes from the content volumes: whatever
// its bytes, reading it ends, and what it leaves in the table keeps to the
// table's limits (events, races, tracks, offsets, medals, opponents).
#include "core/files/FcMemoryInputFile.h"
#include "screens/progress/qcProgress.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFu) {
        return 0;
    }
    qcProgress::ClearDefinitions();
    FcMemoryInputFile file(data, static_cast<u32>(size));
    qcProgress::ReadChampionshipDefinitions(file, "fuzz.xml");
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    if (table.event_count > qsChampionshipTable::kEvents) {
        std::abort();
    }
    for (u32 e = 0; e < table.event_count; ++e) {
        const qsChampionshipEvent& event = table.events[e];
        if (event.race_count > qsChampionshipEvent::kMaxRaces || event.challenge_opponent > 12 ||
            event.unlock.medal > kMedalPerfect) {
            std::abort();
        }
        for (u32 r = 0; r < event.race_count; ++r) {
            if (event.races[r].track_id >= qcProgress::kTrackCount) {
                std::abort();
            }
        }
        for (float offset : event.ai_skill_offsets) {
            if (!(offset >= -1.0f && offset <= 1.0f)) {
                std::abort();
            }
        }
    }
    // The questions the screens ask stay answerable.
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
    for (u32 t = 0; t < qcProgress::kTrackCount; ++t) {
        qcProgress::IsTrackAvailable(record, t);
    }
    qcProgress::IsChampionshipComplete(record);
    qcProgress::ClearDefinitions();
    return 0;
}
