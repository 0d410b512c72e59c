/*
 * Takes bits lowest first, one at a time, so a value may straddle bytes.
 */
#include "core/files/FcBitReader.h"

FcBitReader::FcBitReader(const u8* data, u32 sizeBytes)
    : m_data(data), m_sizeBits(data != nullptr ? static_cast<u64>(sizeBytes) * 8 : 0)
{
}

u32 FcBitReader::ReadBits(u32 n)
{
    const u32 kept = n < 32 ? n : 32;
    u32 result = 0;
    for (u32 i = 0; i < kept; ++i) {
        // The bound is tested before the byte is loaded.
        if (m_position < m_sizeBits && ((m_data[m_position >> 3] >> (m_position & 7u)) & 1u) != 0) {
            result |= 1u << i;
        }
        Advance(1);
    }
    // ReadBits(40) returns 32 bits and skips 8 here.
    Advance(n - kept);
    return result;
}

void FcBitReader::Advance(u32 bits)
{
    // Summed in 64 bits, so the end cannot wrap before it is compared.
    const u64 end = static_cast<u64>(m_position) + bits;
    if (end > m_sizeBits) {
        m_failed = true;
    }
    // The position stops at the largest count rather than wrap to 0.
    m_position = end > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(end);
}
