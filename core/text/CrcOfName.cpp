/*
 * Computes name checksums a byte at a time from a 256-entry table built at compile time, through
 * one shared step function.
 */
#include "core/text/CrcOfName.h"

#include <array>

namespace {

constexpr std::array<u32, 256> MakeCrcTable()
{
    std::array<u32, 256> table{};
    for (u32 i = 0; i < 256; ++i) {
        u32 value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<u32, 256> kCrcTable = MakeCrcTable();

} // namespace

u32 CrcOfNameStep(u32 crc, u8 byte)
{
    // The low byte picks the entry that stands for eight single-bit steps.
    return kCrcTable[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
}

u32 CrcOfNameN(const char* name, u32 n)
{
    if (!name)
        return 0;
    u32 crc = 0xFFFFFFFFu;
    for (u32 i = 0; i < n && name[i] != '\0'; ++i)
        crc = CrcOfNameStep(crc, static_cast<u8>(name[i]));
    return crc ^ 0xFFFFFFFFu;
}

u32 CrcOfName(const char* name)
{
    // The huge bound leaves the terminator to end the loop.
    return CrcOfNameN(name, 0xFFFFFFFFu);
}
