/*
 * Writes and reads a voice packet list with a one-byte count in front. Reading replaces the old
 * contents, and a failure at any step ends with an empty list.
 */
#include "server/race/qsVoicePacketList.h"

#include "core/archive/FiArchive.h"

FiOutputArchive& Write(FiOutputArchive& archive, const qsVoicePacketList& list)
{
    // The limit is what one byte can carry; a list of 300 sends its first 255 packets.
    const u32 count = list.packets.count < qsVoicePacketList::kMaxPackets ? list.packets.count
                                                                         : qsVoicePacketList::kMaxPackets;
    archive.Nat8(static_cast<u8>(count));
    for (u32 i = 0; i < count; ++i) {
        archive.Nat8(list.packets[i].player);
        archive.Nat8Array(list.packets[i].data, qsVoicePacket::kDataBytes);
    }
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qsVoicePacketList& list)
{
    u8 count = 0;
    archive.FieldName("count");
    archive.Nat8(&count);
    list.packets.count = 0;
    // The count is checked before storage is grown for it.
    if (!CheckReadCount(archive, count)) {
        return archive;
    }
    if (count > list.packets.capacity && !list.packets.SetCapacity(count)) {
        archive.Fail("out of memory for the voice packets");
        return archive;
    }
    for (u32 i = 0; i < count && !archive.Failed(); ++i) {
        qsVoicePacket packet;
        archive.FieldName("player");
        archive.Nat8(&packet.player);
        archive.FieldName("data");
        archive.Nat8Array(packet.data, qsVoicePacket::kDataBytes);
        list.packets.Add(packet);
    }
    // A packet is added even if its own read failed: a break in the third of five leaves three
    // entries, so the partial list is dropped here.
    if (archive.Failed()) {
        list.packets.count = 0;
    }
    return archive;
}
