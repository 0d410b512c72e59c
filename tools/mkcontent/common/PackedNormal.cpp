/*
 * Scales each component to a signed whole number and joins the three in one word.
 */
#include "tools/mkcontent/common/PackedNormal.h"

#include <cmath>

namespace {

u32 PackSigned(float v, u32 bits)
{
    const float largest = static_cast<float>((1u << (bits - 1)) - 1);
    const float c = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    const s32 n = static_cast<s32>(std::lround(c * largest));
    // The mask drops the sign extension: -1 in 11 bits is -1023, kept as 0x401.
    return static_cast<u32>(n) & ((1u << bits) - 1);
}

} // namespace

u32 PackNormal(const FcVector& n)
{
    return PackSigned(n.x, 11) | PackSigned(n.y, 11) << 11 | PackSigned(n.z, 10) << 22;
}
