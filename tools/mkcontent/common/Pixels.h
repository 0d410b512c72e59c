#pragma once

#include "core/CoreTypes.h"

// The generated pictures' texels: ARGB words, a byte a channel, from levels
// of 0 to 1 (clamped). Two roundings of a level to its byte are in use; each
// picture keeps the one it was drawn with, so that its bytes stay as they are.

// The level's byte, a half added to it (in float) and the rest cut off.
u32 ChannelByte(float level);
// The level's byte rounded to the nearest, halves away from zero.
u32 ChannelByteNearest(float level);

// A texel from alpha, red, green and blue levels, each by ChannelByte.
u32 Argb(float a, float r, float g, float b);
// The same by ChannelByteNearest.
u32 ArgbNearest(float a, float r, float g, float b);

// 0 at or below edge0, 1 at or above edge1, easing in and out between: the
// soft edges of the pictures' shapes.
float SmoothStep(float edge0, float edge1, float x);
