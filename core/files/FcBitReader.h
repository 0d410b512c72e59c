#pragma once

#include "core/CoreTypes.h"

// Reads values back bit by bit in the bit writer's layout: the first bit read
// becomes bit 0 of the result. The reader is bounded by the size of its data,
// so a foreign sample cannot make it read past its buffer: bits beyond the end
// read as zeros and mark the reader failed, while the position still moves on
// as it would over real data.
class FcBitReader {
public:
    // data holds sizeBytes bytes; it is not owned.
    FcBitReader(const u8* data, u32 sizeBytes);

    // n bits from the position; 0 for n = 0. Bits of a count beyond 32 are
    // passed over.
    u32 ReadBits(u32 n);

    u32 GetPosition() const { return m_position; }
    // True once a read went beyond the data.
    bool HasFailed() const { return m_failed; }

private:
    // Moves the position on; passing the end marks the reader failed.
    void Advance(u32 bits);

    const u8* m_data;
    u32 m_position = 0;
    u64 m_sizeBits;
    bool m_failed = false;
};
