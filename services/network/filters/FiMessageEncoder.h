#pragma once

#include "core/CoreTypes.h"

// A filter that turns a block of bytes into its encoded form.
class FiMessageEncoder {
public:
    virtual ~FiMessageEncoder() = default;

    // The last output: its size and bytes (owned by the encoder, valid until
    // the next Encode).
    virtual u32 GetOutputSize() const = 0;
    virtual const u8* GetOutput() const = 0;
    // False when the block could not be encoded (no memory, too long); the
    // output is then empty.
    virtual bool Encode(const u8* input, u32 length) = 0;
    // Encoded size over plain size that the filter expects.
    virtual float GetExpectedRatio() const = 0;
};
