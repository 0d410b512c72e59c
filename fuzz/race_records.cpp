// The race records arrive in messages from other consoles. Whatever the
// bytes, each reader stays inside the data and either fails or gives a
// record that writes again to bytes which read back to the same record. The
// first byte picks the record; the rest is its wire form.
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "server/race/qsPlayerInfo.h"
#include "server/race/qsPlayerInput.h"
#include "server/race/qsVoicePacketList.h"
#include "server/race/sLapData.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Floats compared by their bits, so that a NaN that travels stays equal.
bool SameBits(float a, float b)
{
    // Bit comparison is also stricter than == for zeros: 0.0 and -0.0 count as different here.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Success means only that the archive did not fail; bytes left over after the record are not an
// error.
template <typename T>
bool ReadRecord(const u8* data, u32 size, T& record)
{
    FcMemoryInputArchive in(data, size);
    Read(in, record);
    return !in.Failed();
}

// If the first read fails, this returns with second untouched, yet the callers still run their
// checks. A failed read must therefore leave the compared fields of first as a fresh record has
// them.
template <typename T>
void ReadWriteRead(const u8* data, u32 size, T& first, T& second)
{
    if (!ReadRecord(data, size, first)) {
        return;
    }
    FcMemoryOutputArchive out;
    Write(out, first);
    Check(!out.Failed());
    Check(ReadRecord(out.Data(), out.Size(), second));
}

void PlayerInfo(const u8* data, u32 size)
{
    qsPlayerInfo first;
    qsPlayerInfo second;
    ReadWriteRead(data, size, first, second);
    Check(first.character <= 0xFFFF);
    Check(first.communicator1 <= 1 && first.communicator2 <= 1 && first.human <= 1 && first.auto_gears <= 1);
    Check(first == second);
}

void Inputs(const u8* data, u32 size)
{
    FcArray<qsPlayerInput> first;
    FcArray<qsPlayerInput> second;
    // Leaves on a failed read, unlike the other records, because the size check below cannot hold
    // for a body under four bytes, even with no inputs.
    if (!ReadRecord(data, size, first)) {
        return;
    }
    // Ties the count to the bytes supplied: a 42-byte body allows two inputs (2 * 19 + 4 = 42),
    // while three would need 61. The product is taken in 64 bits so that a huge count cannot wrap
    // and pass.
    Check(static_cast<u64>(first.count) * 19u + 4u <= size);
    FcMemoryOutputArchive out;
    Write(out, first);
    Check(ReadRecord(out.Data(), out.Size(), second));
    Check(second.count == first.count);
    for (u32 i = 0; i < first.count; ++i) {
        const qcYoke& y = second[i].yoke;
        Check(second[i].player == first[i].player);
        // A NaN fails both comparisons, so these range checks reject it too.
        Check(y.throttle.value >= 0.0f && y.throttle.value <= 1.0f);
        Check(y.brake.value >= 0.0f && y.brake.value <= 1.0f);
        Check(y.steer.value >= -1.0f && y.steer.value <= 1.0f);
        Check(y.pitch.value >= -1.0f && y.pitch.value <= 1.0f);
    }
}

void LapData(const u8* data, u32 size)
{
    sLapData first;
    sLapData second;
    ReadWriteRead(data, size, first, second);
    Check(first.lap_count == second.lap_count && first.overall_position == second.overall_position);
    Check(SameBits(first.total_race_time, second.total_race_time) &&
          SameBits(first.target_time, second.target_time));
}

void Voice(const u8* data, u32 size)
{
    qsVoicePacketList first;
    qsVoicePacketList second;
    ReadWriteRead(data, size, first, second);
    Check(first.packets.count <= qsVoicePacketList::kMaxPackets);
    // Two packets need at least 23 bytes. The zero case is let through separately because an empty
    // body fails the read and could not meet even the 1-byte minimum.
    Check(first.packets.count * 11u + 1u <= size || first.packets.count == 0);
    Check(second.packets.count == first.packets.count);
    for (u32 i = 0; i < first.packets.count; ++i) {
        Check(second.packets[i] == first.packets[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // An empty input has no selector byte, and size - 1 would wrap.
    if (size == 0 || size > 0x100000) {
        return 0;
    }
    const u8* body = data + 1;
    const u32 bodySize = static_cast<u32>(size - 1);
    // The remainder gives every byte value a record: 6 picks lap data, 7 voice.
    switch (data[0] % 4) {
    case 0:
        PlayerInfo(body, bodySize);
        break;
    case 1:
        Inputs(body, bodySize);
        break;
    case 2:
        LapData(body, bodySize);
        break;
    default:
        Voice(body, bodySize);
        break;
    }
    return 0;
}
