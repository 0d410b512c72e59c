/*
 * Packs a block into a length and run pairs in one pass. The buffer is replaced only when the
 * worst case, a pair for each byte, does not fit, so the loop can write without checking the room.
 */
#include "services/network/filters/FcRleEncoder.h"

#include "core/memory/FcHeap.h"
#include "services/network/NetworkBytes.h"

FcRleEncoder::~FcRleEncoder()
{
    FcHeap::Instance().Free(m_output);
}

bool FcRleEncoder::Encode(const u8* input, u32 length)
{
    m_outputSize = 0;
    // Tested before the sizes are computed, since 2 * length + 4 would wrap above kMaxInput.
    if (length > kMaxInput || (length != 0 && input == nullptr)) {
        return false;
    }
    const u32 needed = 2 * length + 4;
    if (m_capacity < needed) {
        FcHeap::Instance().Free(m_output);
        m_output = static_cast<u8*>(FcHeap::Instance().Allocate(needed));
        // A capacity of 0 after a failure makes the next Encode allocate again.
        m_capacity = m_output != nullptr ? needed : 0;
        if (m_output == nullptr) {
            return false;
        }
    }
    StoreLittleEndian(m_output, length);
    u32 size = 4;
    if (length != 0) {
        u8 value = input[0];
        u8 extra = 0;
        for (u32 i = 1; i < length; ++i) {
            // 300 equal bytes become the extras 255 and 43, that is runs of 256 and 44.
            if (input[i] == value && extra < 255) {
                ++extra;
                continue;
            }
            m_output[size++] = value;
            m_output[size++] = extra;
            value = input[i];
            extra = 0;
        }
        // The loop stores a run only when the next one begins, so the last is still open here.
        m_output[size++] = value;
        m_output[size++] = extra;
    }
    m_outputSize = size;
    return true;
}
