// Fonts: the character mapping, markups, measuring, the queue and its
// flushes, alignment, narrow text, copies and the stored form, against a
// device that keeps what it is handed.
#include "ParticleTestSupport.h"
#include "PrimitiveCapture.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "core/objectfile/FcXmlObjectWriter.h"
#include "graphics/twod/FcFont.h"
#include "graphics/xbox/device/fcTextureXbox.h"

#include <string>
#include <vector>

namespace {

// A font made in code: glyph 0 is the box; glyph i has offset 1, width 6 and
// advance 5 + i mod 3, and a texture rectangle of its own. The table maps
// the printable ASCII codes, 0xC0-0xFF and the buttons to glyphs of their
// own (tableSize entries; codes beyond the glyphs map to the box).
tOwned<FcFont> MakeFont(u32 tableSize = 274, bool lowerCase = true)
{
    tOwned<FcFont> font(FcFont::Create());
    font->height = 10.0f;
    font->line_spacing = 15.0f;
    fsGlyph box{0.0f, 0.0f, 0.01f, 0.1f, 0.0f, 4.0f, 5.0f};
    font->glyphs.Add(box);
    for (u32 c = 0; c < tableSize; ++c) {
        font->glyph_table.Add(0);
    }
    for (u32 c = 1; c < tableSize; ++c) {
        const bool printable = (c >= 32 && c < 127) || (c >= 0xC0 && c <= 0xFF) || c >= 256;
        const bool small = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFF);
        if (!printable || (small && !lowerCase)) {
            continue;
        }
        const u32 i = font->glyphs.count;
        const float u = static_cast<float>(i) / 512.0f;
        font->glyphs.Add(fsGlyph{u, 0.25f, u + 0.001f, 0.5f, 1.0f, 6.0f, 5.0f + static_cast<float>(i % 3)});
        font->glyph_table[c] = static_cast<u16>(i);
    }
    font->PostLoad();
    return font;
}

std::vector<u16> Wide(const char* text)
{
    std::vector<u16> codes;
    for (const char* p = text; *p != 0; ++p) {
        codes.push_back(static_cast<u8>(*p));
    }
    codes.push_back(0);
    return codes;
}

// The glyphs a text queues, as glyph indices.
std::vector<u32> Queued(FcFont& font, const char* text)
{
    const std::vector<u16> codes = Wide(text);
    font.DrawTextW(0.0f, 0.0f, codes.data(), 0);
    std::vector<u32> glyphs;
    for (u32 i = 0; i < font.GetQueuedCount(); ++i) {
        glyphs.push_back(font.GetQueued(i).glyph);
    }
    font.Flush();
    return glyphs;
}

// The sum of offset + advance over the text's glyphs.
float Advance(const FcFont& font, const char* text)
{
    float sum = 0.0f;
    for (const char* p = text; *p != 0; ++p) {
        const fsGlyph* g = font.GetGlyph(static_cast<u8>(*p));
        sum += g->offset + g->advance;
    }
    return sum;
}

} // namespace

// Letter spacing: screen pixels between neighbouring characters of a line,
// whatever the scale; measuring counts the gaps (not one after the last
// character), so that aligned text keeps its edge.
TEST(Font, LetterSpacingBetweenCharacters)
{
    tOwned<FcFont> font = MakeFont();
    const char* text = "abc\nde";
    const std::vector<u16> codes = Wide(text);
    const float abc = Advance(*font, "abc");
    const float de = Advance(*font, "de");
    const struct {
        float scale;
        float spacing;
    } cases[] = {{1.0f, 0.0f}, {1.0f, 3.0f}, {1.3f, 2.0f}, {0.75f, 5.0f}, {1.0f, -1.0f}};
    for (const auto& c : cases) {
        font->scale = c.scale;
        font->letter_spacing = c.spacing;
        font->DrawTextW(10.0f, 0.0f, codes.data(), 0);
        ASSERT_EQ(font->GetQueuedCount(), 5u);
        // Each glyph starts where the previous one's scaled advance and the
        // spacing end; a new line starts again at x.
        float x = 10.0f;
        for (u32 i = 0; i < 3; ++i) {
            const fsGlyph* g = font->GetGlyph(static_cast<u8>(text[i]));
            EXPECT_FLOAT_EQ(font->GetQueued(i).x, x + g->offset) << c.scale << " " << c.spacing << " " << i;
            x += (g->offset + g->advance) * c.scale + c.spacing;
        }
        EXPECT_FLOAT_EQ(font->GetQueued(3).x, 10.0f + font->GetGlyph('d')->offset) << c.scale << " " << c.spacing;
        font->Flush();
        float width = 0.0f;
        float height = 0.0f;
        font->MeasureText(codes.data(), width, height);
        EXPECT_FLOAT_EQ(width, std::max(abc * c.scale + 2.0f * c.spacing, de * c.scale + c.spacing))
            << c.scale << " " << c.spacing;
        EXPECT_FLOAT_EQ(font->MeasureTextNarrow("a"), Advance(*font, "a") * c.scale)
            << "one character has no gap";
        // Right-aligned, the last glyph ends at x.
        font->DrawText(200.0f, 0.0f, "abc", FcFont::kAlignRight);
        const fsGlyph* last = font->GetGlyph('c');
        EXPECT_NEAR(font->GetQueued(2).x - last->offset + (last->offset + last->advance) * c.scale, 200.0f, 1.0f)
            << c.scale << " " << c.spacing;
        font->Flush();
    }
}

TEST(Font, ThirtySevenGlyphsFlushTheFirstThirtySix)
{
    tcCaptureScope scope;
    tOwned<FcFont> font = MakeFont();
    const std::string text(37, 'a');
    font->DrawText(0.0f, 0.0f, text.c_str(), 0);
    ASSERT_EQ(scope.device.draws.size(), 1u);
    EXPECT_EQ(scope.device.draws[0].vertices.size(), 216u);
    EXPECT_EQ(font->GetQueuedCount(), 1u) << "the 37th waits for the next flush";
    font->Flush();
    ASSERT_EQ(scope.device.draws.size(), 2u);
    EXPECT_EQ(scope.device.draws[1].vertices.size(), 6u);
    EXPECT_EQ(font->GetQueuedCount(), 0u);
    font->Flush();
    EXPECT_EQ(scope.device.draws.size(), 2u) << "an empty queue draws nothing";
    // Without a device the queue is emptied all the same.
    SetApplicationGraphicsDevice(nullptr);
    font->DrawText(0.0f, 0.0f, "abc", 0);
    font->Flush();
    EXPECT_EQ(font->GetQueuedCount(), 0u);
}

TEST(Font, ButtonMarkups)
{
    tOwned<FcFont> font = MakeFont();
    auto g = [&](u16 code) { return static_cast<u32>(font->glyph_table[code]); };
    const struct {
        const char* text;
        std::vector<u32> glyphs;
    } cases[] = {
        {"{A}", {g(256)}},
        {"{a}", {g(256)}},
        {"{start}}}x", {g(262), g('x')}},         // every closing brace is taken
        {"{xy}", {g(258), g('y'), g('}')}},        // a name is matched as a prefix
        {"{{a}", {g('{'), g(256)}},                // {{ is a brace, then a markup
        {"{foo}", {0u, g('f'), g('o'), g('o'), g('}')}}, // no name: character 0's glyph
        {"{l}{l-stick}{l-click}", {g(264), g(268), g(266)}}, // the longest name wins
        {"{DPAD-UP}{dpad-down", {g(272), g(273)}}, // no closing brace needed
        {"{white}{black}{back}{r}{r-click}{r-stick}{dpad-left}{dpad-right}{b}{y}",
         {g(260), g(261), g(263), g(265), g(267), g(269), g(270), g(271), g(257), g(259)}},
        {"{", {0u}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Queued(*font, c.text), c.glyphs) << c.text;
    }
    // The parser on its own: where the cursor ends.
    const std::vector<u16> text = Wide("start}}}x");
    const u16* cursor = text.data();
    EXPECT_EQ(FcFont::ParseButtonMarkup(cursor), 262);
    EXPECT_EQ(*cursor, 'x');
    const std::vector<u16> none = Wide("foo}");
    cursor = none.data();
    EXPECT_EQ(FcFont::ParseButtonMarkup(cursor), 0);
    EXPECT_EQ(cursor, none.data());
    const std::vector<u16> brace = Wide("{a}");
    cursor = brace.data();
    EXPECT_EQ(FcFont::ParseButtonMarkup(cursor), '{');
    EXPECT_EQ(cursor, brace.data());
}

TEST(Font, MeasuringTwoLines)
{
    tOwned<FcFont> font = MakeFont();
    const float ab = Advance(*font, "ab");
    const float cd = Advance(*font, "cd");
    ASSERT_NE(ab, cd);
    const std::vector<u16> text = Wide("ab\ncd");
    const struct {
        float scale;
        float slant;
    } cases[] = {{1.0f, 0.0f}, {2.0f, 0.0f}, {1.0f, 3.0f}, {1.5f, 4.0f}, {0.5f, -1.0f}};
    for (const auto& c : cases) {
        font->scale = c.scale;
        font->slant = c.slant;
        float width = 0.0f;
        float height = 0.0f;
        font->MeasureText(text.data(), width, height);
        // The slant is added to every line but the last.
        EXPECT_FLOAT_EQ(width, std::max(ab + c.slant, cd) * c.scale) << c.scale << " " << c.slant;
        EXPECT_FLOAT_EQ(height, 2.0f * 15.0f * c.scale) << c.scale << " " << c.slant;
    }
    font->scale = 1.0f;
    font->slant = 0.0f;
    float width = -1.0f;
    float height = -1.0f;
    const u16 empty[1] = {0};
    font->MeasureText(empty, width, height);
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 15.0f) << "one line";
    font->MeasureText(nullptr, width, height);
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);
    EXPECT_FLOAT_EQ(font->MeasureTextNarrow("ab\ncd"), std::max(ab, cd));
    EXPECT_EQ(font->MeasureTextNarrow(nullptr), 0.0f);
}

TEST(Font, Alignment)
{
    tOwned<FcFont> font = MakeFont();
    const float w = Advance(*font, "abc");
    const struct {
        u32 flags;
        float x;
        float y;
    } cases[] = {
        {0, 100.0f, 50.0f},
        {FcFont::kAlignRight, 100.0f - w, 50.0f},
        {FcFont::kAlignCentre, std::floor(100.0f - w * 0.5f), 50.0f},
        {FcFont::kAlignRight | FcFont::kAlignCentre, 100.0f - w, 50.0f}, // right wins
        {FcFont::kAlignBottom, 100.0f, 35.0f},
        {FcFont::kAlignMiddle, 100.0f, 42.0f},                           // half of 15, floored
        {FcFont::kAlignBottom | FcFont::kAlignMiddle, 100.0f, 35.0f},    // bottom wins
        {FcFont::kAlignCentre | FcFont::kAlignMiddle, std::floor(100.0f - w * 0.5f), 42.0f},
    };
    for (const auto& c : cases) {
        font->DrawText(100.4f, 50.9f, "abc", c.flags);
        ASSERT_EQ(font->GetQueuedCount(), 3u);
        EXPECT_EQ(font->GetQueued(0).x, c.x + 1.0f) << c.flags << " (the glyph's offset is added)";
        EXPECT_EQ(font->GetQueued(0).y, c.y) << c.flags;
        font->Flush();
    }
    // A right-aligned text of two lines: the first ends at x, the second
    // starts where the text would have started unaligned.
    font->DrawText(200.0f, 0.0f, "abc\nd", FcFont::kAlignRight);
    EXPECT_EQ(font->GetQueued(0).x, 200.0f - w + 1.0f);
    EXPECT_EQ(font->GetQueued(3).x, 201.0f);
    EXPECT_EQ(font->GetQueued(3).y, 15.0f);
    font->Flush();
    // At any other scale nothing is floored; the padding is added first.
    font->vertical_padding = 2.0f;
    font->scale = 1.5f;
    font->DrawText(100.4f, 50.9f, "a", 0);
    EXPECT_FLOAT_EQ(font->GetQueued(0).x, 101.4f);
    EXPECT_FLOAT_EQ(font->GetQueued(0).y, 52.9f);
    font->Flush();
}

TEST(Font, TheQuadsOfAFlush)
{
    tcCaptureScope scope;
    tOwned<FcFont> font = MakeFont();
    FcResourcePtr texture;
    texture = fcTextureXbox::Create();
    font->p_texture = texture.Get();
    const fsGlyph& a = *font->GetGlyph('a');
    const struct {
        float scale;
        float slant;
        u32 flags;
    } cases[] = {{1.0f, 0.0f, 7u}, {1.5f, 0.0f, 6u}, {1.0f, 2.0f, 6u}, {2.0f, 3.0f, 6u}};
    for (const auto& c : cases) {
        scope.device.draws.clear();
        font->scale = c.scale;
        font->slant = c.slant;
        font->colour[0] = 0.5f;
        font->DrawText(10.0f, 20.0f, "a", 0);
        font->colour[0] = 1.0f;
        font->Flush();
        ASSERT_EQ(scope.device.draws.size(), 1u);
        const tcPrimitiveCapture::sDraw& draw = scope.device.draws[0];
        EXPECT_EQ(draw.image, texture.Get());
        EXPECT_EQ(draw.flags, c.flags) << c.scale << " " << c.slant;
        EXPECT_EQ(draw.state, FsPrimitiveList::kBlendAlpha);
        EXPECT_EQ(draw.kind, FsPrimitiveList::kTriangleList);
        ASSERT_EQ(draw.vertices.size(), 6u);
        const float x = 10.0f + a.offset; // not scaled
        const float y = 20.0f;
        const float W = a.width * c.scale;
        const float H = 10.0f * c.scale;
        const float S = c.slant * c.scale;
        const float expected[6][4] = {{x + S, y, a.u1, a.v1},     {x + S + W, y, a.u2, a.v1},
                                      {x, y + H, a.u1, a.v2},     {x, y + H, a.u1, a.v2},
                                      {x + S + W, y, a.u2, a.v1}, {x + W, y + H, a.u2, a.v2}};
        for (u32 v = 0; v < 6; ++v) {
            EXPECT_FLOAT_EQ(draw.vertices[v].x, expected[v][0]) << v;
            EXPECT_FLOAT_EQ(draw.vertices[v].y, expected[v][1]) << v;
            EXPECT_EQ(draw.vertices[v].z, 0.0f);
            EXPECT_EQ(draw.vertices[v].u, expected[v][2]) << v;
            EXPECT_EQ(draw.vertices[v].v, expected[v][3]) << v;
            EXPECT_EQ(draw.vertices[v].r, 0.5f) << "the colour when it was queued";
            EXPECT_EQ(draw.vertices[v].a, 1.0f);
        }
    }
    EXPECT_EQ(texture.Get()->GetReferenceCount(), 2) << "the draw's reference is given back";
}

TEST(Font, UpperCaseOnlyFonts)
{
    tOwned<FcFont> font = MakeFont(274, false);
    EXPECT_TRUE(font->upper_case_only);
    EXPECT_EQ(Queued(*font, "abc\xE9"), Queued(*font, "ABC\xC9"));
    EXPECT_NE(font->glyph_table['A'], 0);
    tOwned<FcFont> mixed = MakeFont();
    EXPECT_FALSE(mixed->upper_case_only);
    EXPECT_NE(Queued(*mixed, "a"), Queued(*mixed, "A"));
}

TEST(Font, ASmallTableHasNoNewline)
{
    // With ten entries or fewer the newline (10) is beyond the table: it is
    // drawn as character 0, on the same line.
    tOwned<FcFont> font = MakeFont(10);
    font->DrawText(0.0f, 0.0f, "a\nb", 0);
    ASSERT_EQ(font->GetQueuedCount(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(font->GetQueued(i).glyph, 0u);
        EXPECT_EQ(font->GetQueued(i).y, 0.0f);
    }
    font->Flush();
    tOwned<FcFont> eleven = MakeFont(11);
    eleven->DrawText(0.0f, 0.0f, "a\nb", 0);
    ASSERT_EQ(eleven->GetQueuedCount(), 2u);
    EXPECT_EQ(eleven->GetQueued(1).y, 15.0f);
    eleven->Flush();
}

TEST(Font, NarrowText)
{
    tOwned<FcFont> font = MakeFont();
    const struct {
        std::vector<u16> text;
        std::string narrow;
    } cases[] = {
        {{'a', 'b', 0}, "ab"},
        {{0xE9, 'x', 0}, "\xE9x"},
        {{274, 'x', 0}, "\x01x"},  // the table's count: beyond it
        {{256, 'x', 0}, "\x01x"},  // in the table but without a byte
        {{0xFFFF, 0}, "\x01"},
        {{0}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(font->ToNarrow(c.text.data()).GetChars()), c.narrow);
    }
    EXPECT_EQ(std::string(font->ToNarrow(nullptr).GetChars()), "");
    std::vector<u16> longText(600, 'q');
    longText.push_back(0);
    EXPECT_EQ(font->ToNarrow(longText.data()).GetLength(), 511u);
    tOwned<FcFont> small = MakeFont(100);
    const u16 code[2] = {0xE9, 0};
    EXPECT_EQ(std::string(small->ToNarrow(code).GetChars()), "\x01");
}

TEST(Font, NullAndLongText)
{
    tcCaptureScope scope;
    tOwned<FcFont> font = MakeFont();
    font->DrawTextW(0.0f, 0.0f, nullptr, FcFont::kAlignRight);
    font->DrawText(0.0f, 0.0f, nullptr, 0);
    EXPECT_EQ(font->GetQueuedCount(), 0u);
    const std::string text(600, 'w');
    font->DrawText(0.0f, 0.0f, text.c_str(), 0);
    font->Flush();
    u32 vertices = 0;
    for (const auto& draw : scope.device.draws) {
        vertices += static_cast<u32>(draw.vertices.size());
    }
    EXPECT_EQ(vertices, 511u * 6u) << "8-bit text stops after 511 characters";
}

TEST(Font, BadTablesDrawTheBoxOrNothing)
{
    // An entry beyond the glyphs becomes glyph 0 when the font is loaded.
    tOwned<FcFont> font = MakeFont();
    font->glyph_table['a'] = 9999;
    font->PostLoad();
    EXPECT_EQ(font->glyph_table['a'], 0);
    EXPECT_EQ(Queued(*font, "a"), std::vector<u32>{0u});
    // One made in code without loading draws the box for it as well.
    font->glyph_table['b'] = 5000;
    EXPECT_EQ(Queued(*font, "b"), std::vector<u32>{0u});
    // No table, or no glyphs: nothing is drawn or measured.
    tOwned<FcFont> empty(FcFont::Create());
    empty->PostLoad();
    EXPECT_TRUE(Queued(*empty, "abc").empty());
    float width = 0.0f;
    float height = 0.0f;
    const std::vector<u16> text = Wide("abc\nd");
    empty->MeasureText(text.data(), width, height);
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 15.0f);
    tOwned<FcFont> glyphless(FcFont::Create());
    glyphless->glyph_table.Add(0);
    glyphless->glyph_table.Add(3);
    glyphless->PostLoad();
    EXPECT_TRUE(Queued(*glyphless, "\x01\x01").empty());
}

TEST(Font, ACopyDrawsWithItsOwnGlyphs)
{
    tcCaptureScope scope;
    tOwned<FcFont> font = MakeFont();
    font->scale = 1.5f;
    font->colour[2] = 0.25f;
    font->letter_spacing = 3.0f;
    font->DrawText(5.0f, 5.0f, "ab", 0);
    tOwned<FcFont> copy(static_cast<FcFont*>(font->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), FcString()) << "a copy is unnamed";
    EXPECT_EQ(copy->glyph_table.count, font->glyph_table.count);
    EXPECT_EQ(copy->glyph_table.capacity, copy->glyph_table.count);
    EXPECT_EQ(copy->glyphs.capacity, copy->glyphs.count);
    EXPECT_NE(copy->glyphs.items, font->glyphs.items);
    EXPECT_EQ(copy->scale, 1.5f);
    EXPECT_EQ(copy->colour[2], 0.25f);
    EXPECT_EQ(copy->letter_spacing, 3.0f);
    ASSERT_EQ(copy->GetQueuedCount(), 2u);
    // The queued glyphs are the copy's: a change to its glyphs shows in its
    // draw, not in the original's.
    const u32 glyph = copy->GetQueued(0).glyph;
    copy->glyphs[glyph].u1 = 0.75f;
    font.reset();
    copy->Flush();
    ASSERT_EQ(scope.device.draws.size(), 1u);
    EXPECT_EQ(scope.device.draws[0].vertices[0].u, 0.75f);
}

TEST(Font, TheStoredFormBothWays)
{
    tOwned<FcFont> font = MakeFont();
    font->height = 26.0f;
    font->line_spacing = 30.0f;
    font->vertical_padding = 1.5f;
    for (bool text : {false, true}) {
        FcMemoryOutputFile out;
        ASSERT_TRUE(text ? WriteXmlObject(&out, font.get(), FiObject::GetStaticClass())
                         : WriteBinaryObject(&out, font.get(), FiObject::GetStaticClass()));
        FcMemoryInputFile in(out.GetData(), out.GetSize());
        tOwned<FcFont> back(CastObject<FcFont>(text ? ReadXmlObject(FcFont::GetStaticClass(), &in)
                                                    : ReadBinaryObject(&in, FcFont::GetStaticClass())));
        ASSERT_NE(back, nullptr) << text;
        EXPECT_EQ(back->height, 26.0f);
        EXPECT_EQ(back->line_spacing, 30.0f);
        EXPECT_EQ(back->vertical_padding, 1.5f);
        ASSERT_EQ(back->glyph_table.count, 274u);
        ASSERT_EQ(back->glyphs.count, font->glyphs.count);
        for (u32 i = 0; i < 274; ++i) {
            ASSERT_EQ(back->glyph_table[i], font->glyph_table[i]) << i;
        }
        for (u32 i = 0; i < font->glyphs.count; ++i) {
            const fsGlyph& a = font->glyphs[i];
            const fsGlyph& b = back->glyphs[i];
            ASSERT_TRUE(a.u1 == b.u1 && a.v1 == b.v1 && a.u2 == b.u2 && a.v2 == b.v2 && a.offset == b.offset &&
                        a.width == b.width && a.advance == b.advance)
                << i;
        }
        EXPECT_FALSE(back->upper_case_only);
    }
}
