/*
 * Turns glyphs drawn as text into font objects, each with a packed texture and a table from
 * character code to glyph, and writes them to files. For each style WriteFonts has MakeFont
 * collect the scaled pictures of letters, accented letters and buttons, while MakeIconFont does
 * the same for the online icons. Both pass their list to BuildFont, which packs the pictures,
 * copies their texels and fills the tables. A picture's place in the list becomes its glyph index,
 * so the box for lacking codes must come first. WriteFonts owns each finished font and destroys it
 * after writing.
 */
#include "tools/mkcontent/gui/FontContent.h"

#include "graphics/twod/FcFont.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/TextureFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The design's grid: two rows for accents over capitals, seven from the cap
// line to the base line, two below it.
constexpr u32 kAccentRows = 2;
constexpr u32 kBodyRows = 7;
// Eleven rows: accents in 0 and 1, the body in 2 to 8 and descenders in 9 and 10. The button
// pictures use the same number as their side, with coordinates that count on eleven.
constexpr u32 kDesignRows = kAccentRows + kBodyRows + 2;
// The table reaches up to the last button, so a code given to a picture must be below this size.
constexpr u32 kTableSize = FcFont::kFirstButton + FcFont::kButtons;

// One glyph of the design: nine rows of up to five columns ('#' set).
struct sGlyphDesign {
    u16 code;
    // Rows may be shorter than the others or empty, and what they leave out stays clear. The
    // longest row sets the glyph's width, so dots at the end of a row count: the space is three
    // columns wide because of its dots alone.
    const char* rows[9];
};

// Each glyph: its code, then nine rows of up to five columns: seven rows from
// the cap line to the base line, then two rows below it.
const sGlyphDesign kLetters[] = {
    {' ', {"...", "...", "...", "...", "...", "...", "...", "", ""}},
    {'!', {"#", "#", "#", "#", "#", ".", "#", "", ""}},
    {'"', {"#.#", "#.#", "", "", "", "", "", "", ""}},
    {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#.", "", ""}},
    {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#..", "", ""}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##", "", ""}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#", "", ""}},
    {'\'', {"#", "#", "", "", "", "", "", "", ""}},
    {'(', {"..#", ".#.", "#..", "#..", "#..", ".#.", "..#", "", ""}},
    {')', {"#..", ".#.", "..#", "..#", "..#", ".#.", "#..", "", ""}},
    {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", ".....", "", ""}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", ".....", "", ""}},
    {',', {"..", "..", "..", "..", "..", ".#", ".#", "#.", ""}},
    {'-', {"....", "....", "....", "####", "....", "....", "....", "", ""}},
    {'.', {".", ".", ".", ".", ".", ".", "#", "", ""}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", ".....", "", ""}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###.", "", ""}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###.", "", ""}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####", "", ""}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###.", "", ""}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#.", "", ""}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###.", "", ""}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###.", "", ""}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#...", "", ""}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###.", "", ""}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##..", "", ""}},
    {':', {".", ".", "#", ".", ".", "#", ".", "", ""}},
    {';', {"..", "..", ".#", "..", "..", ".#", ".#", "#.", ""}},
    {'<', {"...#", "..#.", ".#..", "#...", ".#..", "..#.", "...#", "", ""}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", ".....", "", ""}},
    {'>', {"#...", ".#..", "..#.", "...#", "..#.", ".#..", "#...", "", ""}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#..", "", ""}},
    {'@', {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".####", "", ""}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "", ""}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####.", "", ""}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###.", "", ""}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###..", "", ""}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####", "", ""}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#....", "", ""}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####", "", ""}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "", ""}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "", ""}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##..", "", ""}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#", "", ""}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####", "", ""}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#", "", ""}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "", ""}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###.", "", ""}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#....", "", ""}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#", "", ""}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#", "", ""}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####.", "", ""}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "", ""}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###.", "", ""}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#..", "", ""}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#.", "", ""}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#", "", ""}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#..", "", ""}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####", "", ""}},
    {'[', {"###", "#..", "#..", "#..", "#..", "#..", "###", "", ""}},
    {'\\', {".....", "#....", ".#...", "..#..", "...#.", "....#", ".....", "", ""}},
    {']', {"###", "..#", "..#", "..#", "..#", "..#", "###", "", ""}},
    {'^', {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", ".....", "", ""}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####", ""}},
    {'`', {"#.", ".#", "", "", "", "", "", "", ""}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", "", ""}},
    {'b', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####.", "", ""}},
    {'c', {"....", "....", ".###", "#...", "#...", "#...", ".###", "", ""}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####", "", ""}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", "", ""}},
    {'f', {"..##", ".#..", "###.", ".#..", ".#..", ".#..", ".#..", "", ""}},
    {'g', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "#...#", ".###."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#", "", ""}},
    {'i', {".#.", "...", "##.", ".#.", ".#.", ".#.", "###", "", ""}},
    {'j', {"...#", "....", "..##", "...#", "...#", "...#", "...#", "#..#", ".##."}},
    {'k', {"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#", "", ""}},
    {'l', {"##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "", ""}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#...#", "", ""}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", "", ""}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", "", ""}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'q', {".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "....#", "....#"}},
    {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#...", "", ""}},
    {'s', {"....", "....", ".###", "#...", ".##.", "...#", "###.", "", ""}},
    {'t', {".#..", ".#..", "###.", ".#..", ".#..", ".#.#", "..#.", "", ""}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", "", ""}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#..", "", ""}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#.", "", ""}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "", ""}},
    {'y', {".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", "#...#", ".###."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####", "", ""}},
    {'{', {"..#", ".#.", ".#.", "#..", ".#.", ".#.", "..#", "", ""}},
    {'|', {"#", "#", "#", "#", "#", "#", "#", "", ""}},
    {'}', {"#..", ".#.", ".#.", "..#", ".#.", ".#.", "#..", "", ""}},
    {'~', {".....", ".....", ".#...", "#.#.#", "...#.", ".....", ".....", "", ""}},
    // Latin-1 punctuation the languages use.
    {0xA1, {"#", ".", "#", "#", "#", "#", "#", "", ""}},                                     // inverted !
    {0xBF, {"..#..", ".....", "..#..", ".#...", "#....", "#...#", ".###.", "", ""}},         // inverted ?
    {0xDF, {".##.", "#..#", "#..#", "#.#.", "#..#", "#..#", "#.#.", "", ""}},                  // sharp s
    {0xAB, {".....", "..#.#", ".#.#.", "#.#..", ".#.#.", "..#.#", ".....", "", ""}},         // <<
    {0xBB, {".....", "#.#..", ".#.#.", "..#.#", ".#.#.", "#.#..", ".....", "", ""}},         // >>
};

// Accents, centred over the letter.
enum eAccent { kGrave, kAcute, kCircumflex, kDiaeresis, kTilde, kCedilla };
// Indexed by eAccent, so the order must match. The two rows of an accent must be equally long,
// because DrawAccented measures only the first one.
const char* const kAccentRowsOf[][2] = {
    {"#..", ".#."}, {"..#", ".#."}, {".#.", "#.#"}, {"#.#", "..."}, {".##.#", "#.##."}, {".#.", "#.."},
};

// The base must have a design in kLetters, since DrawAccented uses the design it finds without
// testing for null.
struct sAccented {
    u16 code;
    char base;
    eAccent accent;
};

// The accented letters and their languages.
enum : u32 { kFrench = 1, kSpanish = 2, kItalian = 4, kGerman = 8, kAllLanguages = 15 };
// The languages are bits, and a font takes the letter when it shares at least one of them with its
// style.
struct sLanguageLetter {
    sAccented letter;
    u32 languages;
};
// Each code should appear once. A second entry would add another picture to the texture, and the
// code would then lead to the later one.
const sLanguageLetter kAccentedLetters[] = {
    {{0xC0, 'A', kGrave}, kFrench | kItalian},      {{0xC1, 'A', kAcute}, kSpanish},
    {{0xC4, 'A', kDiaeresis}, kGerman},             {{0xD6, 'O', kDiaeresis}, kGerman},
    {{0xE4, 'a', kDiaeresis}, kGerman},             {{0xF6, 'o', kDiaeresis}, kGerman},
    {{0xC2, 'A', kCircumflex}, kFrench},            {{0xC7, 'C', kCedilla}, kFrench},
    {{0xC8, 'E', kGrave}, kFrench | kItalian},      {{0xC9, 'E', kAcute}, kAllLanguages},
    {{0xCA, 'E', kCircumflex}, kFrench},            {{0xCB, 'E', kDiaeresis}, kFrench},
    {{0xCC, 'I', kGrave}, kItalian},                {{0xCD, 'I', kAcute}, kSpanish},
    {{0xCE, 'I', kCircumflex}, kFrench},            {{0xCF, 'I', kDiaeresis}, kFrench},
    {{0xD1, 'N', kTilde}, kSpanish},                {{0xD2, 'O', kGrave}, kItalian},
    {{0xD3, 'O', kAcute}, kSpanish},                {{0xD4, 'O', kCircumflex}, kFrench},
    {{0xD9, 'U', kGrave}, kFrench | kItalian},      {{0xDA, 'U', kAcute}, kSpanish},
    {{0xDB, 'U', kCircumflex}, kFrench},            {{0xDC, 'U', kDiaeresis}, kFrench | kSpanish | kGerman},
    {{0xE0, 'a', kGrave}, kFrench | kItalian},      {{0xE1, 'a', kAcute}, kSpanish},
    {{0xE2, 'a', kCircumflex}, kFrench},            {{0xE7, 'c', kCedilla}, kFrench},
    {{0xE8, 'e', kGrave}, kFrench | kItalian},      {{0xE9, 'e', kAcute}, kAllLanguages},
    {{0xEA, 'e', kCircumflex}, kFrench},            {{0xEB, 'e', kDiaeresis}, kFrench},
    {{0xEC, 'i', kGrave}, kItalian},                {{0xED, 'i', kAcute}, kSpanish},
    {{0xEE, 'i', kCircumflex}, kFrench},            {{0xEF, 'i', kDiaeresis}, kFrench},
    {{0xF1, 'n', kTilde}, kSpanish},                {{0xF2, 'o', kGrave}, kItalian},
    {{0xF3, 'o', kAcute}, kSpanish},                {{0xF4, 'o', kCircumflex}, kFrench},
    {{0xF9, 'u', kGrave}, kFrench | kItalian},      {{0xFA, 'u', kAcute}, kSpanish},
    {{0xFB, 'u', kCircumflex}, kFrench},            {{0xFC, 'u', kDiaeresis}, kFrench | kSpanish | kGerman},
};
// The punctuation of the languages, and the German sharp s.
const struct {
    // This list only selects. The drawing comes from kLetters, so a new code needs a design there
    // too, and a design from 0x80 up that isn't listed here goes into no font.
    u16 code;
    u32 languages;
} kLanguagePunctuation[] = {
    {0xA1, kSpanish}, {0xBF, kSpanish}, {0xAB, kFrench}, {0xBB, kFrench}, {0xDF, kGerman},
};

// A picture of the design: ARGB texels, row by row.
struct sPicture {
    // The texels number width * height, and At doesn't check its coordinates, so callers must stay
    // inside. Texels that nothing draws on stay 0, fully transparent.
    u32 width = 0;
    u32 height = 0;
    std::vector<u32> argb;

    sPicture() = default;
    sPicture(u32 w, u32 h) : width(w), height(h), argb(static_cast<size_t>(w) * h, 0u) {}
    u32& At(u32 x, u32 y) { return argb[static_cast<size_t>(y) * width + x]; }
    u32 At(u32 x, u32 y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

constexpr u32 kInk = 0xFFFFFFFFu;

const sGlyphDesign* FindDesign(u16 code)
{
    for (const sGlyphDesign& design : kLetters) {
        if (design.code == code) {
            return &design;
        }
    }
    return nullptr;
}

// A letter of the design on the full grid, as wide as its widest row.
sPicture DrawDesign(const sGlyphDesign& design)
{
    // Starts at 1 so that a design with only empty rows still has a picture with some width.
    u32 width = 1;
    for (const char* row : design.rows) {
        width = std::max(width, static_cast<u32>(std::strlen(row)));
    }
    sPicture picture(width, kDesignRows);
    for (u32 r = 0; r < 9; ++r) {
        const char* row = design.rows[r];
        for (u32 c = 0; row[c] != 0; ++c) {
            if (row[c] == '#') {
                // Design row 0 lands in grid row 2 and design row 8 in grid row 10, the last one.
                // The two rows above stay free for the accent of a capital.
                picture.At(c, kAccentRows + r) = kInk;
            }
        }
    }
    return picture;
}

// An accented letter: the base letter with the accent above it (over a
// capital in the accent rows, over a small letter in place of what the base
// has there, such as the dot of i), or the cedilla below it.
sPicture DrawAccented(const sAccented& letter)
{
    sPicture picture = DrawDesign(*FindDesign(static_cast<u8>(letter.base)));
    const bool capital = letter.base >= 'A' && letter.base <= 'Z';
    const char* const* rows = kAccentRowsOf[letter.accent];
    // Capitals get the accent in grid rows 0 and 1, above the body. Small letters get it in rows 2
    // and 3, which are the top two rows of their own design.
    u32 top = capital ? 0 : kAccentRows;
    if (letter.accent == kCedilla) {
        top = kAccentRows + kBodyRows;
    } else if (!capital) {
        // Clears those two rows first: without this the dot of i, which sits in grid row 2, would
        // show through the accent. The bodies of the small letters used here begin in row 4 and
        // are left alone.
        for (u32 r = top; r < top + 2; ++r) {
            for (u32 c = 0; c < picture.width; ++c) {
                picture.At(c, r) = 0;
            }
        }
    }
    const u32 accentWidth = static_cast<u32>(std::strlen(rows[0]));
    // Centred with the remainder dropped: an accent of 3 columns starts at column 1 over a letter
    // of 5, and at column 0 under the c, which is 4 wide. An accent wider than its letter would
    // start at 0 and be cut off by the loop below.
    const u32 left = picture.width > accentWidth ? (picture.width - accentWidth) / 2 : 0;
    for (u32 r = 0; r < 2; ++r) {
        for (u32 c = 0; c < accentWidth && left + c < picture.width; ++c) {
            if (rows[r][c] == '#') {
                picture.At(left + c, top + r) = kInk;
            }
        }
    }
    return picture;
}

// The box drawn for codes the font lacks.
sPicture DrawBox()
{
    sPicture picture(4, kDesignRows);
    // The box spans grid rows 2 to 8, the height of a capital, and stands on the base line.
    for (u32 r = kAccentRows; r < kAccentRows + kBodyRows; ++r) {
        for (u32 c = 0; c < 4; ++c) {
            const bool edge = c == 0 || c == 3 || r == kAccentRows || r == kAccentRows + kBodyRows - 1;
            picture.At(c, r) = edge ? kInk : 0u;
        }
    }
    return picture;
}

// The small capitals of the button pictures, three columns by five rows.
const char* MiniLetter(char letter, u32 row)
{
    static const struct {
        char letter;
        const char* rows[5];
    } kMini[] = {
        {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
        {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}}, {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
        {'L', {"#..", "#..", "#..", "#..", "###"}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    };
    for (const auto& m : kMini) {
        if (m.letter == letter) {
            return m.rows[row];
        }
    }
    // A letter without a small picture comes out blank. The row must be below five.
    return "...";
}

// The buttons' pictures fill the grid: eleven by eleven texels.
constexpr u32 kButtonSide = kDesignRows;

void Letter(sPicture& picture, char letter, u32 colour)
{
    // The letter takes columns 4 to 6 and rows 3 to 7. Only its set dots are written, so it has to
    // be drawn after the background.
    const u32 left = (kButtonSide - 3) / 2;
    const u32 top = (kButtonSide - 5) / 2;
    for (u32 r = 0; r < 5; ++r) {
        const char* row = MiniLetter(letter, r);
        for (u32 c = 0; c < 3; ++c) {
            if (row[c] == '#') {
                picture.At(left + c, top + r) = colour;
            }
        }
    }
}

float DistanceFromCentre(u32 x, u32 y)
{
    // The middle texel of the eleven by eleven grid is 5, 5, so this constant depends on
    // kButtonSide.
    const float dx = static_cast<float>(x) - 5.0f;
    const float dy = static_cast<float>(y) - 5.0f;
    return std::sqrt(dx * dx + dy * dy);
}

// A round button of one colour, with an outline and a letter.
sPicture Round(u32 fill, u32 outline, char letter, u32 letterColour)
{
    sPicture picture(kButtonSide, kButtonSide);
    for (u32 y = 0; y < kButtonSide; ++y) {
        for (u32 x = 0; x < kButtonSide; ++x) {
            const float d = DistanceFromCentre(x, y);
            // Distances up to 4.4 are filled and those up to 5.4 form the outline. The texel 5 to
            // the side of the centre is outline, the one 3 across and 3 down (4.24) is fill, and
            // the one 4 across and 4 down (5.66) stays clear. A fill of 0 therefore gives an open
            // ring.
            if (d <= 5.4f) {
                picture.At(x, y) = d > 4.4f ? outline : fill;
            }
        }
    }
    if (letter != 0) {
        Letter(picture, letter, letterColour);
    }
    return picture;
}

// The start and back buttons: a capsule with an arrow.
sPicture Capsule(bool right)
{
    sPicture picture(kButtonSide, kButtonSide);
    for (u32 y = 2; y < kButtonSide - 2; ++y) {
        for (u32 x = 0; x < kButtonSide; ++x) {
            const bool corner = (y == 2 || y == kButtonSide - 3) && (x == 0 || x == kButtonSide - 1);
            if (!corner) {
                picture.At(x, y) = 0xFFB0B0B0u;
            }
        }
    }
    // The arrow is three columns wide and grows from its tip: one texel high, then three, then
    // five. Pointing right, the tip is in column 6 and the base in column 4; pointing left, it is
    // the other way round.
    for (u32 i = 0; i < 3; ++i) {
        for (u32 y = 5 - i; y <= 5 + i; ++y) {
            picture.At(right ? 6 - i : 4 + i, y) = 0xFF202020u;
        }
    }
    return picture;
}

// The triggers: a rounded block with a letter.
sPicture Trigger(char letter)
{
    sPicture picture(kButtonSide, kButtonSide);
    for (u32 y = 1; y < kButtonSide - 1; ++y) {
        for (u32 x = 1; x < kButtonSide - 1; ++x) {
            // The block covers texels 1 to 9 both ways and looks rounded because its four corner
            // texels are left out.
            const bool corner = (y == 1 || y == kButtonSide - 2) && (x == 1 || x == kButtonSide - 2);
            if (!corner) {
                picture.At(x, y) = 0xFF808890u;
            }
        }
    }
    Letter(picture, letter, kInk);
    return picture;
}

// The sticks: a ring (pressed: a filled disc) with a letter.
sPicture Stick(char letter, bool pressed)
{
    return Round(pressed ? 0xFF606870u : 0u, 0xFFC0C0C0u, letter, kInk);
}

// The pad's cross with one arm lit.
sPicture Pad(u32 lit)
{
    sPicture picture(kButtonSide, kButtonSide);
    for (u32 y = 0; y < kButtonSide; ++y) {
        for (u32 x = 0; x < kButtonSide; ++x) {
            // Both strips are three texels wide and cross in the middle. The shared square belongs
            // to no arm and stays grey, whichever arm is lit.
            const bool across = y >= 4 && y <= 6;
            const bool down = x >= 4 && x <= 6;
            if (!across && !down) {
                continue;
            }
            // Arms: 0 left, 1 right, 2 up, 3 down.
            const bool inArm = (lit == 0 && across && x < 4) || (lit == 1 && across && x > 6) ||
                               (lit == 2 && down && y < 4) || (lit == 3 && down && y > 6);
            picture.At(x, y) = inArm ? kInk : 0xFF606060u;
        }
    }
    return picture;
}

sPicture DrawButton(u32 index)
{
    // The index is the button's offset from FcFont::kFirstButton, so the order of the cases fixes
    // which code shows which button. Indices 14 to 17 give the pad with its left, right, up and
    // down arm lit.
    switch (index) {
    case 0: return Round(0xFF30B040u, 0xFF186020u, 'A', 0xFF102010u);
    case 1: return Round(0xFFD83030u, 0xFF701818u, 'B', 0xFF200808u);
    case 2: return Round(0xFF3868E0u, 0xFF183070u, 'X', 0xFF080C20u);
    case 3: return Round(0xFFE8C828u, 0xFF786010u, 'Y', 0xFF201808u);
    case 4: return Round(0xFFF0F0F0u, 0xFF909090u, 0, 0);
    case 5: return Round(0xFF181818u, 0xFF909090u, 0, 0);
    case 6: return Capsule(true);
    case 7: return Capsule(false);
    case 8: return Trigger('L');
    case 9: return Trigger('R');
    case 10: return Stick('L', true);
    case 11: return Stick('R', true);
    case 12: return Stick('L', false);
    case 13: return Stick('R', false);
    default: return Pad(index - 14);
    }
}

// How a font is drawn from the design: the grid scaled by num / den into
// cells of cellRows rows (the design's eleven and blank rows below them),
// the glyphs one design column apart.
struct sFontStyle {
    const char* file;
    // The scale as a fraction, so that one and a half can be written exactly as 3 and 2. Both
    // parts must be above zero.
    u32 num;
    u32 den;
    // Counted in design rows before scaling: 13 rows at 2 / 1 give a cell of 26 texels, 12 rows at
    // 3 / 2 give 18. Fewer than eleven would cut off the descenders.
    u32 cell_rows;
    // In texels of the finished font. Unlike the cell height it is not scaled.
    float line_spacing;
    u32 languages;
};

const sFontStyle kFonts[] = {
    {"graphics/fonts/agency_26.fab", 2, 1, 13, 30.0f, kAllLanguages},
    {"graphics/fonts/agency_18.fab", 3, 2, 12, 21.0f, kAllLanguages},
    // English and German.
    {"graphics/fonts/arial_12.fab", 1, 1, 12, 14.0f, kGerman},
    {"graphics/fonts/arial_12_french.fab", 1, 1, 12, 14.0f, kFrench},
    {"graphics/fonts/arial_12_spanish.fab", 1, 1, 12, 14.0f, kSpanish},
    {"graphics/fonts/arial_12_italian.fab", 1, 1, 12, 14.0f, kItalian},
};

u32 ScaleUp(u32 n, const sFontStyle& style)
{
    // Rounds up, so that no column or row of the design is lost: 5 columns at 3 / 2 give 8 texels,
    // and a single one gives 2.
    return (n * style.num + style.den - 1) / style.den;
}

// The picture scaled to the style, in a cell of the font's height.
sPicture Scale(const sPicture& picture, const sFontStyle& style)
{
    sPicture out(ScaleUp(picture.width, style), ScaleUp(style.cell_rows, style));
    for (u32 y = 0; y < out.height; ++y) {
        const u32 sy = y * style.den / style.num;
        for (u32 x = 0; x < out.width; ++x) {
            // Takes the nearest texel to the left without blending, which keeps edges hard. At 3 /
            // 2 the eight columns of a five-column letter read design columns 0, 0, 1, 2, 2, 3, 4,
            // 4, so strokes differ in thickness by one texel.
            const u32 sx = x * style.den / style.num;
            // Cell rows below the eleven of the design have no source and stay clear. With 13 rows
            // at 2 / 1 these are the last four of the 26.
            if (sy < picture.height && sx < picture.width) {
                out.At(x, y) = picture.At(sx, sy);
            }
        }
    }
    return out;
}

struct sGlyphPicture {
    u16 code; // the table code of the glyph; the box has none
    sPicture picture;
};

u32 NextPowerOfTwo(u32 n)
{
    // Gives 1 for 0 and 1, leaves a power of two as it is, and turns 33 into 64. The argument must
    // not be above 2 to the power of 31, or p would wrap to 0 and the loop would not end.
    u32 p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

// Places the pictures in rows (shelves) across a texture of the width, one
// texel apart; the height the rows take.
u32 Pack(const std::vector<sGlyphPicture>& glyphs, u32 width, std::vector<std::pair<u32, u32>>& places)
{
    // The places come out in the order of the glyphs, one each, and the vector can be reused from
    // an earlier call.
    places.clear();
    u32 x = 0;
    u32 y = 0;
    u32 rowHeight = 0;
    for (const sGlyphPicture& g : glyphs) {
        // Starts a new shelf below the tallest picture of the current one. A picture wider than
        // the texture would still be placed and reach over its edge; the widest here are the
        // buttons at 22 texels, and the narrowest texture tried is 32.
        if (x + g.picture.width > width) {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        places.emplace_back(x, y);
        // The clear texel between neighbours keeps filtered sampling at a glyph's edge from
        // picking up the next glyph.
        x += g.picture.width + 1;
        rowHeight = std::max(rowHeight, g.picture.height);
    }
    return y + rowHeight;
}

// Declared early because MakeFont calls it and its definition comes further down.
FcFont* BuildFont(const std::vector<sGlyphPicture>& pictures, const sFontStyle& style);

FcFont* MakeFont(const sFontStyle& style)
{
    std::vector<sGlyphPicture> pictures;
    // The box must be the first picture: BuildFont points each code at glyph 0 until a picture
    // claims it. The 0 given here as its code is not used.
    pictures.push_back({0, Scale(DrawBox(), style)});
    for (const sGlyphDesign& design : kLetters) {
        // Codes below 0x80 go into each font made here, and higher ones only with a matching
        // language. The French font thus gets 0xAB and 0xBB but not 0xDF.
        bool wanted = design.code < 0x80;
        for (const auto& p : kLanguagePunctuation) {
            wanted = wanted || (p.code == design.code && (p.languages & style.languages) != 0);
        }
        if (wanted) {
            pictures.push_back({design.code, Scale(DrawDesign(design), style)});
        }
    }
    for (const sLanguageLetter& accented : kAccentedLetters) {
        if (accented.languages & style.languages) {
            pictures.push_back({accented.letter.code, Scale(DrawAccented(accented.letter), style)});
        }
    }
    for (u32 b = 0; b < FcFont::kButtons; ++b) {
        // The buttons are added whatever the languages are, under codes that follow one another
        // from kFirstButton.
        pictures.push_back({static_cast<u16>(FcFont::kFirstButton + b), Scale(DrawButton(b), style)});
    }
    return BuildFont(pictures, style);
}

// The online icons: glyph 2 a friend request, 4 a game invitation, 6 a
// friend online, 7 a friend playing this game, 8 voice. White, so that the
// caller's colour tints them.
const sFontStyle kIconFont{"graphics/fonts/onlineicons.fab", 2, 1, 11, 24.0f, 0};

sPicture DrawOnlineIcon(u16 code)
{
    static const struct {
        u16 code;
        const char* rows[5];
    } kIcons[] = {
        {2, {".#.", ".#.", "###", ".#.", ".#."}}, {4, {"###", "##.", "#.#", "#.#", "###"}},
        {6, {"...", ".#.", "###", ".#.", "..."}}, {7, {"#..", "##.", "###", "##.", "#.."}},
        {8, {".#.", ".#.", ".#.", "###", ".#."}},
    };
    // The disc is drawn first and the dark mark over its middle. A code without an entry in the
    // table leaves the plain disc.
    sPicture picture = Round(0xFFE0E0E0u, 0xFFFFFFFFu, 0, 0);
    const u32 left = (kButtonSide - 3) / 2;
    const u32 top = (kButtonSide - 5) / 2;
    for (const auto& icon : kIcons) {
        if (icon.code != code) {
            continue;
        }
        for (u32 r = 0; r < 5; ++r) {
            for (u32 c = 0; c < 3; ++c) {
                if (icon.rows[r][c] == '#') {
                    picture.At(left + c, top + r) = 0xFF202020u;
                }
            }
        }
    }
    return picture;
}

FcFont* MakeIconFont()
{
    std::vector<sGlyphPicture> pictures;
    pictures.push_back({0, Scale(DrawBox(), kIconFont)});
    // These codes need to match the table in DrawOnlineIcon. A code not named here shows the box
    // in this font.
    for (const u16 code : {2, 4, 6, 7, 8}) {
        pictures.push_back({code, Scale(DrawOnlineIcon(code), kIconFont)});
    }
    return BuildFont(pictures, kIconFont);
}

FcFont* BuildFont(const std::vector<sGlyphPicture>& pictures, const sFontStyle& style)
{
    // The smallest texture of power-of-two sides that holds them all.
    u32 bestWidth = 0;
    u32 bestHeight = 0;
    std::vector<std::pair<u32, u32>> places;
    // Tries six widths, from 32 to 1024, and rounds the height each one needs up to a power of
    // two. The smallest area wins, and the narrower texture on a tie because the comparison is
    // strict. The products are taken in 64 bits so that they can't overflow.
    for (u32 width = 32; width <= 1024; width <<= 1) {
        const u32 height = NextPowerOfTwo(Pack(pictures, width, places));
        if (bestWidth == 0 || static_cast<u64>(width) * height < static_cast<u64>(bestWidth) * bestHeight) {
            bestWidth = width;
            bestHeight = height;
        }
    }
    // The places still belong to the last width tried, 1024, so the pictures are packed again for
    // the chosen one. Without this the texels would be written to the wrong positions.
    Pack(pictures, bestWidth, places);
    std::vector<u32> texels(static_cast<size_t>(bestWidth) * bestHeight, 0u);

    FcFont* font = FcFont::Create();
    if (font == nullptr) {
        return nullptr;
    }
    const float cellHeight = static_cast<float>(ScaleUp(style.cell_rows, style));
    font->height = cellHeight;
    font->line_spacing = style.line_spacing;
    font->vertical_padding = 0.0f;
    // From here on a failed allocation clears ok, which skips the remaining loops and leads to the
    // single clean-up further down.
    bool ok = font->glyph_table.SetCapacity(kTableSize) && font->glyphs.SetCapacity(static_cast<u32>(pictures.size()));
    for (u32 c = 0; ok && c < kTableSize; ++c) {
        // Glyph 0 is the box, so a code that gets no picture below shows it.
        ok = font->glyph_table.Add(0) != nullptr;
    }
    // One design column after scaling: 2 texels at 2 / 1 and also at 3 / 2, and 1 texel at 1 / 1.
    const float spacing = static_cast<float>(ScaleUp(1, style));
    for (u32 i = 0; ok && i < pictures.size(); ++i) {
        const sPicture& p = pictures[i].picture;
        const u32 px = places[i].first;
        const u32 py = places[i].second;
        for (u32 y = 0; y < p.height; ++y) {
            for (u32 x = 0; x < p.width; ++x) {
                texels[static_cast<size_t>(py + y) * bestWidth + px + x] = p.At(x, y);
            }
        }
        fsGlyph glyph;
        // Texture coordinates are fractions of the whole side and lie on the outer edges of the
        // texels, not on their centres. A picture 10 wide at column 12 of a texture 256 wide runs
        // from 12 / 256 to 22 / 256.
        glyph.u1 = static_cast<float>(px) / static_cast<float>(bestWidth);
        glyph.v1 = static_cast<float>(py) / static_cast<float>(bestHeight);
        glyph.u2 = static_cast<float>(px + p.width) / static_cast<float>(bestWidth);
        glyph.v2 = static_cast<float>(py + p.height) / static_cast<float>(bestHeight);
        glyph.offset = 0.0f;
        glyph.width = static_cast<float>(p.width);
        // The gap is part of the advance but not of the width, so the drawn quad ends where the
        // picture does.
        glyph.advance = static_cast<float>(p.width) + spacing;
        ok = font->glyphs.Add(glyph) != nullptr;
        if (ok && i != 0) {
            // The position in the list is the glyph's index, because one glyph is added for each
            // picture in the same order. The box is left out, as it stands for no code.
            font->glyph_table[pictures[i].code] = static_cast<u16>(i);
        }
    }
    fcTextureXbox* texture = ok ? MakeTexture(bestWidth, bestHeight, texels) : nullptr;
    // Null stands for both kinds of failure, a table that couldn't be filled and a texture that
    // couldn't be made. The caller gets null and has nothing to destroy.
    if (texture == nullptr) {
        font->Destroy();
        return nullptr;
    }
    font->p_texture = texture;
    // Called last, when the tables and the texture are in place.
    font->PostLoad();
    return font;
}

} // namespace

std::vector<std::string> FontFileNames()
{
    std::vector<std::string> names;
    // Goes through the same table as WriteFonts and adds the icon font at the end, so a style
    // added to kFonts appears in both.
    for (const sFontStyle& style : kFonts) {
        names.push_back(style.file);
    }
    names.push_back(kIconFont.file);
    return names;
}

bool WriteFonts(const std::string& dir)
{
    bool ok = true;
    for (const sFontStyle& style : kFonts) {
        FcFont* font = MakeFont(style);
        if (font == nullptr) {
            // A font that can't be built is reported and skipped, and the rest are still tried.
            std::fprintf(stderr, "mkcontent: %s: out of memory\n", style.file);
            ok = false;
            continue;
        }
        // The write stands in front of the && so that it is carried out even after an earlier font
        // has failed.
        ok = WriteObjectFile(dir, style.file, font) && ok;
        font->Destroy();
    }
    FcFont* icons = MakeIconFont();
    if (icons == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", kIconFont.file);
        return false;
    }
    ok = WriteObjectFile(dir, kIconFont.file, icons) && ok;
    // Destroyed whether or not the write succeeded, as the result is already kept in ok.
    icons->Destroy();
    return ok;
}
