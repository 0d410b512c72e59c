#pragma once

#include "core/CoreTypes.h"

class FiTextureImage;

// The textured quads the GUI's pictures are drawn with, beside the media
// manager (which adds the ones that draw by GUI texture number). Each quad
// is four vertices (left-top, left-bottom, right-top, right-bottom) on the
// shared batch, submitted at once; a null texture draws untextured.

// Fade modes: caps on each corner's alpha, in vertex order.
//   0 plain; 1 transparent at the left, 0.7 at the right; 2 the mirror;
//   3 transparent at the top, 0.7 at the bottom; 4 the mirror.
// A mode beyond 4 is taken as 0.
constexpr u32 kFadeModes = 5;
// The alpha of corner (0-3) under the fade mode: min(alpha, cap) in [0, 1].
float FadedCornerAlpha(u32 mode, u32 corner, float alpha);

// One quad with floored edges (right and bottom from the floored corner),
// texture coordinates 0 to 1, sampling flags 7.
void DrawFadedQuad(u32 mode, FiTextureImage* texture, float x, float y, float width, float height, float alpha,
                   float r, float g, float b);
// The texture shifted by shift (0 to 1) across the rectangle, wrapping, as
// two quads (sampling flags 1); horizontally stretched over the width,
// vertically repeating at the texture's own height.
void DrawScrolledQuad(u32 mode, FiTextureImage* texture, float shift, float x, float y, float width, float height,
                      float alpha, bool vertical, float r, float g, float b);
// A horizontal quad cut at the clip edge and fading out towards it over the
// band to the fade line 50 pixels past the split: mode 1 clips on the left,
// 2 on the right; any other mode draws nothing. Two quads of three columns.
void DrawClippedQuad(u32 mode, FiTextureImage* texture, float edge, float split, float x, float y, float width,
                     float height, float alpha, float r, float g, float b);
