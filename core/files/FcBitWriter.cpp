/*
 * Stores bits one at a time: WriteBits(5, 3) at position 6 sets bit 6 and clears bit 7 of byte 0,
 * then sets bit 0 of byte 1.
 */
#include "core/files/FcBitWriter.h"

FcBitWriter::FcBitWriter(u8* data, u32 capacityBits)
    : m_data(data), m_capacityBits(data != nullptr ? capacityBits : 0)
{
}

void FcBitWriter::WriteBits(u32 value, u32 n)
{
    for (u32 i = 0; i < n && m_bitsWritten < m_capacityBits; ++i) {
        const bool set = i < 32 && ((value >> i) & 1u) != 0;
        const u8 mask = static_cast<u8>(1u << (m_bitsWritten & 7u));
        u8& byte = m_data[m_bitsWritten >> 3];
        byte = set ? static_cast<u8>(byte | mask) : static_cast<u8>(byte & ~mask);
        ++m_bitsWritten;
    }
}
