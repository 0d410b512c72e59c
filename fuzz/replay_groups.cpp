// Replay groups come from saved replays. Whatever the bytes, reading a group
// must stay within its six frames and its blade slots, and decoding every
// frame of a group that was read must stay within the slots too. The first
// byte picks the ring: even for eight blade slots, odd for the ghost's one.
#include "client/replay/qsReplayFrameRing.h"
#include "core/archive/FcMemoryInputArchive.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20)) {
        return 0;
    }
    const u32 slots = (data[0] & 1) ? 1 : 8;
    static qsReplayFrameRing rings[2] = {qsReplayFrameRing(8, 2), qsReplayFrameRing(1, 2)};
    const qsReplayFrameRing& ring = rings[slots == 1 ? 1 : 0];
    FcMemoryInputArchive in(data + 1, static_cast<u32>(size - 1));
    for (u32 i = 0; i < 16 && !in.Failed() && !in.AtEnd(); ++i) {
        qsReplayGroup group;
        ReadReplayGroup(in, group, slots);
        if (in.Failed()) {
            break;
        }
        if (group.frames_in_group > qsReplayGroup::kFrames || group.blade_count < 0 ||
            group.blade_count > static_cast<s32>(qsReplayGroup::kMaxSlots)) {
            std::abort();
        }
        for (u32 slot = 0; slot < qsReplayGroup::kFrames; ++slot) {
            qsServerKeyframe out;
            qsReplayBladeInfo infos[8];
            ring.DecodeFrame(group, out, slot, infos);
            for (const qsReplayBladeInfo& info : infos) {
                if (info.race_position < 1 || info.race_position > 8 || info.lap < -1 || info.lap > 30) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
