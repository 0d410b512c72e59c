/*
 * Draws the GUI's flat shapes and centred text, and breaks text into lines. A shape follows one
 * sequence on the shared batch: BeginGuiShape sets the state, colours and texture coordinates are
 * set before the vertices they apply to, and SubmitGuiShape flushes and then releases the texture.
 * The batch's current colour outlives a shape, which DrawFadeBar relies on. WordWrap only measures
 * and splits, and draws nothing.
 */
#include "gui/GuiDrawing.h"

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"

#include <cmath>

void BeginGuiShape(FiTextureImage* texture, u32 flags, u16 primitiveKind)
{
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetState(FsPrimitiveList::kCullNone, texture, primitiveKind, FsPrimitiveList::kBlendAlpha);
    // The flags belong to the held texture, so an untextured shape leaves them alone. They are
    // written after SetState, which is given the texture.
    if (texture != nullptr) {
        FcPrimitiveBatch::GetTextureHolder().flags = flags;
    }
}

void BeginScreenBatch(float width, float height)
{
    FsViewport whole;
    whole.width = static_cast<s32>(width);
    whole.height = static_cast<s32>(height);
    FcPrimitiveBatch::Get().Begin(whole, FcTransform());
}

void SubmitGuiShape()
{
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    // The flush comes before the release because the draw still needs the texture.
    batch.Flush();
    if (batch.list.texture != nullptr) {
        batch.list.texture->image.Release();
    }
}

float ClampUnit(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void DrawCornerArtGrid(FiTextureImage* corner, const float xs[4], const float ys[4], const float tint[3],
                       float alpha)
{
    // Texture coordinate of each grid line: the outer ones 0, the inner 1.
    const float t[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    for (u32 row = 0; row < 3; ++row) {
        for (u32 column = 0; column < 3; ++column) {
            BeginGuiShape(corner, kGuiSmoothClamped, FsPrimitiveList::kTriangleStrip);
            batch.SetColour(tint[0], tint[1], tint[2], ClampUnit(alpha));
            // Column and row of the cell's four corners in strip order: left-top, left-bottom,
            // right-top, right-bottom. For row 0, column 2 these are {2, 2, 3, 3} and {0, 1, 0,
            // 1}, so u runs 1, 1, 0, 0 and v runs 0, 1, 0, 1: only the right-top corner samples
            // (0, 0).
            const u32 cs[4] = {column, column, column + 1, column + 1};
            const u32 rs[4] = {row, row + 1, row, row + 1};
            for (u32 i = 0; i < 4; ++i) {
                batch.SetTexCoord(t[cs[i]], t[rs[i]]);
                batch.AddVertex(xs[cs[i]], ys[rs[i]], kGuiDepth);
            }
            SubmitGuiShape();
        }
    }
}

void DrawTextCentred(FcFont* font, float y, const char* text)
{
    if (font == nullptr || text == nullptr) {
        return;
    }
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const float x = device != nullptr ? static_cast<float>(device->GetWidth()) * 0.5f : 320.0f;
    font->DrawText(x, y, text, FcFont::kAlignCentre);
}

void DrawTextCentred(FcFont& font, float y, const FcString& text)
{
    DrawTextCentred(&font, y, text.GetChars());
}

namespace {

void AddRectangle(float left, float top, float right, float bottom, const float colour[3], float alpha,
                  FiTextureImage* texture)
{
    // Expects edges already floored by the caller. The vertices go left-top, left-bottom,
    // right-top, right-bottom, the zigzag that makes a two-triangle strip cover the rectangle;
    // another order would fold it.
    BeginGuiShape(texture, kGuiSmoothClamped, FsPrimitiveList::kTriangleStrip);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetColour(colour[0], colour[1], colour[2], ClampUnit(alpha));
    batch.SetTexCoord(0.01f, 0.01f);
    batch.AddVertex(left, top, kGuiDepth);
    batch.SetTexCoord(0.01f, 0.99f);
    batch.AddVertex(left, bottom, kGuiDepth);
    batch.SetTexCoord(0.99f, 0.01f);
    batch.AddVertex(right, top, kGuiDepth);
    batch.SetTexCoord(0.99f, 0.99f);
    batch.AddVertex(right, bottom, kGuiDepth);
    SubmitGuiShape();
}

} // namespace

void DrawQuad(const float colour[3], float x, float y, float width, float height, float alpha,
              FiTextureImage* texture)
{
    // The far edges are floored from the unrounded sum, so a quad starting at x + width meets this
    // one without a gap. With x = 10.6 and width = 5.6 the edges are 10 and 16.
    AddRectangle(std::floor(x), std::floor(y), std::floor(x + width), std::floor(y + height), colour, alpha,
                 texture);
}

void DrawCentredQuad(const float colour[3], float x, float y, float width, float height, float alpha,
                     FiTextureImage* texture)
{
    // Both side edges are floored separately: x = 320 and width = 101 give 269 and 370.
    AddRectangle(std::floor(x - width * 0.5f), std::floor(y), std::floor(x + width * 0.5f), std::floor(y + height),
                 colour, alpha, texture);
}

void DrawFadeBar(float x, float y, float width, float height, float alpha, float fade)
{
    // Here the far edges start from the floored corner, unlike DrawQuad: x = 10.6 and width = 5.6
    // give 10 and 15.
    const float left = std::floor(x);
    const float top = std::floor(y);
    const float right = std::floor(left + width);
    const float bottom = std::floor(top + height);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    // The colour and texture coordinates are whatever the batch holds.
    const float r = batch.colour[0];
    const float g = batch.colour[1];
    const float b = batch.colour[2];
    BeginGuiShape(nullptr, 0, FsPrimitiveList::kTriangleStrip);
    batch.SetColour(r, g, b, alpha);
    batch.AddVertex(left, top, kGuiDepth);
    batch.AddVertex(left, bottom, kGuiDepth);
    // The colour applies to the vertices added after it, so this changes the right edge only and
    // the bar blends across. An alpha of 0.8 with a fade of 0.5 ends at 0.3; a fade above the
    // alpha ends at 0.
    batch.SetColour(r, g, b, ClampUnit(alpha - fade));
    batch.AddVertex(right, top, kGuiDepth);
    batch.AddVertex(right, bottom, kGuiDepth);
    SubmitGuiShape();
}

void DrawSelectorArrows(const float colour[3], float x, float y, float width, float height, float alpha,
                        bool left, bool right)
{
    const float X = std::floor(x);
    const float Y = std::floor(y);
    const float W = std::floor(width);
    const float H = std::floor(height);
    BeginGuiShape(nullptr, 0, FsPrimitiveList::kTriangleList);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.SetColour(colour[0], colour[1], colour[2], alpha);
    if (left) {
        // With X = 100, Y = 50, W = 200 and H = 20 the left arrow has its tip at (100, 60) and its
        // base at x = 120; the right one has its base at x = 280 and its tip at (300, 60).
        batch.AddVertex(X, Y + H / 2.0f, kGuiDepth);
        batch.AddVertex(X + H, Y + H, kGuiDepth);
        batch.AddVertex(X + H, Y, kGuiDepth);
    }
    if (right) {
        const float xr = X + W - H;
        batch.AddVertex(xr, Y, kGuiDepth);
        batch.AddVertex(xr, Y + H, kGuiDepth);
        batch.AddVertex(xr + H, Y + H / 2.0f, kGuiDepth);
    }
    SubmitGuiShape();
}

namespace {

float Measure(const FcFont* font, const FcString& text)
{
    return font != nullptr ? font->MeasureTextNarrow(text.GetChars()) : 0.0f;
}

// The first occurrence of the separator; -1 when it is empty or longer than
// the text.
s32 FindSeparator(const FcString& text, const FcString& separator)
{
    // WordWrap takes -1 as "no more places to break", so an empty separator leaves the text in one
    // piece.
    if (separator.IsEmpty() || separator.GetLength() > text.GetLength()) {
        return -1;
    }
    return text.Find(separator.GetChars());
}

} // namespace

void WordWrap(const FcString& text, FcArray<FcString>& lines, const FcFont* font, u32 maxWidth, const FcString& separator)
{
    lines = FcArray<FcString>();
    if (text.IsEmpty()) {
        return;
    }
    // Lines are filled greedily, and a line must measure strictly less than the limit. With
    // characters 10 wide and maxWidth 80, "one two three" splits at spaces into "one ", "two " and
    // "three": "one " and "two " add up to 80, which is not below 80.
    const float limit = static_cast<float>(maxWidth);
    if (Measure(font, text) < limit) {
        lines.Add(text);
        return;
    }
    FcString rest = text;
    bool found = false;
    do {
        s32 p = FindSeparator(rest, separator);
        found = p >= 0;
        if (!found) {
            break;
        }
        // The first word of a line is taken without a width test, so a word wider than the limit
        // gets a line of its own. Each round removes at least one character from rest, so the loop
        // ends.
        FcString* line = lines.Add(rest.Left(static_cast<u32>(p) + 1));
        rest.RemoveLeft(static_cast<u32>(p) + 1);
        if (line == nullptr) {
            return;
        }
        float lineWidth = Measure(font, *line);
        // The width is the sum of the separately measured words. A word that does not fit stays in
        // rest with found still true, so the outer loop opens the next line with it; running out
        // of separators ends both loops.
        while (lineWidth < limit && found) {
            p = FindSeparator(rest, separator);
            found = p >= 0;
            if (found) {
                const FcString word = rest.Left(static_cast<u32>(p) + 1);
                lineWidth += Measure(font, word);
                if (lineWidth < limit) {
                    lines[lines.count - 1].Append(word);
                    rest.RemoveLeft(static_cast<u32>(p) + 1);
                }
            }
        }
    } while (found);
    // The rest after the last separator.
    if (lines.count > 1 && Measure(font, lines[lines.count - 1]) + Measure(font, rest) < limit) {
        // The tail joins the last line only when at least two lines exist and it fits; otherwise
        // it becomes a line itself, which is also how text without a separator comes out whole.
        lines[lines.count - 1].Append(rest);
    } else {
        lines.Add(rest);
    }
}

void WordWrapUnicode(const FcUnicodeString& text, const FcFont* font, FcArray<FcUnicodeString>& lines, u32 maxWidth,
                     const FcString& separator)
{
    // Narrowing goes through the font, so without one the caller's lines stay as they were.
    if (font == nullptr) {
        return;
    }
    // WordWrap empties the array it fills, so it gets a temporary one and the caller's earlier
    // lines survive.
    FcArray<FcString> narrow;
    WordWrap(font->ToNarrow(text.GetChars()), narrow, font, maxWidth, separator);
    for (const FcString& line : narrow) {
        lines.Add(FcUnicodeString::FromString(line));
    }
}
