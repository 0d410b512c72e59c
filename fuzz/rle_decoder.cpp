// Byte-run blocks may come from outside. Whatever the bytes, the decoder
// writes only within the room it has, hands out no more than the pairs
// expand to, and a block it decoded encodes and decodes back to the same bytes.
// The first two bytes give the room of a caller's buffer for DecodeInto.
#include "services/network/filters/FcRleDecoder.h"
#include "services/network/filters/FcRleEncoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 16) {
        return 0;
    }
    const u32 room = u32(data[0]) | (u32(data[1]) << 8);
    const std::uint8_t* block = data + 2;
    const u32 length = u32(size - 2);

    // An exact-size buffer: writing past it is caught.
    std::vector<u8> caller(room);
    FcRleDecoder decoder;
    Check(decoder.DecodeInto(block, length, caller.data(), room));

    Check(decoder.Decode(block, length));
    Check(decoder.GetOutputSize() <= FcRleDecoder::ExpandedSize(block, length));
    std::vector<u8> decoded(decoder.GetOutput(), decoder.GetOutput() + decoder.GetOutputSize());
    // The prefix of the caller's buffer holds the same bytes.
    const u32 common = room < decoded.size() ? room : u32(decoded.size());
    Check(common == 0 || std::memcmp(caller.data(), decoded.data(), common) == 0);

    FcRleEncoder encoder;
    Check(encoder.Encode(decoded.data(), u32(decoded.size())));
    FcRleDecoder again;
    Check(again.Decode(encoder.GetOutput(), encoder.GetOutputSize()));
    Check(again.GetOutputSize() == decoded.size() &&
          (decoded.empty() || std::memcmp(again.GetOutput(), decoded.data(), decoded.size()) == 0));
    return 0;
}
