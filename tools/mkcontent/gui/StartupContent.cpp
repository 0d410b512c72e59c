/*
 * Paints the textures needed at startup, writes each to its own file, and packs some of them again
 * into a GUI resource set. The painters return texels row by row from the top, sized by the
 * sStartupTexture constants, which also carry the file names. WriteStartupContent writes the loose
 * textures first, then builds the set from the same corner and logo pixels, adds the effect
 * shaders, writes the set and destroys it. StartupContentFileNames lists the same files from the
 * same constants, and the loading texts go through the shared text writer.
 */
#include "tools/mkcontent/gui/StartupContent.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "server/race/qsPlayerInfo.h"
#include "services/locale/FcLocalisedTextParser.h"
#include "gui/qcGUIResourceSet.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/Pixels.h"
#include "tools/mkcontent/common/TextureFiles.h"
#include "tools/mkcontent/gui/GuiContent.h"
#include "tools/mkcontent/text/LocalisedText.h"

#include <cmath>
#include <cstdio>

namespace {

// A frame's rounded corner: the frames put texel (0, 0) at the frame's
// outer corner and (1, 1) inside, stretch the u = 1 and v = 1 lines along
// the edges and fill the middle with texel (1, 1), all drawn white. The
// frame is drawn 30 pixels outside its rectangle, but its lit rim and panel
// stay in the inner half of that border and the outer half is clear: a
// widget that insets its rectangle by 15 pixels (the toggle) keeps its
// whole frame inside its own box, off the texts above it. Within the rim
// the panel is a dark, slightly see-through blue that light text reads on.
std::vector<u32> Corner(u32 side)
{
    std::vector<u32> argb;
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            // The axes are flipped so that distance is measured from the inner corner: with 32
            // texels, x = 0 gives u = 0.984 and x = 31 gives 0.016.
            const float u = 1.0f - (static_cast<float>(x) + 0.5f) / static_cast<float>(side);
            const float v = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(side);
            const float r = std::sqrt(u * u + v * v);
            // Rises from panel to rim between 0.38 and 0.43, just before the outer fade begins at
            // 0.45, so the rim reaches full strength before it disappears.
            const float rim = SmoothStep(0.38f, 0.43f, r);
            // Alpha is 0.8 in the panel, 1 on the rim and 0 from a radius of 0.5 outwards. With
            // the 30-pixel border, 0.5 is the 15 pixels the toggle relies on.
            const float alpha = (0.8f + 0.2f * rim) * (1.0f - SmoothStep(0.45f, 0.5f, r));
            // Blends from the panel's (0.06, 0.08, 0.18) to the rim's (0.36, 0.46, 0.70).
            argb.push_back(Argb(alpha, 0.06f + 0.3f * rim, 0.08f + 0.38f * rim, 0.18f + 0.52f * rim));
        }
    }
    return argb;
}

// The band art: deep blue brightening downwards; the band is full height at
// the left edge (u 0) and curves up to a thin strip at the right edge (u 1),
// with an amber rim along the curve. The top-left texel is the plain blue of
// the band's middle; the top and bottom rows and the right column are that
// blue too, so that filtering across the wrapped edges keeps it plain.
std::vector<u32> LoadingArt(u32 side)
{
    const u32 plain = Argb(1.0f, 0.03f, 0.045f, 0.1f);
    std::vector<u32> argb;
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            // These border texels are settled before the curve is worked out, so they stay opaque
            // and never pick up the rim or its alpha.
            if (y == 0 || y == side - 1 || x == side - 1) {
                argb.push_back(plain);
                continue;
            }
            // Dividing by side - 1 puts the first texel at exactly 0 and the last at exactly 1;
            // side must therefore be more than 1.
            const float u = static_cast<float>(x) / static_cast<float>(side - 1);
            const float v = static_cast<float>(y) / static_cast<float>(side - 1);
            // Height of the band's lower edge: 1.0 at u = 0, 0.475 at u = 0.5, and close to 0.3 at
            // the right. Squaring makes it drop quickly at first and then level out.
            const float edge = 0.3f + 0.7f * (1.0f - u) * (1.0f - u);
            const float inside = 1.0f - SmoothStep(edge - 0.03f, edge + 0.03f, v);
            // A bell curve around the edge: 1 on it and about 0.37 at a distance of 1/28 of the
            // height.
            const float rim = std::exp(-std::pow((v - edge) * 28.0f, 2.0f));
            const float depth = 0.1f + 0.25f * v;
            // Blue takes the full depth while red and green take less of it, and the rim adds
            // amber (0.99, 0.8, 0.16) on top.
            const float r = depth * 0.3f + rim * 0.99f;
            const float g = depth * 0.45f + rim * 0.8f;
            const float b = depth + rim * 0.16f;
            // The larger of the two is used because the band is already fading at its edge; with
            // inside alone, the rim's outer half would be lost.
            argb.push_back(Argb(std::fmax(inside, rim), r, g, b));
        }
    }
    return argb;
}

// A chevron over a bar, in the region's colours.
std::vector<u32> Logo(u32 width, u32 height, float red, float green, float blue)
{
    std::vector<u32> argb;
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            // The bar spans the middle 80 percent of the width. Both it and the chevron are either
            // on or off, so their edges are hard.
            const float bar = (v > 0.7f && v < 0.85f && u > 0.1f && u < 0.9f) ? 1.0f : 0.0f;
            // The centre line peaks at v = 0.35 in the middle and drops to 0.65 at the sides, 0.08
            // thick each way. At u = 0.1, where the bar starts, it reaches down to 0.67 and so
            // stays clear of the bar at 0.7.
            const float chevron = std::fabs(v - 0.35f - std::fabs(u - 0.5f) * 0.6f) < 0.08f ? 1.0f : 0.0f;
            const float a = std::fmax(bar, chevron);
            // Brightness runs from nearly 1 at the top to about 0.7 at the bottom.
            const float shade = 0.7f + 0.3f * (1.0f - v);
            argb.push_back(Argb(a, red * shade, green * shade, blue * shade));
        }
    }
    return argb;
}

// A pilot's HUD portrait: a round badge in the pilot's own hue.
std::vector<u32> Portrait(u32 side, u32 character)
{
    // Twelve characters move round a 0 to 6 colour wheel in steps of 0.5. Character 4 lands on 2,
    // where green peaks and red and blue are both 0.
    const float hue = static_cast<float>(character) / 12.0f * 6.0f;
    const float r = std::fabs(hue - 3.0f) - 1.0f;
    const float g = 2.0f - std::fabs(hue - 2.0f);
    const float b = 2.0f - std::fabs(hue - 4.0f);
    std::vector<u32> argb;
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Fades out between 0.85 and 0.95, short of the texture's sides, so the badge is not
            // cut off by them.
            const float inside = 1.0f - SmoothStep(0.85f, 0.95f, d);
            // Brightest in the centre, falling from 1 to about 0.62 where the badge ends.
            const float light = 0.6f + 0.4f * (1.0f - d);
            argb.push_back(Argb(inside, r * light, g * light, b * light));
        }
    }
    return argb;
}

// Names a texture and its size. The struct only borrows the file pointer, so the string behind it
// must outlive the struct.
struct sStartupTexture {
    const char* file;
    u32 width;
    u32 height;
};

// Corner and LoadingArt take one side length and are given the width, so this entry and kLoading
// must stay square.
constexpr sStartupTexture kCorner{"graphics/gui/corner.fab", 32, 32};
constexpr sStartupTexture kLoading{"graphics/loading.fab", 64, 64};
constexpr sStartupTexture kLogo{"graphics/gui/quintavale_logo.fab", 128, 32};
constexpr sStartupTexture kEuLogo{"graphics/gui/quintavale_eu_logo.fab", 128, 32};
constexpr const char* kGuiResources = "graphics/gui.fab";

// The loading screen's word and its tips, in the five languages.
const sTextLine kTips[] = {
    {"gui_loading", "Loading", "Chargement", "Laden", "Cargando", "Caricamento"},
    {"loading_tip_1", "Hold the racing line through the banked turns to keep your speed.",
     "Gardez la trajectoire dans les virages relev\xE9s pour garder votre vitesse.",
     "Halte die Ideallinie durch die Steilkurven, um dein Tempo zu halten.",
     "Mant\xE9n la trazada en las curvas peraltadas para conservar la velocidad.",
     "Tieni la traiettoria nelle curve sopraelevate per non perdere velocit\xE0."},
    {"loading_tip_2", "Change up a gear before the engine tops out.",
     "Passez la vitesse sup\xE9rieure avant que le moteur ne plafonne.",
     "Schalte hoch, bevor der Motor am Anschlag ist.",
     "Sube de marcha antes de que el motor llegue al l\xEDmite.",
     "Sali di marcia prima che il motore arrivi al limite."},
    {"loading_tip_3", "Slip in behind a rival to ride in its wake.",
     "Glissez-vous derri\xE8re un rival pour profiter de son sillage.",
     "H\xE4ng dich hinter einen Gegner und fahr in seinem Windschatten.",
     "Col\xF3" "cate detr\xE1s de un rival para ir a su rebufo.",
     "Mettiti dietro a un rivale per sfruttare la sua scia."},
    {"loading_tip_4", "A blade with heavy armour shrugs off the knocks of the pack.",
     "Une lame bien blind\xE9" "e encaisse les coups du peloton.",
     "Eine schwer gepanzerte Klinge steckt die Rempler des Feldes weg.",
     "Una hoja con mucho blindaje aguanta los golpes del pelot\xF3n.",
     "Una lama ben corazzata incassa i colpi del gruppo."},
    {"loading_tip_5", "Brake before a turn, not in it.", "Freinez avant le virage, pas dedans.",
     "Bremse vor der Kurve, nicht in ihr.", "Frena antes de la curva, no dentro de ella.",
     "Frena prima della curva, non durante."},
    {"loading_tip_6", "In a time trial, race your own ghost to find the faster line.",
     "En contre-la-montre, affrontez votre fant\xF4me pour trouver la meilleure trajectoire.",
     "Fahre im Zeitfahren gegen deinen eigenen Geist, um die schnellere Linie zu finden.",
     "En la contrarreloj, compite contra tu fantasma para encontrar la trazada m\xE1s r\xE1pida.",
     "Nella cronometro sfida il tuo fantasma per trovare la traiettoria pi\xF9 veloce."},
    {"loading_tip_7", "Respawn when you are stuck against a wall.",
     "R\xE9" "apparaissez si vous \xEAtes bloqu\xE9 contre un mur.",
     "Lass dich neu einsetzen, wenn du an einer Wand festh\xE4ngst.",
     "Reap\xE1rece en la pista si te quedas atascado contra un muro.",
     "Fatti riposizionare se resti bloccato contro un muro."},
    {"loading_tip_8", "Save your power for the long straights.", "Gardez votre puissance pour les longues lignes droites.",
     "Spare deine Kraft f\xFCr die langen Geraden.", "Guarda tu potencia para las rectas largas.",
     "Conserva la potenza per i lunghi rettilinei."},
    {"loading_tip_9", "Light blades turn quickly but are pushed around easily.",
     "Les lames l\xE9g\xE8res tournent vite mais se font bousculer.",
     "Leichte Klingen lenken schnell ein, lassen sich aber leicht abdr\xE4ngen.",
     "Las hojas ligeras giran r\xE1pido, pero es f\xE1" "cil empujarlas.",
     "Le lame leggere curvano in fretta ma si fanno spingere facilmente."},
    {"loading_tip_10", "Watch the track map for the pack behind you.",
     "Surveillez la carte du circuit pour voir le peloton derri\xE8re vous.",
     "Behalte auf der Streckenkarte das Feld hinter dir im Blick.",
     "Vigila el mapa del circuito para ver el pelot\xF3n que te sigue.",
     "Controlla la mappa del circuito per vedere il gruppo alle tue spalle."},
    {"loading_tip_11", "A clean lap is faster than a daring one.", "Un tour propre est plus rapide qu'un tour audacieux.",
     "Eine saubere Runde ist schneller als eine waghalsige.", "Una vuelta limpia es m\xE1s r\xE1pida que una temeraria.",
     "Un giro pulito \xE8 pi\xF9 veloce di un giro azzardato."},
    {"loading_tip_12", "Change cameras to see the track ahead better.",
     "Changez de cam\xE9ra pour mieux voir le circuit devant vous.",
     "Wechsle die Kamera, um die Strecke vor dir besser zu sehen.",
     "Cambia de c\xE1mara para ver mejor el circuito que tienes delante.",
     "Cambia telecamera per vedere meglio il circuito davanti a te."},
    {"loading_tip_13", "Gold medals unlock new tracks and pilots.",
     "Les m\xE9" "dailles d'or d\xE9verrouillent de nouveaux circuits et pilotes.",
     "Goldmedaillen schalten neue Strecken und Piloten frei.",
     "Las medallas de oro desbloquean nuevos circuitos y pilotos.",
     "Le medaglie d'oro sbloccano nuovi circuiti e piloti."},
    {"loading_tip_14", "Save the replay of a good race to watch it again in the gallery.",
     "Sauvegardez le replay d'une belle course pour le revoir dans la galerie.",
     "Speichere die Wiederholung eines guten Rennens, um sie in der Galerie wieder anzusehen.",
     "Guarda la repetici\xF3n de una buena carrera para volver a verla en la galer\xED" "a.",
     "Salva il replay di una bella gara per rivederlo nella galleria."},
    {"loading_tip_15", "Up to four players can race on one screen.",
     "Jusqu'\xE0 quatre joueurs peuvent courir sur un \xE9" "cran.",
     "Bis zu vier Spieler k\xF6nnen an einem Bildschirm fahren.",
     "Hasta cuatro jugadores pueden correr en una misma pantalla.",
     "Fino a quattro giocatori possono gareggiare sullo stesso schermo."},
    {"loading_tip_16", "Race friends over the network with system link.", "Affrontez vos amis en r\xE9seau local.",
     "Fahre per Systemlink im Netzwerk gegen deine Freunde.",
     "Compite contra tus amigos en red local.", "Sfida i tuoi amici in rete locale."},
    {"loading_tip_eliminate", "Eliminator: the last blade at the end of each lap is out.",
     "\xC9liminatoire : la derni\xE8re lame \xE0 la fin de chaque tour est \xE9limin\xE9" "e.",
     "Ausscheidung: Die letzte Klinge am Ende jeder Runde scheidet aus.",
     "Eliminatoria: la \xFAltima hoja al final de cada vuelta queda fuera.",
     "Eliminazione: l'ultima lama alla fine di ogni giro \xE8 fuori."},
    {"loading_tip_hardcore", "Hardcore: one touch too many and your race is over.",
     "Extr\xEAme : un choc de trop et votre course est finie.",
     "Hardcore: Eine Ber\xFChrung zu viel, und dein Rennen ist vorbei.",
     "Extremo: un golpe de m\xE1s y tu carrera ha terminado.",
     "Estremo: un contatto di troppo e la tua gara \xE8 finita."},
    {"loading_tip_hotlap", "Hot lap: beat the target time on a flying lap.",
     "Tour chrono : battez le temps cible sur un tour lanc\xE9.",
     "Hot Lap: Schlage die Zielzeit auf einer fliegenden Runde.",
     "Vuelta r\xE1pida: bate el tiempo objetivo en una vuelta lanzada.",
     "Giro veloce: batti il tempo obiettivo in un giro lanciato."},
    {"loading_tip_challenge", "Challenge: finish ahead of the pilot you are set against.",
     "D\xE9" "fi : finissez devant le pilote d\xE9sign\xE9.",
     "Herausforderung: Komm vor dem Piloten ins Ziel, gegen den du antrittst.",
     "Desaf\xEDo: termina por delante del piloto al que te enfrentas.",
     "Sfida: arriva davanti al pilota che ti \xE8 stato assegnato."},
};

// The pixels must number width times height, in the order the painters produce them, because the
// size is taken from t and not from the vector.
bool WriteTexture(const std::string& dir, const sStartupTexture& t, const std::vector<u32>& argb)
{
    return WriteTextureFile(dir, t.file, t.width, t.height, argb);
}

}  // namespace

// Used both for listing and for writing the portraits, so the two cannot disagree on a name.
static std::string PortraitFileName(u32 character)
{
    return std::string("graphics/hud/hud_") + GetPilotName(character) + ".fab";
}

std::vector<std::string> StartupContentFileNames()
{
    // Keep this list in step with WriteStartupContent: a texture added there needs its name here
    // too. Portraits follow the fixed names in character order.
    std::vector<std::string> names = {kCorner.file, kLoading.file, kLogo.file, kEuLogo.file, kGuiResources};
    for (u32 i = 0; i < kCharacterCount; ++i) {
        names.push_back(PortraitFileName(i));
    }
    return names;
}

bool WriteStartupContent(const std::string& dir)
{
    // The corner and both logos are kept in variables because they are used twice, for the loose
    // files and for the resource set below. The loading art and the portraits are needed once and
    // passed straight on.
    const std::vector<u32> corner = Corner(kCorner.width);
    const std::vector<u32> logo = Logo(kLogo.width, kLogo.height, 0.99f, 0.8f, 0.16f);
    const std::vector<u32> euLogo = Logo(kEuLogo.width, kEuLogo.height, 0.3f, 0.7f, 1.0f);
    bool ok = WriteTexture(dir, kCorner, corner);
    // Each write comes before && ok, so one failure does not keep the other files from being
    // written, yet the final result is still false.
    ok = WriteTexture(dir, kLoading, LoadingArt(kLoading.width)) && ok;
    ok = WriteTexture(dir, kLogo, logo) && ok;
    ok = WriteTexture(dir, kEuLogo, euLogo) && ok;
    for (u32 i = 0; i < kCharacterCount; ++i) {
        // The name needs a variable of its own: portrait.file points into it, and a temporary
        // string would be gone before the write.
        const std::string file = PortraitFileName(i);
        const sStartupTexture portrait{file.c_str(), 32, 32};
        ok = WriteTexture(dir, portrait, Portrait(portrait.width, i)) && ok;
    }

    // The GUI's resource set holds its own copies of the textures; the
    // logos are also the gallery's icons.
    qcGUIResourceSet* set = qcGUIResourceSet::Create();
    // Without a set there is nothing more to build, so this is the one early return. Textures
    // written before it stay on disk.
    if (set == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", kGuiResources);
        return false;
    }
    const struct {
        const sStartupTexture* t;
        const std::vector<u32>* argb;
    } members[] = {{&kCorner, &corner}, {&kLogo, &logo}, {&kEuLogo, &euLogo}};
    for (const auto& member : members) {
        fcTextureXbox* texture = MakeTexture(member.t->width, member.t->height, *member.argb);
        FcResourcePtr held;
        held = texture;
        // The order matters: a missing texture is caught before anything is added, and an icon is
        // added only once the texture list has accepted it. The corner is recognised by the
        // address of its constant, and for it the last test is skipped because it is no gallery
        // icon.
        if (texture == nullptr || set->textures.Add(held) == nullptr ||
            (member.t != &kCorner && set->gallery_icons.Add(held) == nullptr)) {
            std::fprintf(stderr, "mkcontent: %s: out of memory\n", kGuiResources);
            // The loop carries on with the next member, and the false result is remembered for the
            // caller.
            ok = false;
        }
    }
    // The shaders are added before the write below so that they are part of the saved set.
    if (!AddGuiEffectShaders(*set)) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", kGuiResources);
        ok = false;
    }
    // The set is written even when an earlier step failed; the result still reports that failure.
    ok = WriteObjectFile(dir, kGuiResources, set) && ok;
    // The set is needed only until it has been written, and the code from its creation to here has
    // no other way out, so it is destroyed on both success and failure.
    set->Destroy();
    return ok;
}

bool AppendStartupText(std::string& out, const std::string& language)
{
    // The result of the shared writer is returned unchanged; the loading word and all the tips
    // come from the one table.
    return AppendTextLines(out, language, kTips);
}
