/*
 * Draws and measures bitmap-font text. DrawTextW and MeasureText both walk the text with NextCode,
 * which resolves markups and folds case, and look each code up with GlyphIndex. Drawing only
 * queues glyphs; Flush turns the queue into triangles, and runs by itself only when the queue is
 * full, so the caller must flush the rest. Position and colour are fixed when a glyph is queued,
 * but Flush reads scale, slant, height and texture when it runs, so flush before changing those.
 */
#include "graphics/twod/FcFont.h"

#include "core/archive/FcRecordReader.h"
#include "core/archive/FcRecordWriter.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/interfaces/FsPrimitiveList.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/textures/FtTextureReference.h"
#include "graphics/twod/FcTextWatch.h"

#include <cmath>

FC_DEFINE_RESOURCE_CLASS(FcFont, FiResource, GetGraphicsModule)
{
    FC_FIELD(height);
    FC_FIELD(line_spacing);
    FC_FIELD(vertical_padding);
    FC_FIELD_AS(p_texture, FtTextureReference);
    FC_FIELD(glyph_table);
    FC_FIELD(glyphs);
}

// The order fixes the character codes: "start" is at place 6 and so has code 262. Names must be
// lower case, since ParseButtonMarkup folds only the text it compares with them.
const char* const FcFont::kButtonNames[kButtons] = {
    "a", "b",     "x",     "y",       "white",   "black",    "start",     "back",     "l",
    "r", "l-click", "r-click", "l-stick", "r-stick", "dpad-left", "dpad-right", "dpad-up", "dpad-down",
};

// Write and Read share this list, so the names and order of the stored values cannot differ
// between them.
constexpr auto kGlyphFields = [](auto& io, auto& glyph) {
    io("u1", glyph.u1);
    io("v1", glyph.v1);
    io("u2", glyph.u2);
    io("v2", glyph.v2);
    io("offset", glyph.offset);
    io("width", glyph.width);
    io("advance", glyph.advance);
};

FiOutputArchive& Write(FiOutputArchive& archive, const fsGlyph& glyph)
{
    return FcWriteRecord(archive, "fsGlyph", glyph, kGlyphFields);
}

FiInputArchive& Read(FiInputArchive& archive, fsGlyph& glyph)
{
    return FcReadRecord(archive, "fsGlyph", glyph, kGlyphFields);
}

namespace {

constexpr u16 kNewline = 10;
constexpr u16 kOpenBrace = '{';
constexpr u16 kCloseBrace = '}';

// Copies 8-bit text into 16-bit codes, at most limit characters, terminated.
void Widen(const char* text, u16* out, u32 limit)
{
    u32 n = 0;
    if (text != nullptr) {
        for (; n < limit && text[n] != 0; ++n) {
            // The cast through u8 keeps bytes above 127 in range: where char is signed, 0xE9 would
            // otherwise widen to 0xFFE9.
            out[n] = static_cast<u8>(text[n]);
        }
    }
    // n can equal limit here, so out needs room for limit + 1 codes.
    out[n] = 0;
}

u16 FoldToLower(u16 c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDD)) {
        return static_cast<u16>(c + 0x20);
    }
    return c;
}

} // namespace

FcFont::FcFont(const FcFont& other)
    : FiResource(other), height(other.height), line_spacing(other.line_spacing),
      vertical_padding(other.vertical_padding), p_texture(other.p_texture), upper_case_only(other.upper_case_only),
      scale(other.scale), slant(other.slant), letter_spacing(other.letter_spacing), m_queued(other.m_queued)
{
    for (u32 k = 0; k < 4; ++k) {
        colour[k] = other.colour[k];
    }
    // Waiting glyphs are copied too, so a copy made before a Flush draws them as well when it is
    // flushed itself.
    for (u32 i = 0; i < kQueueSize; ++i) {
        m_queue[i] = other.m_queue[i];
    }
    // Own copies whose capacity is their count.
    m_copiedWhole = glyph_table.Assign(other.glyph_table) && glyphs.Assign(other.glyphs);
}

void FcFont::PostLoad()
{
    // A table entry of 0 counts as no glyph of its own; a single letter with another entry turns
    // the folding off.
    upper_case_only = true;
    for (u16 c = 'a'; c <= 'z'; ++c) {
        if (c < glyph_table.count && glyph_table[c] != 0) {
            upper_case_only = false;
            break;
        }
    }
    // A table entry beyond the glyphs would read past them: it draws glyph 0.
    for (u16& entry : glyph_table) {
        // With no glyphs at all every entry becomes 0, and GlyphIndex then reports that there is
        // nothing to draw.
        if (entry >= glyphs.count) {
            entry = 0;
        }
    }
}

u16 FcFont::ParseButtonMarkup(const u16*& cursor)
{
    if (cursor == nullptr) {
        return 0;
    }
    if (*cursor == kOpenBrace) {
        return kOpenBrace;
    }
    u32 best = kButtons;
    u32 bestLength = 0;
    for (u32 i = 0; i < kButtons; ++i) {
        const char* name = kButtonNames[i];
        u32 n = 0;
        // Testing the text for its terminator stops the comparison before it can run past the end.
        while (name[n] != 0 && cursor[n] != 0 && FoldToLower(cursor[n]) == static_cast<u8>(name[n])) {
            ++n;
        }
        // The longest name wins, whatever the table order: for "l-click}" the name "l" fits with
        // length 1, then "l-click" replaces it with length 7.
        if (name[n] == 0 && n > bestLength) {
            best = i;
            bestLength = n;
        }
    }
    if (best == kButtons) {
        return 0;
    }
    cursor += bestLength;
    // The closing brace is optional and a run of them is swallowed whole, so "{a", "{a}" and
    // "{a}}" all give 256.
    while (*cursor == kCloseBrace) {
        ++cursor;
    }
    return static_cast<u16>(kFirstButton + best);
}

bool FcFont::NextCode(const u16*& cursor, u16& code, bool measuring) const
{
    if (*cursor == 0) {
        return false;
    }
    u16 c = *cursor++;
    if (c == kOpenBrace) {
        // When no name fits, this gives code 0 and the cursor stays just after the brace, so the
        // following characters are read as ordinary text.
        c = ParseButtonMarkup(cursor);
    }
    // Folding comes before the range check, so it is the folded code that must lie in the table:
    // 'a' (97) is looked up as 'A' (65). Button codes start at 256 and are not touched.
    if (upper_case_only && ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFF))) {
        c = static_cast<u16>(c - 0x20);
    }
    // Button codes are checked as well: a font draws its button pictures only if its table reaches
    // beyond 256.
    if (c >= glyph_table.count || (measuring && c == 1)) {
        c = 0;
    }
    code = c;
    return true;
}

s32 FcFont::GlyphIndex(u16 code) const
{
    // An empty table, or no glyphs at all, draws nothing.
    if (code >= glyph_table.count || glyphs.count == 0) {
        return -1;
    }
    const u16 index = glyph_table[code];
    // Checked again because the tables are public and can change after PostLoad; glyph 0 exists
    // here, as an empty glyph array has already returned.
    return index < glyphs.count ? static_cast<s32>(index) : 0;
}

const fsGlyph* FcFont::GetGlyph(u16 code) const
{
    // With an empty table even code 0 is out of range, so the result is null.
    const s32 index = GlyphIndex(code < glyph_table.count ? code : 0);
    return index < 0 ? nullptr : &glyphs[static_cast<u32>(index)];
}

void FcFont::DrawText(float x, float y, const char* text, u32 flags)
{
    u16 wide[kTextLimit + 1];
    Widen(text, wide, kTextLimit);
    DrawTextW(x, y, wide, flags);
}

void FcFont::DrawTextW(float x, float y, const u16* text, u32 flags)
{
    if (text == nullptr) {
        return;
    }
    // At scale 1 the pen starts on whole pixels, in keeping with the point sampling that Flush
    // chooses for unslanted text at that scale.
    const bool unscaled = scale == 1.0f;
    if (unscaled) {
        x = std::floor(x);
        y = std::floor(y);
    }
    const float startX = x;
    y += vertical_padding;
    // If both flags of a pair are set, right wins over centre and bottom over middle.
    if (flags & (kAlignRight | kAlignBottom | kAlignCentre | kAlignMiddle)) {
        float w = 0.0f;
        float h = 0.0f;
        MeasureText(text, w, h);
        if (flags & kAlignRight) {
            x -= w;
        } else if (flags & kAlignCentre) {
            x -= w * 0.5f;
        }
        if (flags & kAlignBottom) {
            y -= line_spacing * scale;
        } else if (flags & kAlignMiddle) {
            y -= h * 0.5f;
        }
        // Alignment can bring fractions back: centring a width of 25 at x = 100 gives 87.5, which
        // becomes 87.
        if (unscaled) {
            x = std::floor(x);
            y = std::floor(y);
        }
    }
    if (FcTextWatch* watch = FcTextWatch::Get()) {
        float w = 0.0f;
        float h = 0.0f;
        MeasureText(text, w, h);
        watch->Drawn(*this, text, x, y, x + w, y + h, colour[3]);
    }
    const u16* cursor = text;
    u16 code = 0;
    while (NextCode(cursor, code, false)) {
        if (code == kNewline) {
            x = startX;
            y += line_spacing * scale;
            continue;
        }
        const s32 index = GlyphIndex(code);
        // A code without a glyph leaves the pen where it is.
        if (index < 0) {
            continue;
        }
        const fsGlyph& glyph = glyphs[static_cast<u32>(index)];
        // Making room first keeps the index below inside the queue; a text of 40 glyphs started on
        // an empty queue sends 36 and leaves 4 waiting.
        if (m_queued == kQueueSize) {
            Flush();
        }
        sQueued& entry = m_queue[m_queued++];
        entry.glyph = static_cast<u32>(index);
        entry.x = x + glyph.offset;
        entry.y = y;
        for (u32 k = 0; k < 4; ++k) {
            entry.colour[k] = colour[k];
        }
        // Letter spacing stays outside the scaling: offset 1, advance 9, scale 2 and spacing 1
        // move the pen by 21.
        x += (glyph.offset + glyph.advance) * scale + letter_spacing;
    }
}

void FcFont::MeasureText(const u16* text, float& width, float& h) const
{
    width = 0.0f;
    h = 0.0f;
    if (text == nullptr) {
        return;
    }
    // Lines are measured scaled, so that the unscaled spacing between their
    // characters can be added.
    float line = 0.0f;
    u32 characters = 0;
    // Spacing counts only the gaps between characters: three characters with a sum of 30, at scale
    // 2 and spacing 1, measure 62.
    const auto lineWidth = [&]() {
        return line * scale + (characters > 1 ? static_cast<float>(characters - 1) * letter_spacing : 0.0f);
    };
    const u16* cursor = text;
    u16 code = 0;
    while (NextCode(cursor, code, true)) {
        if (code == kNewline) {
            width = std::fmax(width, lineWidth() + slant * scale);
            h += line_spacing;
            line = 0.0f;
            characters = 0;
            continue;
        }
        const s32 index = GlyphIndex(code);
        if (index >= 0) {
            const fsGlyph& glyph = glyphs[static_cast<u32>(index)];
            line += glyph.offset + glyph.advance;
            ++characters;
        }
    }
    // The last line has no newline to count it, so empty text is still one line high, and text
    // ending in a newline gains an empty line.
    h += line_spacing;
    width = std::fmax(width, lineWidth());
    // Only the height is scaled here, because lineWidth has already scaled the width.
    h *= scale;
}

float FcFont::MeasureTextNarrow(const char* text) const
{
    u16 wide[kTextLimit + 1];
    Widen(text, wide, kTextLimit);
    float width = 0.0f;
    float h = 0.0f;
    MeasureText(wide, width, h);
    return width;
}

FcString FcFont::ToNarrow(const u16* text) const
{
    char narrow[kTextLimit + 1];
    u32 n = 0;
    if (text != nullptr) {
        for (; n < kTextLimit && text[n] != 0; ++n) {
            const u16 c = text[n];
            // Codes without a byte of their own take byte 1, as codes beyond
            // the table do.
            narrow[n] = c >= glyph_table.count || c > 0xFF ? '\x01' : static_cast<char>(static_cast<u8>(c));
        }
    }
    narrow[n] = 0;
    return FcString(narrow);
}

void FcFont::Flush()
{
    if (m_queued == 0) {
        return;
    }
    // Each glyph takes two triangles of three vertices, so this holds a full queue.
    FsPrimitiveVertex vertices[kQueueSize * 6];
    const float H = height * scale;
    const float S = slant * scale;
    u32 n = 0;
    for (u32 i = 0; i < m_queued; ++i) {
        const sQueued& entry = m_queue[i];
        // A copy whose tables were cut short draws what it still has.
        if (entry.glyph >= glyphs.count) {
            continue;
        }
        const fsGlyph& glyph = glyphs[entry.glyph];
        const float W = glyph.width * scale;
        const float x = entry.x;
        const float y = entry.y;
        // Slant shifts only the top edge, by S, and leaves the bottom edge in place. The two
        // triangles share the diagonal from top right to bottom left and wind the same way.
        const float corners[6][4] = {
            {x + S, y, glyph.u1, glyph.v1},     {x + S + W, y, glyph.u2, glyph.v1}, {x, y + H, glyph.u1, glyph.v2},
            {x, y + H, glyph.u1, glyph.v2},     {x + S + W, y, glyph.u2, glyph.v1}, {x + W, y + H, glyph.u2, glyph.v2},
        };
        for (const auto& c : corners) {
            vertices[n++] = FsPrimitiveVertex{c[0],           c[1],           0.0f, entry.colour[0], entry.colour[1],
                                              entry.colour[2], entry.colour[3], c[2], c[3]};
        }
    }
    FsTexture holder;
    holder.image = p_texture.Get();
    // Point sampling suits glyph pixels that map one to one to the screen; scaling or slanting
    // ends that, so smooth sampling takes over.
    holder.flags = scale == 1.0f && slant == 0.0f ? kSharpSampling : kSmoothSampling;
    FsPrimitiveList list;
    // The list points at locals of this function, so the device must be finished with them when
    // DrawPrimitives returns.
    list.texture = &holder;
    list.state = FsPrimitiveList::kBlendAlpha;
    list.primitive_kind = FsPrimitiveList::kTriangleList;
    list.vertex_count = n;
    list.vertices = vertices;
    if (FiGraphicsDevice* device = GetApplicationGraphicsDevice()) {
        if (n != 0) {
            device->DrawPrimitives(list);
        }
    }
    // Emptied even when there is no device: DrawTextW relies on a free entry after flushing, and a
    // queue left full would make it write past the end.
    m_queued = 0;
}
