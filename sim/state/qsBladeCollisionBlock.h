#pragma once

#include "sim/state/qsBladeCollisionStateContainer.h"

// A blade's collision container in the 10 bytes of a key sample:
//   byte 0: bits 0-1 the count, bits 2-4 the type code, bits 5-7 unused;
//   bytes 1-3: delta x, y, z x 0.1; 4-6: normal x 127; 7-9: velocity x 0.1
//   (signed bytes; they mean nothing with count 0).
// The type code is the type below 8, 6 for a blade-blade collision (255) and
// 7 for any other type.
struct qsBladeCollisionBlock {
    static constexpr u32 kSize = 10;

    u8 bytes[kSize] = {};

    // The count bits of byte 0 (0 to 3; the encoder writes only 0 or 1).
    u32 CountBits() const { return bytes[0] & 0x3u; }

    bool operator==(const qsBladeCollisionBlock&) const = default;
};

// Writes the count and, with a collision, its bytes and type code; the other
// bits and bytes of the block keep their values. Values beyond a byte are held
// at its end and NaN packs as 0.
void PackCollisions(qsBladeCollisionBlock& out, const qsBladeCollisionStateContainer& container);
// The container the block stands for. A count of 2 or 3 (never written by
// PackCollisions) is taken as one collision, the most the container holds;
// code 6 comes back as type 255.
void UnpackCollisions(const qsBladeCollisionBlock& block, qsBladeCollisionStateContainer& out);

// Byte 0 as Nat8; then, when the count bits are not 0, nine Int8 in the order
// delta x y z, velocity x y z, normal x y z. No block and no field names.
FiOutputArchive& WriteCollisionBlock(FiOutputArchive& archive, const qsBladeCollisionBlock& block);
// Fills the bytes the writer wrote, in their places; bytes 1-9 keep their
// values when the count bits are 0. Count bits of 2 or 3 fail the archive
// with a reason (the bytes after them cannot be read as this block's).
FiInputArchive& ReadCollisionBlock(FiInputArchive& archive, qsBladeCollisionBlock& block);
