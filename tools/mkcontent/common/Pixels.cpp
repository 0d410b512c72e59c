/*
 * Clamps levels before scaling them to bytes, so an overbright one cannot spill into the next
 * channel.
 */
#include "tools/mkcontent/common/Pixels.h"

#include <cmath>

namespace {

float Clamped(float level)
{
    return level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
}

} // namespace

u32 ChannelByte(float level)
{
    // The sum itself can round up: a product just under 0.5 may give 1 here, 0 by lround.
    return static_cast<u32>(Clamped(level) * 255.0f + 0.5f);
}

u32 ChannelByteNearest(float level)
{
    return static_cast<u32>(std::lround(Clamped(level) * 255.0f));
}

u32 Argb(float a, float r, float g, float b)
{
    return ChannelByte(a) << 24 | ChannelByte(r) << 16 | ChannelByte(g) << 8 | ChannelByte(b);
}

u32 ArgbNearest(float a, float r, float g, float b)
{
    return ChannelByteNearest(a) << 24 | ChannelByteNearest(r) << 16 | ChannelByteNearest(g) << 8 |
           ChannelByteNearest(b);
}

float SmoothStep(float edge0, float edge1, float x)
{
    // The edges must differ, or this divides by zero; t = 0.25 gives 0.0625 * 2.5 = 0.15625.
    const float t = Clamped((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}
