#pragma once

#include "core/CoreTypes.h"
#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "core/string/FcUnicodeString.h"

class FcFont;
class FiTextureImage;

// The GUI's 2D helpers. Each shape goes through the shared primitive batch
// and is submitted at once (one DrawPrimitives a shape), so that shapes and
// text interleave in drawing order; the caller has begun the batch for the
// frame. Without a graphics device the vertices are built and nothing is
// submitted. Colours are three floats (red, green, blue).

// Sampling flags of the batch's texture as the GUI uses them.
constexpr u32 kGuiSharpClamped = 7;  // unfiltered, both coordinates clamped
constexpr u32 kGuiSmoothClamped = 6; // filtered, both coordinates clamped
constexpr u32 kGuiSharpWrapped = 1;  // unfiltered, both coordinates wrapping
// Depth of every GUI vertex.
constexpr float kGuiDepth = 0.1f;

// Begins the shared batch over the whole screen of that size, untransformed.
void BeginScreenBatch(float width, float height);
// Starts one shape on the batch: vertices emptied, the texture (or none)
// held with the sampling flags, alpha blending, the primitive kind.
void BeginGuiShape(FiTextureImage* texture, u32 flags, u16 primitiveKind);
// Submits the shape when it has vertices, then lets go of the texture, so a
// drawn texture is held only for the duration of the call.
void SubmitGuiShape();
// Clamps to [0, 1].
float ClampUnit(float value);

// The text centred on half the device's width (320 without a device) at y;
// at most 511 characters. Nothing for a null font or text.
void DrawTextCentred(FcFont* font, float y, const char* text);
void DrawTextCentred(FcFont& font, float y, const FcString& text);
// A rectangle with its top-left corner at (x, y); edges floored to whole
// pixels, alpha clamped to [0, 1], texture coordinates 0.01 to 0.99.
void DrawQuad(const float colour[3], float x, float y, float width, float height, float alpha,
              FiTextureImage* texture);
// The same, centred on x with its top at y.
void DrawCentredQuad(const float colour[3], float x, float y, float width, float height, float alpha,
                     FiTextureImage* texture);
// Nine pieces of a corner texture over the 3 x 3 grid of the lines xs and
// ys (left to right, top to bottom): the outer lines sample the texture's
// clear outer texel, the inner ones its solid inner texel, clamped, so each
// corner piece rounds off towards its own corner and the edges and middle
// stretch the inner texel. Tinted and with alpha clamped to [0, 1].
void DrawCornerArtGrid(FiTextureImage* corner, const float xs[4], const float ys[4], const float tint[3],
                       float alpha);
// An untextured bar in the batch's current colour, alpha on the left edge
// (not clamped) and clamp(alpha - fade) on the right.
void DrawFadeBar(float x, float y, float width, float height, float alpha, float fade);
// Height-sized arrows at the two ends of a row, tips at its ends.
void DrawSelectorArrows(const float colour[3], float x, float y, float width, float height, float alpha,
                        bool left, bool right);

// Breaks the text into lines narrower than maxWidth at the separator: the
// word and the separator's first character stay together, words are never
// broken. lines is emptied first. A null font measures every text as 0.
void WordWrap(const FcString& text, FcArray<FcString>& lines, const FcFont* font, u32 maxWidth,
              const FcString& separator);
// The same over 16-bit text narrowed through the font; the lines are
// appended (lines is not emptied).
void WordWrapUnicode(const FcUnicodeString& text, const FcFont* font, FcArray<FcUnicodeString>& lines, u32 maxWidth,
                     const FcString& separator);
