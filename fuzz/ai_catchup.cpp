// Catch-up files come from the content volumes like any content file. The
// reader either refuses one with a reason, leaving nothing behind, or hands
// over a record whose pack chain ends and whose packs are each owned once;
// distributing blades over it, updating their factors, copying it and
// destroying it then stay within bounds.
#include "core/files/FcMemoryInputFile.h"
#include "sim/ai/qcAICatchup.h"
#include "sim/ai/qcAIPack.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FcString reason;
    qcAICatchup* catchup = ReadAICatchup(&file, "ai/fuzz_catchup.pai", reason);
    if (catchup == nullptr) {
        if (reason.IsEmpty()) {
            std::abort();  // a refusal says why
        }
        return 0;
    }
    qcCommonTrack* common = qcCommonTrack::Create();
    common->ai_track_length = 100.0f;
    qcCommonTrack::SetCurrent(common);
    qcServerTrack* track = qcServerTrack::Create();
    // A human between AI blades, one AI blade a lap down.
    const float distances[] = {50.0f, 40.0f, 30.0f, 20.0f, 90.0f, 10.0f, 5.0f};
    for (u32 i = 0; i < 7; ++i) {
        qcBladeSim* blade = qcBladeSim::Create();
        blade->PostLoad();
        track->AddSim(blade);
        blade->laps = i == 4 ? 0 : 1;
        blade->cursor.lap_distance = distances[i];
        blade->ai_flags = i == 2 ? 0 : qcBladeSim::kAIDrives;
    }
    u32 start = 0;
    track->UpdateRaceOrder(start);
    catchup->leader = track->blades[2];
    catchup->AssignBladesToPacks(*track, (size & 1) != 0);
    for (int i = 0; i < 3; ++i) {
        catchup->Update(*track);
    }
    qcAICatchup* copy = CastObject<qcAICatchup>(catchup->Clone());
    if (copy != nullptr) {
        copy->Destroy();
    }
    catchup->Destroy();
    track->Destroy();
    qcCommonTrack::SetCurrent(nullptr);
    common->Destroy();
    return 0;
}
