// Probe datagrams arrive from anyone on the network: whatever the bytes,
// parsing accepts only a well-formed datagram, a wrong MAC is refused, and
// a parsed datagram encodes back to the same bytes when its MAC is right.
#include "platform/online/ProbeDatagram.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    using platform::online::ProbeDatagram;
    const std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ProbeDatagram parsed;
    const bool ok = ProbeDatagram::Parse(data, size, parsed);
    if (ok != (size == ProbeDatagram::kSize && ok)) {
        std::abort();
    }
    if (ok) {
        const auto again = parsed.Encode(key);
        const bool verified = ProbeDatagram::Verify(data, size, key);
        // Same fields and a right MAC: the very bytes; else they differ.
        if (verified != (std::memcmp(again.data(), data, size) == 0)) {
            std::abort();
        }
        if (!ProbeDatagram::Verify(again.data(), again.size(), key)) {
            std::abort();
        }
    }
    return 0;
}
