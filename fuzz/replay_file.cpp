// A saved recording ("replay.dat") is outside input. Whatever the bytes, a
// load either refuses with a reason or gives a recording whose every frame
// plays within the ring, with players indexed below eight and one
// elimination time per player slot.
#include "client/replay/qcRaceReplay.h"
#include "server/race/qiPlayer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > (4u << 20)) {
        return 0;
    }
    FcString reason;
    qcRaceReplay* replay = qcRaceReplay::Load(data, static_cast<u32>(size), "replay.dat", reason);
    if (replay == nullptr) {
        if (reason.GetLength() == 0) {
            std::abort();
        }
        return 0;
    }
    if (replay->elimination_times.count != 8 || replay->data.GetStoredCount() > replay->data.GetCapacity() ||
        replay->data.GetWriteIndex() >= replay->data.GetCapacity()) {
        std::abort();
    }
    for (qiPlayer* player : replay->players) {
        if (player == nullptr || player->pid >= 8) {
            std::abort();
        }
    }
    qsServerKeyframe frame;
    replay->data.SetReadIndex(replay->data.GetLeadInIndex() % replay->data.GetCapacity());
    for (u32 i = 0; i < 64 && replay->data.ReadNext(frame, nullptr, true); ++i) {
    }
    replay->Destroy();
    return 0;
}
