/*
 * Paints the HUD's textures from formulas, with no source pictures, and appends the HUD's strings
 * in one language. WriteHudContent walks a table that pairs each texture name and size with a
 * painter; the painters hand a per-pixel function to Paint, and the resulting ARGB texels go to
 * WriteTextureFile. Most art is white or grey with its shape in the alpha, so that it can be
 * tinted when drawn. AppendHudText is independent of the textures: it adds a fixed table of lines,
 * then one winner line per pilot. Both entry points carry on after a failure and return false at
 * the end.
 */
#include "tools/mkcontent/gui/HudContent.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "server/race/qsPlayerInfo.h"
#include "services/locale/FcLocalisedTextParser.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/Pixels.h"
#include "tools/mkcontent/common/TextureFiles.h"
#include "tools/mkcontent/text/LocalisedText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A picture from a function of the pixel centre: alpha and a grey level
// (the HUD tints most of its art with its own colours).
std::vector<u32> Paint(u32 width, u32 height, const std::function<u32(float x, float y)>& shade)
{
    // Texels are stored row by row from the top, and the shader gets centres, so the first pixel
    // is (0.5, 0.5). The painters below count on that half-pixel offset.
    std::vector<u32> argb;
    argb.reserve(static_cast<size_t>(width) * height);
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            argb.push_back(shade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
        }
    }
    return argb;
}

// Area of the one-pixel square centred on (x, y) that lies inside the box, from 0 to 1, which
// gives straight edges their antialiasing. For a box starting at y0 = 1.4, the pixel centred on
// 1.5 spans 1 to 2 and is covered 0.6 in height. Each overlap is clamped before multiplying,
// because two negative overlaps would otherwise give a positive area.
float BoxCoverage(float x, float y, float x0, float y0, float x1, float y1)
{
    const float ix = std::min(x + 0.5f, x1) - std::max(x - 0.5f, x0);
    const float iy = std::min(y + 0.5f, y1) - std::max(y - 0.5f, y0);
    return std::max(ix, 0.0f) * std::max(iy, 0.0f);
}

// Seven-segment digits, one 25 x 25 cell each, white on clear.
std::vector<u32> DigitStrip(u32 width, u32 height)
{
    // Segments a b c d e f g as bits 0-6.
    static const u8 kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    return Paint(width, height, [](float x, float y) {
        const s32 cell = static_cast<s32>(x / 25.0f);
        // Ten cells take 250 of the 256 columns. The last six give cell 10, which must be turned
        // away before it indexes kDigits; rows from 25 down are clear too.
        if (cell > 9 || y > 25.0f) {
            return 0u;
        }
        const float cx = x - static_cast<float>(cell) * 25.0f;
        const u8 bits = kDigits[cell];
        // Left, right, top, middle and bottom centre lines of the strokes, and half a stroke's
        // thickness. The strokes span 4.4 to 20.6 across, so a digit never touches its neighbour's
        // cell.
        const float l = 6.0f, r = 19.0f, t = 3.0f, m = 12.5f, b = 22.0f, w = 1.6f;
        const float boxes[7][4] = {
            {l, t - w, r, t + w},     // a
            {r - w, t, r + w, m},     // b
            {r - w, m, r + w, b},     // c
            {l, b - w, r, b + w},     // d
            {l - w, m, l + w, b},     // e
            {l - w, t, l + w, m},     // f
            {l, m - w, r, m + w},     // g
        };
        float cover = 0.0f;
        for (u32 s = 0; s < 7; ++s) {
            // Bit s lights box s: the digit 1 is 0x06, bits 1 and 2, the two right-hand strokes.
            if ((bits >> s) & 1u) {
                // The largest cover is kept, not the sum, since strokes overlap at the corners and
                // a sum could pass 1.
                cover = std::max(cover, BoxCoverage(cx, y, boxes[s][0], boxes[s][1], boxes[s][2], boxes[s][3]));
            }
        }
        return Argb(cover, 1.0f, 1.0f, 1.0f);
    });
}

// A square whose alpha fades over the outer 30 percent of each half side. glow darkens it towards
// the top and bottom, by up to that share of white; at 0 it is evenly white.
std::vector<u32> Segment(u32 side, float glow)
{
    return Paint(side, side, [side, glow](float x, float y) {
        const float u = x / static_cast<float>(side) * 2.0f - 1.0f;
        const float v = y / static_cast<float>(side) * 2.0f - 1.0f;
        const float edge = std::max(std::fabs(u), std::fabs(v));
        const float a = 1.0f - SmoothStep(0.7f, 1.0f, edge);
        const float light = 1.0f - glow * std::fabs(v);
        return Argb(a, light, light, light);
    });
}

// Chevrons pointing up (count 1 or 2), centred in the box.
std::vector<u32> Chevrons(u32 width, u32 height, u32 count, bool down)
{
    return Paint(width, height, [width, height, count, down](float x, float y) {
        const float cx = static_cast<float>(width) * 0.5f;
        float cover = 0.0f;
        for (u32 i = 0; i < count; ++i) {
            const float h = static_cast<float>(height);
            // Spreads the chevrons evenly about the middle, 0.35 of the height apart. At height
            // 16, two of them sit at -2.8 and +2.8, and a single one at 0.
            const float offset = (static_cast<float>(i) - (static_cast<float>(count) - 1.0f) * 0.5f) * h * 0.35f;
            float yy = (down ? h - y : y) - h * 0.5f - offset;
            // A chevron: |x - cx| + yy * 1.2 close to h * 0.15.
            const float d = std::fabs(std::fabs(x - cx) * 0.8f + yy - h * 0.1f);
            // Ends each arm at 0.4 of the width from the centre, since the line tested by d would
            // otherwise run on to the box's edge.
            if (std::fabs(x - cx) < static_cast<float>(width) * 0.4f) {
                cover = std::max(cover, 1.0f - SmoothStep(1.0f, 2.2f, d));
            }
        }
        return Argb(cover, 1.0f, 1.0f, 1.0f);
    });
}

// The radii are in texels and fitted to a side of 128; side itself only sets the centre, so
// another size needs new radii.
std::vector<u32> DialBackground(u32 side)
{
    return Paint(side, side, [side](float x, float y) {
        const float c = static_cast<float>(side) * 0.5f;
        const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
        // A dark disc with a bright rim and a faint inner circle.
        const float disc = 1.0f - SmoothStep(61.0f, 63.0f, d);
        // Bell curves peaking at radius 60.5 here and 33 below. The grey is about 0.98 on the rim,
        // 0.68 on the inner circle and 0.18 elsewhere, so the sum stays under 1.
        const float rim = std::exp(-(d - 60.5f) * (d - 60.5f) / 2.0f);
        const float inner = 0.5f * std::exp(-(d - 33.0f) * (d - 33.0f) / 1.5f);
        const float light = 0.18f + 0.8f * rim + inner;
        return Argb(disc, light, light, light);
    });
}

// A black disc of 0.85 alpha whose edge fades out by radius 64, exactly half of the 128 side it is
// painted at.
std::vector<u32> DialMask(u32 side)
{
    return Paint(side, side, [side](float x, float y) {
        const float c = static_cast<float>(side) * 0.5f;
        const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
        return Argb(0.85f * (1.0f - SmoothStep(60.0f, 64.0f, d)), 0.0f, 0.0f, 0.0f);
    });
}

// Pip i of three: drawn with its top-left at the dial's centre, so each
// texture holds its own dot in the lower-right quarter, round an arc.
std::vector<u32> Pip(u32 side, u32 index)
{
    // Radians from the x axis, turning downwards because y grows down. Pip 0 lands near (22.5,
    // 8.2) and pip 2, at 1.15, near (9.8, 21.9); an angle past about 1.57 would leave the quarter.
    const float angle = 0.35f + 0.4f * static_cast<float>(index);
    const float px = 24.0f * std::cos(angle);
    const float py = 24.0f * std::sin(angle);
    return Paint(side, side, [px, py](float x, float y) {
        const float d = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
        return Argb(1.0f - SmoothStep(3.0f, 4.5f, d), 1.0f, 1.0f, 1.0f);
    });
}

std::vector<u32> CharacterFrame(u32 side)
{
    return Paint(side, side, [side](float x, float y) {
        const float s = static_cast<float>(side);
        // Distance to the nearest side: the border is opaque for two texels, gone by four, and the
        // middle is clear.
        const float edge = std::min(std::min(x, y), std::min(s - x, s - y));
        return Argb(1.0f - SmoothStep(2.0f, 4.0f, edge), 1.0f, 1.0f, 1.0f);
    });
}

// One texture to write. The painter carries its own size, which must match width and height here,
// as nothing compares the two.
struct sHudArt {
    const char* file;
    u32 width;
    u32 height;
    std::function<std::vector<u32>()> paint;
};

bool WriteArt(const std::string& dir, const sHudArt& art)
{
    return WriteTextureFile(dir, art.file, art.width, art.height, art.paint());
}

// Each row is a key, then English, French, German, Spanish and Italian. Accented letters are
// single-byte hex escapes. A literal is split where the next letter is itself a hex digit, as in
// "SE\xD1" "AL", because the escape would swallow the A. hud_wait, hud_for and hud_it make one
// sentence in turn, so translate them together.
const sTextLine kHudText[] = {
    {"hud_3", "3", "3", "3", "3", "3"},
    {"hud_2", "2", "2", "2", "2", "2"},
    {"hud_1", "1", "1", "1", "1", "1"},
    {"hud_go", "GO!", "PARTEZ !", "LOS!", "\xA1YA!", "VIA!"},
    {"hud_wait", "WAIT", "ATTENDEZ", "WARTE", "ESPERA", "ASPETTA"},
    {"hud_for", "FOR", "LE", "AUF", "LA", "IL"},
    {"hud_it", "IT", "SIGNAL", "DAS SIGNAL", "SE\xD1" "AL", "SEGNALE"},
    {"hud_go_go_go", "GO GO GO!", "FONCEZ !", "LOS, LOS, LOS!", "\xA1VAMOS, VAMOS!", "VAI, VAI, VAI!"},
    {"hud_none", "", "", "", "", ""},
    {"hud_boost", "BOOST", "TURBO", "SCHUB", "TURBO", "TURBO"},
    {"hud_ram", "RAM", "CHOC", "RAMMEN", "EMBESTIDA", "SPERONATA"},
    {"hud_repair", "REPAIR", "R\xC9PARATION", "REPARATUR", "REPARACI\xD3N", "RIPARAZIONE"},
    {"hud_rolling_start", "ROLLING START", "D\xC9PART LANC\xC9", "FLIEGENDER START", "SALIDA LANZADA", "PARTENZA LANCIATA"},
    {"hud_finish", "FINISH", "ARRIV\xC9" "E", "ZIEL", "META", "TRAGUARDO"},
    {"hud_record_lap", "RECORD LAP", "TOUR RECORD", "REKORDRUNDE", "VUELTA R\xC9" "CORD", "GIRO RECORD"},
    {"hud_final_lap", "FINAL LAP", "DERNIER TOUR", "LETZTE RUNDE", "\xDALTIMA VUELTA", "ULTIMO GIRO"},
    {"hud_lap", "LAP", "TOUR", "RUNDE", "VUELTA", "GIRO"},
    {"hud_danger", "DANGER", "DANGER", "GEFAHR", "PELIGRO", "PERICOLO"},
    {"hud_wrong_way", "WRONG WAY", "MAUVAIS SENS", "FALSCHE RICHTUNG", "DIRECCI\xD3N CONTRARIA", "CONTROMANO"},
    {"hud_eliminated", "ELIMINATED", "\xC9LIMIN\xC9", "AUSGESCHIEDEN", "ELIMINADO", "ELIMINATO"},
    {"hud_player_joined_session", "joined the session", "a rejoint la session", "ist der Sitzung beigetreten",
     "se ha unido a la sesi\xF3n", "\xE8 entrato nella sessione"},
    {"hud_player_left_session", "left the session", "a quitt\xE9 la session", "hat die Sitzung verlassen",
     "ha dejado la sesi\xF3n", "ha lasciato la sessione"},
    {"hud_player_left_race", "left the race", "a quitt\xE9 la course", "hat das Rennen verlassen",
     "ha dejado la carrera", "ha lasciato la gara"},
    {"hud_position", "POS", "POS", "POS", "POS", "POS"},
    {"hud_record", "RECORD", "RECORD", "REKORD", "R\xC9" "CORD", "RECORD"},
    {"hud_target", "TARGET", "OBJECTIF", "ZIEL", "OBJETIVO", "OBIETTIVO"},
    {"lap", "LAP", "TOUR", "RUNDE", "VUELTA", "GIRO"},
    {"laps", "LAPS", "TOURS", "RUNDEN", "VUELTAS", "GIRI"},
    {"best_lap", "BEST LAP", "MEILLEUR TOUR", "BESTE RUNDE", "MEJOR VUELTA", "GIRO MIGLIORE"},
    // Spanish and Italian write the ordinal's sign, which the fonts lack:
    // the bare number reads as well.
    {"number_suffix_1st", "st", "er", ".", "", ""},
};

} // namespace

bool WriteHudContent(const std::string& dir)
{
    const sHudArt art[] = {
        {"graphics/hud/digitalspeedonumbers.fab", 256, 32, [] { return DigitStrip(256, 32); }},
        {"graphics/hud/hud_segment.fab", 16, 16, [] { return Segment(16, 0.3f); }},
        {"graphics/hud/hud_damage_lit.fab", 16, 16, [] { return Segment(16, 0.0f); }},
        {"graphics/hud/high_gear.fab", 32, 16, [] { return Chevrons(32, 16, 2, false); }},
        {"graphics/hud/low_gear.fab", 32, 16, [] { return Chevrons(32, 16, 1, false); }},
        {"graphics/hud/change_up.fab", 16, 16, [] { return Chevrons(16, 16, 1, false); }},
        {"graphics/hud/change_down.fab", 16, 16, [] { return Chevrons(16, 16, 1, true); }},
        {"graphics/hud/hud_dial_background.fab", 128, 128, [] { return DialBackground(128); }},
        {"graphics/hud/hud_dial_mask.fab", 128, 128, [] { return DialMask(128); }},
        {"graphics/hud/hud_dial_pip_1.fab", 64, 64, [] { return Pip(64, 0); }},
        {"graphics/hud/hud_dial_pip_2.fab", 64, 64, [] { return Pip(64, 1); }},
        {"graphics/hud/hud_dial_pip_3.fab", 64, 64, [] { return Pip(64, 2); }},
        {"graphics/hud/hud_character_frame.fab", 64, 64, [] { return CharacterFrame(64); }},
    };
    bool ok = true;
    for (const sHudArt& a : art) {
        // The write stands before "&& ok" so that one failure doesn't skip the remaining textures.
        ok = WriteArt(dir, a) && ok;
    }
    return ok;
}

bool AppendHudText(std::string& out, const std::string& language)
{
    bool ok = AppendTextLines(out, language, kHudText);
    // The race result of each winner, by pilot.
    const sTextLine wins{"winner", " wins!", " gagne !", " gewinnt!", " gana!", " vince!"};
    for (u32 i = 0; i < kCharacterCount; ++i) {
        std::string name = GetPilotName(i);
        std::string shown = name;
        if (!shown.empty()) {
            // Capitalises by offset, which holds only for a first letter from a to z. name keeps
            // its original spelling for the key.
            shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
        }
        // Spanish opens an exclamation as well as closing it.
        const std::string text =
            (language == "spanish" ? "\xA1" : "") + shown + TextInLanguage(wins, language);
        // A failed line only clears ok, so the other pilots' lines are still tried and an earlier
        // failure is kept.
        if (!AppendLocalisedTextLine(out, "winner_" + name, text)) {
            ok = false;
        }
    }
    return ok;
}
