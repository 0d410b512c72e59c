#pragma once

#include "core/CoreTypes.h"

// Packs values bit by bit into a caller's bytes (the compact state samples).
// Bit k of the stream is bit k mod 8 of byte k / 8, counted from the least
// significant bit. Each bit written sets or clears exactly its own stream bit.
class FcBitWriter {
public:
    // data must hold at least (capacityBits + 7) / 8 bytes; it is not owned.
    FcBitWriter(u8* data, u32 capacityBits);

    // Appends the n low bits of value, lowest first; bits of a count beyond
    // 32 are zeros. Bits that would go at or beyond the capacity are dropped
    // and not counted.
    void WriteBits(u32 value, u32 n);

    u32 GetBitCount() const { return m_bitsWritten; }
    u32 GetCapacity() const { return m_capacityBits; }

private:
    u8* m_data;
    u32 m_capacityBits;
    u32 m_bitsWritten = 0;
};
