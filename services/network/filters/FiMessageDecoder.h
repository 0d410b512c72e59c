#pragma once

#include "core/CoreTypes.h"

// A filter that turns an encoded block back into its bytes.
class FiMessageDecoder {
public:
    virtual ~FiMessageDecoder() = default;

    // The output of the last Decode: its size and bytes (owned by the
    // decoder, valid until the next Decode).
    virtual u32 GetOutputSize() const = 0;
    virtual const u8* GetOutput() const = 0;
    // Decodes into the caller's buffer of capacity bytes.
    virtual bool DecodeInto(const u8* input, u32 length, u8* output, u32 capacity) = 0;
    // Decodes into a buffer of the decoder's own.
    virtual bool Decode(const u8* input, u32 length) = 0;
};
