/*
 * Draws a fixed picture of text and 2D primitives, and a smaller caption panel, from four fonts
 * that Load must have fetched first. Primitives go through the shared batch and reach the device
 * at each Flush, while texts wait in their font's queue until that font is flushed. The order of
 * flushes therefore decides what lies on top and which scale or slant a text gets. Both drawing
 * methods open a batch section, flush their fonts inside it and then close it.
 */
#include "graphics/twod/FcTextCard.h"

#include "core/maths/FcTransform.h"
#include "graphics/camera/FsViewport.h"
#include "graphics/twod/FcFont.h"
#include "graphics/twod/FcPrimitiveBatch.h"

const char* const FcTextCard::kFontNames[kFonts] = {
    "graphics/fonts/agency_26.fab",
    "graphics/fonts/agency_18.fab",
    "graphics/fonts/arial_12.fab",
    "graphics/fonts/arial_12_french.fab",
};

namespace {

// Indices into both kFontNames and m_fonts, so the order must match the table: kLarge is 0,
// agency_26, and kFrench is 3, arial_12_french.
enum { kLarge, kMedium, kSmall, kFrench };

struct sRgba {
    float r, g, b, a;
};

// The corners go top left, bottom left, top right, bottom right, the zigzag a strip needs for its
// two triangles to fill the rectangle. Being a whole list of its own, it replaces whatever list
// was open in the batch.
void Quad(FcPrimitiveBatch& batch, float x0, float y0, float x1, float y1, const sRgba& c, u32 blend)
{
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kTriangleStrip, blend);
    batch.SetColour(c.r, c.g, c.b, c.a);
    batch.AddVertex(x0, y0, 0.1f);
    batch.AddVertex(x0, y1, 0.1f);
    batch.AddVertex(x1, y0, 0.1f);
    batch.AddVertex(x1, y1, 0.1f);
    batch.Flush();
}

void Line(FcPrimitiveBatch& batch, float x0, float y0, float x1, float y1)
{
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kLineList, FsPrimitiveList::kBlendOff);
    batch.SetColour(0.45f, 0.5f, 0.6f, 1.0f);
    // One unit is a pixel, so the added half moves the line from a pixel's edge to its middle: the
    // guide at 200 is drawn at 200.5.
    batch.AddVertex(x0 + 0.5f, y0 + 0.5f, 0.1f);
    batch.AddVertex(x1 + 0.5f, y1 + 0.5f, 0.1f);
    batch.Flush();
}

// The colour stays on the font afterwards, so each text passes its own. Texts of several colours
// share one flush further down, which relies on DrawText taking the colour at the time of the
// call.
void Text(FcFont& font, float x, float y, const char* text, u32 flags, const sRgba& c)
{
    font.colour[0] = c.r;
    font.colour[1] = c.g;
    font.colour[2] = c.b;
    font.colour[3] = c.a;
    font.DrawText(x, y, text, flags);
}

} // namespace

// The cast rests on Load asking for FcFont's class for every slot. An empty slot gives null, which
// the drawing methods test before use.
FcFont* FcTextCard::Font(u32 index) const
{
    return static_cast<FcFont*>(m_fonts[index].Get());
}

// All or nothing: if the third font is not found, the two already held are released too, and
// missing points at its entry in kFontNames. On success missing is left untouched.
bool FcTextCard::Load(const char*& missing)
{
    for (u32 i = 0; i < kFonts; ++i) {
        m_fonts[i] = LoadResource(FcFont::GetStaticClass(), kFontNames[i]);
        if (m_fonts[i].Get() == nullptr) {
            missing = kFontNames[i];
            Release();
            return false;
        }
    }
    return true;
}

void FcTextCard::Release()
{
    for (FcResourcePtr& font : m_fonts) {
        font.Release();
    }
}

// Most positions are fixed pixels that suit a 640 x 480 display; only the background, the top band
// and the right-hand title follow the given size. The fonts are checked before Begin, so a false
// return leaves no section open.
bool FcTextCard::Draw(u32 width, u32 height)
{
    for (u32 i = 0; i < kFonts; ++i) {
        if (Font(i) == nullptr) {
            return false;
        }
    }
    FcFont& large = *Font(kLarge);
    FcFont& medium = *Font(kMedium);
    FcFont& small = *Font(kSmall);
    FcFont& french = *Font(kFrench);
    FsViewport whole;
    whole.width = static_cast<s32>(width);
    whole.height = static_cast<s32>(height);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(whole, FcTransform());

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const sRgba white{1.0f, 1.0f, 1.0f, 1.0f};
    // The same colour as kBackground, taken apart into channels: 0x1A is 26, so red is 26 / 255,
    // about 0.10.
    Quad(batch, 0.0f, 0.0f, w, h, {0x1A / 255.0f, 0x1F / 255.0f, 0x2E / 255.0f, 1.0f}, FsPrimitiveList::kBlendOff);
    Quad(batch, 0.0f, 0.0f, w, 58.0f, {0.2f, 0.3f, 0.5f, 1.0f}, FsPrimitiveList::kBlendOff);
    Text(large, 24.0f, 16.0f, "Quintavale: text and 2D", 0, white);
    Text(medium, w - 24.0f, 20.0f, "640 x 480", FcFont::kAlignRight, {0.8f, 0.9f, 1.0f, 1.0f});

    // Alignments against a vertical guide, and above and across a
    // horizontal one.
    const float guide = 200.0f;
    Line(batch, guide, 70.0f, guide, 150.0f);
    Text(medium, guide, 72.0f, "right aligned", FcFont::kAlignRight, {1.0f, 0.85f, 0.3f, 1.0f});
    Text(medium, guide, 96.0f, "centred", FcFont::kAlignCentre, {0.4f, 0.9f, 1.0f, 1.0f});
    Text(medium, guide, 120.0f, "left", 0, white);
    Line(batch, 330.0f, 110.0f, 620.0f, 110.0f);
    Text(medium, 340.0f, 110.0f, "bottom", FcFont::kAlignBottom, white);
    Text(medium, 440.0f, 110.0f, "middle", FcFont::kAlignMiddle, white);
    Text(medium, 560.0f, 110.0f, "both", FcFont::kAlignCentre | FcFont::kAlignMiddle, {1.0f, 0.5f, 0.5f, 1.0f});
    Text(small, 340.0f, 128.0f, "two lines,\nright aligned", FcFont::kAlignRight, white);

    // Scale and slant (drawn with filtering), then colours.
    // Scale and slant act when the queue is drawn: each is flushed before
    // the font is set back.
    medium.Flush();
    // Texts queued at normal size must go out before the scales change, or "left" would be drawn
    // at 1.5 and "two lines" at 2.
    small.Flush();
    medium.scale = 1.5f;
    Text(medium, 24.0f, 160.0f, "Scale 1.5", 0, white);
    medium.Flush();
    medium.scale = 1.0f;
    small.scale = 2.0f;
    Text(small, 200.0f, 164.0f, "Scale 2", 0, {0.7f, 1.0f, 0.7f, 1.0f});
    small.Flush();
    small.scale = 1.0f;
    medium.slant = 4.0f;
    Text(medium, 340.0f, 166.0f, "Slanted for the HUD", 0, {1.0f, 0.8f, 0.2f, 1.0f});
    medium.Flush();
    medium.slant = 0.0f;
    // After {start} come two more closing braces, so the font also meets braces outside a markup
    // name.
    Text(medium, 24.0f, 206.0f, "Press {a} to race, {B} to go back, {start}}} to pause", 0, white);
    Text(large, 24.0f, 236.0f,
         "{a}{b}{x}{y}{white}{black}{start}{back}{l}{r}{l-click}{r-click}{l-stick}{r-stick}{dpad-left}{dpad-right}"
         "{dpad-up}{dpad-down}",
         0, white);
    Text(medium, 24.0f, 274.0f, "Red", 0, {1.0f, 0.25f, 0.25f, 1.0f});
    Text(medium, 74.0f, 274.0f, "Green", 0, {0.3f, 1.0f, 0.3f, 1.0f});
    Text(medium, 144.0f, 274.0f, "Blue", 0, {0.4f, 0.5f, 1.0f, 1.0f});
    Text(medium, 204.0f, 274.0f, "Faded", 0, {1.0f, 1.0f, 1.0f, 0.4f});

    Text(small, 24.0f, 310.0f,
         "The quick brown fox jumps over the lazy dog.\n"
         "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.\n"
         "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`|~ and {xyz}",
         0, white);
    // The literal is split after \xE7 because a hex escape takes every hex digit that follows:
    // joined up, the "a" of "a va" would become part of the escape.
    Text(french, 24.0f, 360.0f, "\xC9l\xE8ve \xE0 No\xEBl, \xE7" "a va tr\xE8s bien. \xABOui\xBB", 0, white);
    Text(small, 24.0f, 378.0f, "English font: \xC9l\xE8ve \xE0 No\xEBl (no accents: boxes)", 0,
         {0.7f, 0.7f, 0.7f, 1.0f});

    // The batch's lists.
    const float left = 380.0f;
    // With this origin of (380, 290) the yellow frame below spans 372 to 608 across and 282 to 458
    // down, inside 640 x 480.
    const float top = 290.0f;
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kTriangleStrip, FsPrimitiveList::kBlendOff);
    const sRgba corners[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    const float xy[4][2] = {{left, top}, {left, top + 80}, {left + 100, top}, {left + 100, top + 80}};
    for (u32 i = 0; i < 4; ++i) {
        // AddVertex copies the current colour, so it is set before each corner and the device
        // blends between the four.
        batch.SetColour(corners[i].r, corners[i].g, corners[i].b, corners[i].a);
        batch.AddVertex(xy[i][0], xy[i][1], 0.1f);
    }
    batch.Flush();
    // Covers 440 to 530 by 330 to 390, overlapping the gradient's lower right corner so that the
    // blend shows. The additive quad after it overlaps this one in turn, so the order of the two
    // matters.
    Quad(batch, left + 60.0f, top + 40.0f, left + 150.0f, top + 100.0f, {1.0f, 1.0f, 1.0f, 0.5f},
         FsPrimitiveList::kBlendAlpha);
    Quad(batch, left + 120.0f, top + 10.0f, left + 220.0f, top + 60.0f, {0.6f, 0.2f, 0.0f, 1.0f},
         FsPrimitiveList::kBlendAdditive);
    // A frame as a line strip, and dots.
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kLineStrip, FsPrimitiveList::kBlendOff);
    batch.SetColour(1.0f, 1.0f, 0.0f, 1.0f);
    // A strip does not close itself, so the fifth point repeats the first.
    const float frame[5][2] = {{left - 8, top - 8}, {left + 228, top - 8}, {left + 228, top + 168},
                               {left - 8, top + 168}, {left - 8, top - 8}};
    for (const auto& p : frame) {
        batch.AddVertex(p[0] + 0.5f, p[1] + 0.5f, 0.1f);
    }
    batch.Flush();
    batch.SetState(FsPrimitiveList::kCullNone, nullptr, FsPrimitiveList::kPointList, FsPrimitiveList::kBlendOff);
    batch.SetColour(0.0f, 1.0f, 1.0f, 1.0f);
    for (u32 i = 0; i < 10; ++i) {
        batch.AddVertex(left + 4.5f + 8.0f * static_cast<float>(i), top + 120.5f, 0.1f);
    }
    batch.Flush();
    // Two triangles wound against each other, clockwise ones culled: only
    // the one on the right is drawn.
    for (u32 k = 0; k < 2; ++k) {
        // The triangles start at x = 500 and x = 560. With y downwards, the first runs right and
        // then down, which is clockwise and culled; the second swaps its last two corners and is
        // drawn.
        const float x = left + 120.0f + 60.0f * static_cast<float>(k);
        batch.SetState(FsPrimitiveList::kCullClockwise, nullptr, FsPrimitiveList::kTriangleList,
                       FsPrimitiveList::kBlendOff);
        batch.SetColour(0.9f, 0.9f, 0.9f, 1.0f);
        batch.AddVertex(x, top + 110.0f, 0.1f);
        if (k == 0) {
            batch.AddVertex(x + 40.0f, top + 110.0f, 0.1f);
            batch.AddVertex(x + 20.0f, top + 150.0f, 0.1f);
        } else {
            batch.AddVertex(x + 20.0f, top + 150.0f, 0.1f);
            batch.AddVertex(x + 40.0f, top + 110.0f, 0.1f);
        }
        batch.Flush();
    }
    Text(small, left, top + 172.0f, "opaque, alpha, additive, lines, points, culled", 0, white);

    // Text lies over the primitives of the section.
    for (u32 i = 0; i < kFonts; ++i) {
        // The large and French fonts are flushed here for the first time, along with what the
        // other two queued since their last flush. It has to happen before End, while the section
        // is still open.
        Font(i)->Flush();
    }
    batch.End();
    return true;
}

// Nothing is cleared: the half-transparent black panel darkens what the display already shows.
// Only the medium and small fonts are used, and both are flushed after the panel so that their
// text lies over it.
bool FcTextCard::DrawOverlay(u32 width, u32 height)
{
    FcFont* medium = Font(kMedium);
    FcFont* small = Font(kSmall);
    if (medium == nullptr || small == nullptr) {
        return false;
    }
    FsViewport whole;
    whole.width = static_cast<s32>(width);
    whole.height = static_cast<s32>(height);
    FcPrimitiveBatch& batch = FcPrimitiveBatch::Get();
    batch.Begin(whole, FcTransform());
    const float w = static_cast<float>(width);
    Quad(batch, 16.0f, 12.0f, w - 16.0f, 52.0f, {0.0f, 0.0f, 0.0f, 0.5f}, FsPrimitiveList::kBlendAlpha);
    Text(*medium, 28.0f, 14.0f, "The end-of-frame chain", 0, {1.0f, 1.0f, 1.0f, 1.0f});
    Text(*small, 28.0f, 36.0f, "glow, glare, speed blur, defocus, exposure and water drops", 0,
         {0.8f, 0.85f, 0.9f, 1.0f});
    // Right aligned 28 pixels from the edge, which is 12 inside the panel, matching the left
    // margin of 28 against 16.
    Text(*medium, w - 28.0f, 14.0f, "{a} again", FcFont::kAlignRight, {1.0f, 1.0f, 1.0f, 1.0f});
    medium->Flush();
    small->Flush();
    batch.End();
    return true;
}
