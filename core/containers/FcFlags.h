#pragma once

#include "core/CoreTypes.h"

class FiInputArchive;
class FiOutputArchive;

// A set of 32 flags kept in one word; serialised as a block with its single
// value "bits".
struct FcFlags {
    u32 bits = 0;

    bool IsSet(u32 mask) const { return (bits & mask) != 0; }
    void Set(u32 mask) { bits |= mask; }
    void Clear(u32 mask) { bits &= ~mask; }

    bool operator==(const FcFlags&) const = default;
};

// Value form: block "FcFlags" with the Nat32 "bits".
FiOutputArchive& Write(FiOutputArchive& archive, const FcFlags& flags);
// Leaves the flags as they were when the block is absent.
FiInputArchive& Read(FiInputArchive& archive, FcFlags& flags);
