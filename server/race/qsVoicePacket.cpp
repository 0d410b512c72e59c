/*
 * Writes and reads voice packets, singly or as a list led by a one-byte count. The list reader
 * checks the count against the bytes left before it grows the storage, and the list holds packets
 * only once all have been read.
 */
#include "server/race/qsVoicePacket.h"

#include "core/archive/FiArchive.h"

namespace {

// One player byte and ten data bytes: 11 per packet.
constexpr u32 kPacketBytes = 1 + qsVoicePacket::kDataBytes;
constexpr u32 kMaxCount = 255;

} // namespace

FiOutputArchive& Write(FiOutputArchive& archive, const qsVoicePacket& packet)
{
    archive.Nat8(packet.player);
    archive.Nat8Array(packet.data, qsVoicePacket::kDataBytes);
    return archive;
}

FiInputArchive& Read(FiInputArchive& archive, qsVoicePacket& packet)
{
    archive.FieldName("player");
    archive.Nat8(&packet.player);
    archive.FieldName("data");
    archive.Nat8Array(packet.data, qsVoicePacket::kDataBytes);
    return archive;
}

FiOutputArchive& WriteVoicePacketList(FiOutputArchive& archive, const qsVoicePacketList& packets)
{
    // Clamped before the cast, since 256 packets would otherwise be written as a count of 0.
    const u32 count = packets.count < kMaxCount ? packets.count : kMaxCount;
    archive.Nat8(static_cast<u8>(count));
    for (u32 i = 0; i < count; ++i) {
        Write(archive, packets.items[i]);
    }
    return archive;
}

FiInputArchive& ReadVoicePacketList(FiInputArchive& archive, qsVoicePacketList& packets)
{
    // Emptied first, so each early return below leaves no old packets visible.
    packets.count = 0;
    u8 count = 0;
    archive.FieldName("count");
    archive.Nat8(&count);
    if (archive.Failed()) {
        return archive;
    }
    const u32 remaining = archive.Remaining();
    // A count of 20 needs 220 bytes, so it fails when 200 remain. An archive that can't tell its
    // remaining size skips this test.
    if (remaining != FiInputArchive::kRemainingUnknown && u32(count) * kPacketBytes > remaining) {
        archive.Fail("voice packet count beyond the data");
        return archive;
    }
    if (count > packets.capacity && !packets.SetCapacity(count)) {
        archive.Fail("out of memory for the voice packets");
        return archive;
    }
    for (u32 i = 0; i < count && !archive.Failed(); ++i) {
        Read(archive, packets.items[i]);
    }
    // The entries were filled behind a count of 0; it is raised only when the last one was read
    // whole.
    if (!archive.Failed()) {
        packets.count = count;
    }
    return archive;
}
