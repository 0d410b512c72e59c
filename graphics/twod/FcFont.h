#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "services/resource/FcResourcePtr.h"
#include "services/resource/FiResource.h"

// The metrics of one glyph: its picture's corners in the font's texture, the
// quad's distance from the pen and width, and the pen's advance after the
// offset (pixels before scaling).
struct fsGlyph {
    float u1 = 0.0f;
    float v1 = 0.0f;
    float u2 = 0.0f;
    float v2 = 0.0f;
    float offset = 0.0f;
    float width = 0.0f;
    float advance = 0.0f;
};

// Block "fsGlyph" with "u1", "v1", "u2", "v2", "offset", "width", "advance".
FiOutputArchive& Write(FiOutputArchive& archive, const fsGlyph& glyph);
FiInputArchive& Read(FiInputArchive& archive, fsGlyph& glyph);

// A bitmap font: a texture of glyph pictures, a table from 16-bit character
// codes to glyphs, and each glyph's metrics. A resource found by name (the
// game's fonts load at start-up). Drawing is deferred: DrawTextW places glyphs
// in a queue of 36 inside the font, Flush draws them as one list of quads
// through the application's graphics device. Text may hold markups {name}
// that draw a controller button's picture: the codes 256 + the name's place
// among kButtonNames.
class FcFont : public FiResource {
    FC_DECLARE_CLASS(FcFont);

public:
    static constexpr u32 kQueueSize = 36;
    static constexpr u32 kTextLimit = 511; // of 8-bit text, and of ToNarrow
    static constexpr u32 kButtons = 18;
    static constexpr u16 kFirstButton = 256;
    static const char* const kButtonNames[kButtons];

    // Alignment flags of DrawText (bit 0 is not used).
    static constexpr u32 kAlignRight = 2;
    static constexpr u32 kAlignBottom = 4;
    static constexpr u32 kAlignCentre = 8;
    static constexpr u32 kAlignMiddle = 16;

    // Sampling flags of the draws: point filtering at scale 1 without slant.
    static constexpr u32 kSharpSampling = 7;
    static constexpr u32 kSmoothSampling = 6;

    FcFont() = default;
    ~FcFont() override = default;

    // Upper case only unless some letter a-z has a glyph of its own; table
    // entries beyond the glyphs become glyph 0.
    void PostLoad() override;

    // 8-bit text (each byte the code of its value), at most 511 characters;
    // null is empty text.
    void DrawText(float x, float y, const char* text, u32 flags);
    // 16-bit text; null draws nothing.
    void DrawTextW(float x, float y, const u16* text, u32 flags);
    // The widest line and the total height, scaled, with the letter spacing
    // between the characters of each line; 0 by 0 for null.
    void MeasureText(const u16* text, float& width, float& height) const;
    // The width of 8-bit text (at most 511 characters; null is empty).
    float MeasureTextNarrow(const char* text) const;
    // An 8-bit copy (at most 511 characters): codes at or beyond the glyph
    // table, and codes above 255 that have no byte, become byte 1.
    FcString ToNarrow(const u16* text) const;
    // Draws and empties the queue.
    void Flush();
    // Reads a markup name after a '{': 256 + its place, with the cursor past
    // the name and its closing braces; '{' for a second '{' (cursor kept);
    // 0 when no name fits (cursor kept).
    static u16 ParseButtonMarkup(const u16*& cursor);

    u32 GetQueuedCount() const { return m_queued; }
    // The glyph that a character code draws, as drawing maps it (without
    // markups); null when the font has none to draw.
    const fsGlyph* GetGlyph(u16 code) const;

    // Reflected.
    float height = 10.0f;
    float line_spacing = 15.0f;
    float vertical_padding = 0.0f;
    FcResourcePtr p_texture;
    FcArray<u16> glyph_table;
    FcArray<fsGlyph> glyphs;

    // Drawing state: callers set colour, scale, slant and letter spacing
    // between draws. The spacing is in screen pixels (not scaled), added
    // between neighbouring characters of a line.
    bool upper_case_only = false;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float scale = 1.0f;
    float slant = 0.0f;
    float letter_spacing = 0.0f;

    // A glyph waiting in the queue: which glyph (its index, so that a copy of
    // the font draws its own), the quad's top-left corner before slant, and
    // the colour when it was queued.
    struct sQueued {
        u32 glyph = 0;
        float x = 0.0f;
        float y = 0.0f;
        float colour[4] = {};
    };
    const sQueued& GetQueued(u32 index) const { return m_queue[index]; }

    // Clone: own copies of the tables (capacity equal to count).
    bool CopiedWhole() const { return m_copiedWhole; }
    FcFont(const FcFont& other);

private:
    // The next character of text as drawing and measuring read it (after
    // markups and the upper-case fold; codes beyond the table become 0, and
    // for measuring code 1 as well). False at the end.
    bool NextCode(const u16*& cursor, u16& code, bool measuring) const;
    // The glyph index of a mapped code, or -1 for none.
    s32 GlyphIndex(u16 code) const;

    sQueued m_queue[kQueueSize];
    u32 m_queued = 0;
    bool m_copiedWhole = true;
};
