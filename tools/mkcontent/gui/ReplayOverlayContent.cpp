/*
 * Draws the replay panel's icons from geometric tests and supplies its text lines. Each icon is a
 * function that says whether a point lies inside its shape; Icon samples that function over the
 * texel grid and turns the coverage into alpha. Plate paints its own shaded colours instead.
 * WriteReplayOverlayContent pairs each file name with a painter and runs them one after the other,
 * while AppendReplayOverlayText hands the table of translations to the shared text writer.
 */
#include "tools/mkcontent/gui/ReplayOverlayContent.h"

#include "graphics/xbox/device/fcTextureXbox.h"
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

// Icon shapes are given in texel units, x to the right and y downwards from 0 to 32, so a change
// here would leave their coordinates behind.
constexpr u32 kSide = 32;

struct sPoint {
    float x;
    float y;
};

// Whether p lies inside the triangle, whichever way round it is given.
bool InTriangle(sPoint p, sPoint a, sPoint b, sPoint c)
{
    // Twice the signed area of p0, p1 and q: the sign tells which side of the edge q is on, and 0
    // means on the line.
    const auto side = [](sPoint p0, sPoint p1, sPoint q) {
        return (p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x);
    };
    const float d0 = side(a, b, p);
    const float d1 = side(b, c, p);
    const float d2 = side(c, a, p);
    const bool negative = d0 < 0.0f || d1 < 0.0f || d2 < 0.0f;
    const bool positive = d0 > 0.0f || d1 > 0.0f || d2 > 0.0f;
    // Only a mix of signs puts the point outside. Zeros count as neither sign, so points on an
    // edge are inside and shapes that share an edge leave no gap.
    return !(negative && positive);
}

bool InBox(sPoint p, float x0, float y0, float x1, float y1)
{
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

bool InCircle(sPoint p, float cx, float cy, float r)
{
    const float dx = p.x - cx;
    const float dy = p.y - cy;
    // Comparing squares saves a square root and includes the circle's edge.
    return dx * dx + dy * dy <= r * r;
}

using Shape = std::function<bool(sPoint)>;

// A white icon: each texel's alpha is the share of its 4 x 4 samples that
// fall inside the shape, so the edges are smooth at 32 x 32.
std::vector<u32> Icon(const Shape& inside)
{
    std::vector<u32> argb;
    argb.reserve(kSide * kSide);
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            u32 hits = 0;
            for (u32 sy = 0; sy < 4; ++sy) {
                for (u32 sx = 0; sx < 4; ++sx) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the texel on each axis,
                    // evenly spaced about its centre.
                    const sPoint p{static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f,
                                   static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f};
                    hits += inside(p) ? 1u : 0u;
                }
            }
            // Eight hits of 16 give alpha 0.5. The colour stays white even at alpha 0, so
            // filtering between texels brings in no dark fringe.
            argb.push_back(Argb(static_cast<float>(hits) / 16.0f, 1.0f, 1.0f, 1.0f));
        }
    }
    return argb;
}

// The mirror image of a shape across the icon's vertical middle.
Shape Mirrored(const Shape& shape)
{
    // The shape is captured by value because the returned function may outlive the argument. A
    // sample at x = 0.125 reads 31.875, itself a sample position, so the picture is an exact
    // mirror.
    return [shape](sPoint p) { return shape(sPoint{static_cast<float>(kSide) - p.x, p.y}); };
}

bool Beginning(sPoint p)
{
    // A bar and two triangles pointing left; the end icon is this shape mirrored.
    return InBox(p, 6.0f, 8.0f, 9.5f, 24.0f) || InTriangle(p, {10.0f, 16.0f}, {18.0f, 8.0f}, {18.0f, 24.0f}) ||
           InTriangle(p, {18.0f, 16.0f}, {26.0f, 8.0f}, {26.0f, 24.0f});
}

bool Rewind(sPoint p)
{
    // The second triangle's tip touches the first one's base at x = 15.5, so the two arrows read
    // as one sign. Fast forward is this shape mirrored.
    return InTriangle(p, {5.0f, 16.0f}, {15.5f, 8.0f}, {15.5f, 24.0f}) ||
           InTriangle(p, {15.5f, 16.0f}, {26.0f, 8.0f}, {26.0f, 24.0f});
}

bool Play(sPoint p)
{
    return InTriangle(p, {10.0f, 7.0f}, {10.0f, 25.0f}, {25.0f, 16.0f});
}

bool Pause(sPoint p)
{
    // Two bars 5 wide with a gap of 4, balanced about the middle at x = 16.
    return InBox(p, 9.0f, 8.0f, 14.0f, 24.0f) || InBox(p, 18.0f, 8.0f, 23.0f, 24.0f);
}

bool FrameAdvance(sPoint p)
{
    return InTriangle(p, {8.0f, 8.0f}, {8.0f, 24.0f}, {19.0f, 16.0f}) || InBox(p, 21.0f, 8.0f, 24.5f, 24.0f);
}

// A film camera: the body, the lens hood in front and two reels on top.
bool Camera(sPoint p)
{
    return InBox(p, 4.0f, 14.0f, 20.0f, 25.0f) || InTriangle(p, {19.0f, 19.5f}, {28.0f, 14.0f}, {28.0f, 25.0f}) ||
           InCircle(p, 8.5f, 9.5f, 4.0f) || InCircle(p, 16.5f, 9.5f, 4.0f);
}

// A blade seen from above, nose to the right: a dart of a hull between two
// engine pods, the cockpit cut out of it.
bool Racer(sPoint p)
{
    const bool hull = InTriangle(p, {29.0f, 16.0f}, {8.0f, 10.0f}, {8.0f, 22.0f}) || InBox(p, 4.0f, 12.5f, 9.0f, 19.5f);
    const bool pods = InBox(p, 4.0f, 5.0f, 19.0f, 9.0f) || InBox(p, 4.0f, 23.0f, 19.0f, 27.0f);
    // The struts run from y = 8 to 24 and so overlap both pods and cross the hull, joining the
    // three into one silhouette.
    const bool struts = InBox(p, 9.0f, 8.0f, 12.0f, 24.0f);
    const bool cockpit = InCircle(p, 17.0f, 16.0f, 2.2f);
    // The cockpit is taken away after the parts are joined, otherwise another part could fill the
    // hole again.
    return (hull || pods || struts) && !cockpit;
}

// Manual control: a joystick on its base.
bool ManualMode(sPoint p)
{
    return InBox(p, 7.0f, 22.0f, 25.0f, 26.0f) || InBox(p, 14.5f, 11.0f, 17.5f, 22.0f) || InCircle(p, 16.0f, 9.0f, 4.5f);
}

// Director mode: a clapperboard with its striped bar.
bool DirectorMode(sPoint p)
{
    if (InBox(p, 5.0f, 15.0f, 27.0f, 26.0f)) {
        return true;
    }
    if (InBox(p, 5.0f, 8.0f, 27.0f, 13.0f)) {
        // Lines of equal x - y make the stripes slant. Adding 64 keeps the value positive, since
        // fmod keeps the sign of its input. At (18, 10) 72 leaves 0 and is filled; at (16, 10) 70
        // leaves 4 and is clear.
        const float stripe = std::fmod(p.x - p.y + 64.0f, 6.0f);
        // Each 6-unit period is filled for 3.5, and the first two units of the bar are solid
        // whatever the stripe.
        return stripe < 3.5f || p.x < 7.0f;
    }
    return false;
}

bool Eject(sPoint p)
{
    return InTriangle(p, {5.0f, 18.5f}, {16.0f, 6.0f}, {27.0f, 18.5f}) || InBox(p, 5.0f, 21.5f, 27.0f, 25.5f);
}

// The button plate: a rounded square, dark slate lighter at the top, with a
// light rim.
std::vector<u32> Plate()
{
    std::vector<u32> argb;
    argb.reserve(kSide * kSide);
    const float half = static_cast<float>(kSide) * 0.5f;
    const float radius = 6.0f;
    // Half-width of the square that the corner radius is added to: 16 - 1 - 6 = 9, so the plate
    // reaches 15 from the centre and leaves a clear margin of one texel.
    const float extent = half - 1.0f - radius;
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float px = static_cast<float>(x) + 0.5f - half;
            const float py = static_cast<float>(y) + 0.5f - half;
            const float qx = std::max(std::fabs(px) - extent, 0.0f);
            const float qy = std::max(std::fabs(py) - extent, 0.0f);
            const float d = std::sqrt(qx * qx + qy * qy) - radius;  // < 0 inside
            // Alpha falls from 1 to 0 over one texel across the outline: d = -0.5 is solid, 0 is
            // half and 0.5 is clear.
            const float a = std::min(std::max(0.5f - d, 0.0f), 1.0f);
            const float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(kSide);
            float r = 0.24f - 0.12f * t;
            float g = 0.29f - 0.14f * t;
            float b = 0.40f - 0.18f * t;
            // A soft line that peaks 1.2 texels inside the outline. At the outline itself it is
            // about 0.17, and in the middle, where d is -6, practically nothing.
            const float rim = std::exp(-std::pow((d + 1.2f) * 1.1f, 2.0f));
            // Moves each channel towards the rim colour by the rim's weight, so the slate shows
            // through where the rim fades.
            r += (0.75f - r) * rim;
            g += (0.8f - g) * rim;
            b += (0.9f - b) * rim;
            argb.push_back(Argb(a, r, g, b));
        }
    }
    return argb;
}

// Pairs a file with the function that paints it, so an image is made only when its turn comes to
// be written.
struct sArt {
    const char* file;
    std::function<std::vector<u32>()> paint;
};

bool WriteArt(const std::string& dir, const sArt& art)
{
    return WriteTextureFile(dir, art.file, kSide, kSide, art.paint());
}

// Each row is a key followed by English, French, German, Spanish and Italian. Accents are single
// Latin-1 bytes. A literal is split after an escape when the next letter is a hex digit, as in
// "D\xE9" "but", because the escape would otherwise swallow the b.
const sTextLine kText[] = {
    {"replay", "Replay", "Replay", "Wiederholung", "Repetici\xF3n", "Replay"},
    {"replay_quick_minimise", "Hide", "Masquer", "Ausblenden", "Ocultar", "Nascondi"},
    {"replay_beginning", "Beginning", "D\xE9" "but", "Anfang", "Principio", "Inizio"},
    {"replay_rewind", "Rewind", "Retour rapide", "Zur\xFC" "ckspulen", "Rebobinar", "Riavvolgi"},
    {"replay_play", "Play", "Lecture", "Abspielen", "Reproducir", "Riproduci"},
    {"replay_pause", "Pause", "Pause", "Pause", "Pausa", "Pausa"},
    {"replay_fastforward", "Fast forward", "Avance rapide", "Vorspulen", "Avance r\xE1pido", "Avanti veloce"},
    {"replay_frame_advance", "Frame advance", "Image suivante", "Einzelbild", "Fotograma siguiente", "Fotogramma successivo"},
    {"replay_end", "End", "Fin", "Ende", "Final", "Fine"},
    {"replay_change_camera", "Change camera", "Changer de cam\xE9ra", "Kamera wechseln", "Cambiar de c\xE1mara", "Cambia telecamera"},
    {"replay_change_blade", "Change blade", "Changer de lame", "Klinge wechseln", "Cambiar de hoja", "Cambia lama"},
    {"replay_director_mode", "Director mode", "Mode r\xE9" "alisateur", "Regiemodus", "Modo director", "Modalit\xE0 regista"},
    {"replay_manual_control", "Manual control", "Contr\xF4le manuel", "Manuelle Steuerung", "Control manual", "Controllo manuale"},
    {"replay_eject", "Eject", "Quitter", "Beenden", "Salir", "Esci"},
    {"replay_tracking_cam", "Tracking camera", "Cam\xE9ra de suivi", "Verfolgerkamera", "C\xE1mara de seguimiento", "Telecamera di inseguimento"},
    {"replay_chase_cam", "Chase camera", "Cam\xE9ra poursuite", "Heckkamera", "C\xE1mara trasera", "Telecamera posteriore"},
    {"replay_character_cam", "Pilot camera", "Cam\xE9ra pilote", "Pilotenkamera", "C\xE1mara del piloto", "Telecamera pilota"},
    {"replay_cockpit_cam", "Cockpit camera", "Cam\xE9ra cockpit", "Cockpitkamera", "C\xE1mara de cabina", "Telecamera abitacolo"},
    {"replay_bumper_cam", "Bumper camera", "Cam\xE9ra pare-chocs", "Sto\xDF" "f\xE4ngerkamera", "C\xE1mara de parachoques", "Telecamera paraurti"},
};

}  // namespace

bool WriteReplayOverlayContent(const std::string& dir)
{
    // Adding an icon takes a shape function and a row here; the loop below does the rest.
    const sArt art[] = {
        {"graphics/replay/beginning.fab", [] { return Icon(Beginning); }},
        {"graphics/replay/rewind.fab", [] { return Icon(Rewind); }},
        {"graphics/replay/play.fab", [] { return Icon(Play); }},
        {"graphics/replay/pause.fab", [] { return Icon(Pause); }},
        {"graphics/replay/fastforward.fab", [] { return Icon(Mirrored(Rewind)); }},
        {"graphics/replay/frameadvance.fab", [] { return Icon(FrameAdvance); }},
        {"graphics/replay/end.fab", [] { return Icon(Mirrored(Beginning)); }},
        {"graphics/replay/camera.fab", [] { return Icon(Camera); }},
        {"graphics/replay/racer.fab", [] { return Icon(Racer); }},
        {"graphics/replay/manmode.fab", [] { return Icon(ManualMode); }},
        {"graphics/replay/dirmode.fab", [] { return Icon(DirectorMode); }},
        {"graphics/replay/eject.fab", [] { return Icon(Eject); }},
        {"graphics/replay/buttonback.fab", Plate},
    };
    bool ok = true;
    for (const sArt& a : art) {
        // The write comes before && ok, so the remaining files are still attempted after a
        // failure.
        ok = WriteArt(dir, a) && ok;
    }
    return ok;
}

bool AppendReplayOverlayText(std::string& out, const std::string& language)
{
    return AppendTextLines(out, language, kText);
}
