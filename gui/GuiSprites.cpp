/*
 * Builds textured quads from four corner records, each with its own position, texture coordinates
 * and alpha, and sends every quad through the begin, add and submit steps of the GUI's shared
 * batch. The public functions differ in how they work out the corners: one plain quad, two pieces
 * for a wrapped scroll, or two pieces cut and faded at a clip edge. FadedCornerAlpha supplies the
 * fade for the first two kinds; the clipped quad computes its own.
 */
#include "gui/GuiSprites.h"

#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "gui/GuiDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

// One row for each mode, with columns in vertex order: left-top, left-bottom, right-top,
// right-bottom. Reordering the corners of a quad would turn the fades round.
constexpr float kFadeCaps[kFadeModes][4] = {
    {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.0f, 0.0f},
    {0.0f, 0.7f, 0.0f, 0.7f}, {0.7f, 0.0f, 0.7f, 0.0f},
};

struct sCorner {
    float x;
    float y;
    float u;
    float v;
    float alpha;
};

// The four corners in vertex order, already set up shape.
void AddCorners(const sCorner (&corners)[4], float r, float g, float b)
{
    // Colour and texture coordinates are set before each AddVertex, as the vertex takes the values
    // current at that moment.
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    for (const sCorner& c : corners) {
        batch.SetColour(r, g, b, c.alpha);
        batch.SetTexCoord(c.u, c.v);
        batch.AddVertex(c.x, c.y, kGuiDepth);
    }
}

void DrawQuadCorners(FiTextureImage* texture, u32 flags, const sCorner (&corners)[4], float r, float g, float b)
{
    BeginGuiShape(texture, flags, FsPrimitiveList::kTriangleStrip);
    AddCorners(corners, r, g, b);
    SubmitGuiShape();
}

} // namespace

float FadedCornerAlpha(u32 mode, u32 corner, float alpha)
{
    // The cap is an upper bound, not a factor: in mode 1 the right corners turn 0.9 into 0.7 but
    // leave 0.5 alone. Masking keeps the corner within 0 to 3.
    const float cap = kFadeCaps[mode < kFadeModes ? mode : 0][corner & 3];
    return ClampUnit(std::min(alpha, cap));
}

void DrawFadedQuad(u32 mode, FiTextureImage* texture, float x, float y, float width, float height, float alpha,
                   float r, float g, float b)
{
    const float left = std::floor(x);
    const float top = std::floor(y);
    const float right = std::floor(left + width);
    const float bottom = std::floor(top + height);
    const sCorner corners[4] = {
        {left, top, 0.0f, 0.0f, FadedCornerAlpha(mode, 0, alpha)},
        {left, bottom, 0.0f, 1.0f, FadedCornerAlpha(mode, 1, alpha)},
        {right, top, 1.0f, 0.0f, FadedCornerAlpha(mode, 2, alpha)},
        {right, bottom, 1.0f, 1.0f, FadedCornerAlpha(mode, 3, alpha)},
    };
    DrawQuadCorners(texture, kGuiSharpClamped, corners, r, g, b);
}

void DrawScrolledQuad(u32 mode, FiTextureImage* texture, float shift, float x, float y, float width, float height,
                      float alpha, bool vertical, float r, float g, float b)
{
    // The number of texture heights that fit the rectangle: 64 pixels over a texture 32 high gives
    // 2, so it repeats twice. Without a texture, or with a height of 0, it stays 1 and the
    // division is skipped.
    float vmax = 1.0f;
    if (texture != nullptr && texture->GetHeight() != 0) {
        vmax = height / static_cast<float>(texture->GetHeight());
    }
    const float k = 1.0f - shift;
    const float a = ClampUnit(alpha);
    float a0 = FadedCornerAlpha(mode, 0, a);
    float a1 = FadedCornerAlpha(mode, 1, a);
    float a2 = FadedCornerAlpha(mode, 2, a);
    float a3 = FadedCornerAlpha(mode, 3, a);
    const float s = shift;
    if (!vertical) {
        // The split is where the texture's right end falls. With x = 100, width = 200 and shift =
        // 0.25 it is 250: the first piece covers 100 to 250 with u from 0.25 to 1, the second 250
        // to 300 with u from 0 to 0.25.
        const float split = std::floor(x + width * k);
        const float left = std::floor(x);
        const float right = std::floor(x + width);
        const float top = std::floor(y);
        const float bottom = std::floor(y + height);
        const sCorner first[4] = {{left, top, s, 0.0f, a0}, {left, bottom, s, vmax, a1},
                                  {split, top, 1.0f, 0.0f, a2}, {split, bottom, 1.0f, vmax, a3}};
        DrawQuadCorners(texture, kGuiSharpWrapped, first, r, g, b);
        const sCorner second[4] = {{split, top, 0.0f, 0.0f, a0}, {split, bottom, 0.0f, vmax, a1},
                                   {right, top, s, 0.0f, a2}, {right, bottom, s, vmax, a3}};
        DrawQuadCorners(texture, kGuiSharpWrapped, second, r, g, b);
    } else {
        // The same cut made across the height: the upper piece runs v from the shift to vmax, the
        // lower one from 0 to the shift, and u spans the whole width in both.
        const float split = std::floor(y + height * k);
        const float left = std::floor(x);
        const float right = std::floor(x + width);
        const float top = std::floor(y);
        const float bottom = std::floor(y + height);
        const sCorner first[4] = {{left, top, 0.0f, s, a0}, {left, split, 0.0f, vmax, a1},
                                  {right, top, 1.0f, s, a2}, {right, split, 1.0f, vmax, a3}};
        DrawQuadCorners(texture, kGuiSharpWrapped, first, r, g, b);
        const sCorner second[4] = {{left, split, 0.0f, 0.0f, a0}, {left, bottom, 0.0f, s, a1},
                                   {right, split, 1.0f, 0.0f, a2}, {right, bottom, 1.0f, s, a3}};
        DrawQuadCorners(texture, kGuiSharpWrapped, second, r, g, b);
    }
}

namespace {

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// 0 at the clip edge, 1 from the fade line on.
float ClipFactor(float X, float edge, float fade)
{
    // Which side is clipped follows from the order of edge and fade. With edge 100 and fade 200, X
    // = 150 gives 1 - 50 / 100 = 0.5, and X at or left of 100 gives 0. Equal values return 1
    // before they could divide by zero.
    if (edge < fade) {
        return X < fade ? 1.0f - Clamp01((fade - X) / (fade - edge)) : 1.0f;
    }
    if (edge == fade) {
        return 1.0f;
    }
    return X > fade ? 1.0f - Clamp01((X - fade) / (edge - fade)) : 1.0f;
}

} // namespace

void DrawClippedQuad(u32 mode, FiTextureImage* texture, float edge, float split, float x, float y, float width,
                     float height, float alpha, float r, float g, float b)
{
    // The width divides the texture coordinates below, so zero must leave here.
    if ((mode != 1 && mode != 2) || width == 0.0f) {
        return;
    }
    const float a = ClampUnit(alpha);
    float X[3];
    float U[3];
    float fade = 0.0f;
    // The columns are the clipped left side, the split and the right side. With x = 80, width =
    // 200, edge = 100 and split = 150, X is 100, 150, 280 and U is 0.1, 0.35, 1; the fade line is
    // 200, so the alpha factors are 0, 0.5 and 1.
    if (mode == 1) {
        fade = split + 50.0f;
        const float cut = std::max(x + width - split, 0.0f);
        X[0] = std::max(x, edge);
        U[0] = std::max(edge - x, 0.0f) / width;
        X[1] = x + width - cut;
        U[1] = 1.0f - cut / width;
        X[2] = x + width;
        U[2] = 1.0f;
    } else {
        // The mirrored case: with x = 120, width = 200, split = 250 and edge = 300, X is 120, 250,
        // 300 and U is 0, 0.65, 0.9, with alpha factors 1, 0.5 and 0 for a fade line at 200.
        fade = split - 50.0f;
        const float cut = std::max(x + width - edge, 0.0f);
        X[0] = x;
        U[0] = 0.0f;
        X[1] = std::max(split, x);
        U[1] = std::max(split - x, 0.0f) / width;
        X[2] = std::min(x + width, edge);
        U[2] = 1.0f - cut / width;
    }
    // The two quads share the middle column with the same alpha, so no seam shows. The fade is
    // evaluated only at the three columns and blended between them.
    for (u32 q = 0; q < 2; ++q) {
        const float fl = a * ClipFactor(X[q], edge, fade);
        const float fr = a * ClipFactor(X[q + 1], edge, fade);
        const sCorner corners[4] = {{X[q], y, U[q], 0.0f, fl}, {X[q], y + height, U[q], 1.0f, fl},
                                    {X[q + 1], y, U[q + 1], 0.0f, fr}, {X[q + 1], y + height, U[q + 1], 1.0f, fr}};
        DrawQuadCorners(texture, kGuiSharpClamped, corners, r, g, b);
    }
}
