/*
 * Stores one replay group in an archive field by field and loads it back in the same order. The
 * reader tells the two record forms apart by the byte after the blade count. It works on a copy,
 * so the caller's group changes only once the whole record has been read.
 */
#include "client/replay/qsReplayGroup.h"

#include "core/archive/FiArchive.h"

void WriteReplayGroup(FiOutputArchive& archive, const qsReplayGroup& group, u32 slotCount)
{
    archive.FieldName("blade_count");
    archive.Nat32(static_cast<u32>(group.blade_count));
    archive.FieldName("marker");
    archive.Nat8(qsReplayGroup::kMarker);
    archive.FieldName("frames_in_group");
    archive.Nat8(group.frames_in_group);
    // A part-filled group still gets all its deltas and times written, so the number of fields
    // depends on slotCount and not on frames_in_group.
    for (u32 s = 0; s < slotCount && s < qsReplayGroup::kMaxSlots; ++s) {
        archive.FieldName("key");
        WriteKeySample(archive, group.slots[s].key);
        for (const qsBladeDeltaSample& delta : group.slots[s].deltas) {
            archive.FieldName("delta");
            WriteDeltaSample(archive, delta);
        }
    }
    archive.FieldName("frame_times");
    archive.Float32Array(group.frame_times, qsReplayGroup::kFrames);
}

void ReadReplayGroup(FiInputArchive& archive, qsReplayGroup& group, u32 slotCount)
{
    if (slotCount > qsReplayGroup::kMaxSlots) {
        slotCount = qsReplayGroup::kMaxSlots;
    }
    u32 bladeCount = 0;
    archive.FieldName("blade_count");
    archive.Nat32(&bladeCount);
    u8 form = 0;
    archive.FieldName("marker");
    archive.Nat8(&form);
    u8 frames = form;
    u32 stored = qsReplayGroup::kFrames;
    if (form == qsReplayGroup::kMarker) {
        archive.FieldName("frames_in_group");
        archive.Nat8(&frames);
    } else {
        // Here the byte is itself the frame count: 4 means three deltas for each slot and four
        // times. The check on frames below therefore bounds stored too.
        stored = form;
    }
    if (archive.Failed()) {
        return;
    }
    // A frame keyframe holds at most eight blades, and a group never more than
    // six frames; a larger figure would index past the slots.
    if (bladeCount > qsReplayGroup::kMaxSlots) {
        archive.Fail("replay group blade count beyond eight");
        return;
    }
    if (frames > qsReplayGroup::kFrames) {
        archive.Fail("replay group frame count beyond six");
        return;
    }
    qsReplayGroup read = group;
    read.blade_count = static_cast<s32>(bladeCount);
    read.frames_in_group = frames;
    for (u32 s = 0; s < slotCount && !archive.Failed(); ++s) {
        archive.FieldName("key");
        ReadKeySample(archive, read.slots[s].key);
        // Written as d + 1 < stored because stored can be 0, where stored - 1 would wrap to a huge
        // unsigned value.
        for (u32 d = 0; d + 1 < stored; ++d) {
            archive.FieldName("delta");
            ReadDeltaSample(archive, read.slots[s].deltas[d]);
        }
    }
    archive.FieldName("frame_times");
    archive.Float32Array(read.frame_times, stored);
    if (!archive.Failed()) {
        group = read;
    }
}
