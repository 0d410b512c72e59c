#pragma once

#include "services/network/filters/FiMessageDecoder.h"

// Reads what FcRleEncoder writes. Encoded blocks come from outside, so the
// decoder never writes past the room it is given and never hands out a byte
// it has not written: the length in a block's header counts only as far as
// the block's pairs reach.
class FcRleDecoder : public FiMessageDecoder {
public:
    FcRleDecoder() = default;
    FcRleDecoder(const FcRleDecoder&) = delete;
    FcRleDecoder& operator=(const FcRleDecoder&) = delete;
    ~FcRleDecoder() override;

    u32 GetOutputSize() const override { return m_outputSize; }
    const u8* GetOutput() const override { return m_output; }
    // Expands the pairs after the 4-byte header into output, stopping at
    // capacity; the rest of the capacity is set to 0. A block of 4 bytes or
    // fewer expands to nothing; a lone byte after the last pair is passed
    // over. Always true.
    bool DecodeInto(const u8* input, u32 length, u8* output, u32 capacity) override;
    // A new output of the header's length, but no longer than the pairs
    // expand to. False (and an empty output) only when memory runs out; a
    // block shorter than its header gives an empty output.
    bool Decode(const u8* input, u32 length) override;

    // How many bytes the pairs of a block expand to.
    static u64 ExpandedSize(const u8* input, u32 length);

private:
    u32 m_outputSize = 0;
    u8* m_output = nullptr;
};
