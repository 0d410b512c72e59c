#pragma once

#include "services/network/filters/FiMessageEncoder.h"

// Byte runs: a u32 with the length of the plain block, then one pair of
// bytes per run (the value, then the run length minus 1); a run longer than
// 256 goes on in further pairs of the same value. n bytes encode into at
// most 2n + 4.
class FcRleEncoder : public FiMessageEncoder {
public:
    // The largest block whose encoded form a u32 can measure.
    static constexpr u32 kMaxInput = (0xFFFFFFFFu - 4) / 2;

    FcRleEncoder() = default;
    FcRleEncoder(const FcRleEncoder&) = delete;
    FcRleEncoder& operator=(const FcRleEncoder&) = delete;
    ~FcRleEncoder() override;

    u32 GetOutputSize() const override { return m_outputSize; }
    const u8* GetOutput() const override { return m_output; }
    // The buffer is kept while it holds 2n + 4 bytes, so blocks of similar
    // size allocate once. False for a block above kMaxInput or when memory
    // runs out (the output is then empty).
    bool Encode(const u8* input, u32 length) override;
    float GetExpectedRatio() const override { return 0.68f; }

    u32 GetCapacity() const { return m_capacity; }

private:
    u32 m_outputSize = 0;
    u8* m_output = nullptr;
    u32 m_capacity = 0;
};
