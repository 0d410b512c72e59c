/*
 * Expands pairs of a value and a run length minus 1 into plain bytes. Decode replaces its own
 * buffer, sized by the header and the pairs together, and leaves the filling to DecodeInto, which
 * also serves buffers of the caller.
 */
#include "services/network/filters/FcRleDecoder.h"

#include "core/memory/FcHeap.h"
#include "services/network/NetworkBytes.h"

#include <cstring>

namespace {

constexpr u32 kHeaderBytes = 4;

} // namespace

FcRleDecoder::~FcRleDecoder()
{
    FcHeap::Instance().Free(m_output);
}

u64 FcRleDecoder::ExpandedSize(const u8* input, u32 length)
{
    u64 total = 0;
    // The test for length >= 2 must come before length - 2, which would wrap for 0 or 1.
    for (u32 at = kHeaderBytes; input != nullptr && length >= 2 && at <= length - 2; at += 2) {
        total += u64(input[at + 1]) + 1;
    }
    return total;
}

bool FcRleDecoder::DecodeInto(const u8* input, u32 length, u8* output, u32 capacity)
{
    if (output == nullptr) {
        return true;
    }
    u32 written = 0;
    for (u32 at = kHeaderBytes; input != nullptr && length >= 2 && at <= length - 2 && written < capacity;
         at += 2) {
        const u32 run = u32(input[at + 1]) + 1;
        // Cuts the last run to the room left: capacity 10 with 8 written takes 2 bytes of a run of
        // 5.
        const u32 n = run < capacity - written ? run : capacity - written;
        std::memset(output + written, input[at], n);
        written += n;
    }
    if (written < capacity) {
        std::memset(output + written, 0, capacity - written);
    }
    return true;
}

bool FcRleDecoder::Decode(const u8* input, u32 length)
{
    // The old output is freed before the input is read, so the input must not lie in it.
    FcHeap::Instance().Free(m_output);
    m_output = nullptr;
    m_outputSize = 0;
    if (input == nullptr || length < kHeaderBytes) {
        return true;
    }
    const u32 stated = LoadLittleEndian<u32>(input);
    const u64 reach = ExpandedSize(input, length);
    // A header of 1000 over the single pair (7, 2) gives a size of 3.
    const u32 size = stated < reach ? stated : u32(reach);
    if (size == 0) {
        return true;
    }
    m_output = static_cast<u8*>(FcHeap::Instance().Allocate(size));
    if (m_output == nullptr) {
        return false;
    }
    m_outputSize = size;
    return DecodeInto(input, length, m_output, size);
}
