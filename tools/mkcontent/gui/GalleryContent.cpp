#include "tools/mkcontent/gui/GalleryContent.h"

#include "platform/files/HostFile.h"
#include "platform/files/ReplacingFile.h"
#include "tools/mkcontent/common/Pixels.h"
#include "tools/mkcontent/common/TextureFiles.h"
#include "tools/mkcontent/gui/GuiContent.h"
#include "tools/mkcontent/tracks/TrackCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A thumbnail is a menu tile: 64 x 64 with the picture in the top 64 x 48,
// the part inside the menus' outline.
constexpr u32 kThumb = 64;
constexpr u32 kThumbShown = 48;
// Where a tile's picture leaves room (another shape than the tile's).
const u32 kTileGround = Argb(1.0f, 0.08f, 0.08f, 0.1f);

struct sPicture {
    u32 width;
    u32 height;
    std::vector<u32> argb;

    sPicture(u32 w, u32 h, u32 fill) : width(w), height(h), argb(static_cast<size_t>(w) * h, fill) {}
    void Put(int x, int y, u32 c)
    {
        if (x >= 0 && y >= 0 && static_cast<u32>(x) < width && static_cast<u32>(y) < height) {
            argb[static_cast<size_t>(y) * width + static_cast<u32>(x)] = c;
        }
    }
    void Disc(float cx, float cy, float r, u32 c)
    {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y) {
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
                const float dx = static_cast<float>(x) - cx;
                const float dy = static_cast<float>(y) - cy;
                if (dx * dx + dy * dy <= r * r) {
                    Put(x, y, c);
                }
            }
        }
    }
    // A menu tile of the picture: the picture at its own shape, as large as
    // fits in the tile's shown part and centred there (the nearest texel at
    // each of the tile's), on the tiles' dark ground; nothing below it.
    std::vector<u32> Tile() const
    {
        const float scale = std::min(static_cast<float>(kThumb) / static_cast<float>(width),
                                     static_cast<float>(kThumbShown) / static_cast<float>(height));
        const float shownWidth = static_cast<float>(width) * scale;
        const float shownHeight = static_cast<float>(height) * scale;
        const float left = (static_cast<float>(kThumb) - shownWidth) / 2.0f;
        const float top = (static_cast<float>(kThumbShown) - shownHeight) / 2.0f;
        std::vector<u32> out;
        for (u32 y = 0; y < kThumb; ++y) {
            for (u32 x = 0; x < kThumb; ++x) {
                if (y >= kThumbShown) {
                    out.push_back(0u);
                    continue;
                }
                const float u = (static_cast<float>(x) + 0.5f - left) / shownWidth;
                const float v = (static_cast<float>(y) + 0.5f - top) / shownHeight;
                if (u < 0.0f || u >= 1.0f || v < 0.0f || v >= 1.0f) {
                    out.push_back(kTileGround);
                    continue;
                }
                out.push_back(argb[static_cast<size_t>(v * static_cast<float>(height)) * width +
                                   static_cast<size_t>(u * static_cast<float>(width))]);
            }
        }
        return out;
    }
    // The picture scaled to w x h (the nearest texel).
    sPicture Scaled(u32 w, u32 h) const
    {
        sPicture out(w, h, 0);
        for (u32 y = 0; y < h; ++y) {
            for (u32 x = 0; x < w; ++x) {
                out.argb[static_cast<size_t>(y) * w + x] =
                    argb[static_cast<size_t>(y * height / h) * width + x * width / w];
            }
        }
        return out;
    }
    // Another picture's texels copied in with its top left corner at x, y.
    void Paste(const sPicture& other, u32 x, u32 y)
    {
        for (u32 row = 0; row < other.height; ++row) {
            for (u32 col = 0; col < other.width; ++col) {
                Put(static_cast<int>(x + col), static_cast<int>(y + row),
                    other.argb[static_cast<size_t>(row) * other.width + col]);
            }
        }
    }
};

// A backdrop that darkens from the top down, in the hue's tint.
sPicture Backdrop(u32 w, u32 h, float r, float g, float b)
{
    sPicture p(w, h, 0);
    for (u32 y = 0; y < h; ++y) {
        const float shade = 0.35f + 0.4f * static_cast<float>(h - y) / static_cast<float>(h);
        for (u32 x = 0; x < w; ++x) {
            p.argb[static_cast<size_t>(y) * w + x] = Argb(1.0f, r * shade, g * shade, b * shade);
        }
    }
    return p;
}

// Where the track's floor falls on a picture of it seen from above.
struct sTrackMap {
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    float scale = 1.0f;
    float left = 12.0f;
    float bottom = 0.0f;
    float margin = 0.0f;

    sTrackMap(const TrackDesign& design, u32 w, u32 h)
    {
        const float length = design.layout.GetLength();
        for (float d = 0.0f; d < length; d += 4.0f) {
            const FcVector p = design.layout.Evaluate(d).position;
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z);
            maxZ = std::max(maxZ, p.z);
        }
        margin = design.width;
        const float spanX = maxX - minX + 2.0f * margin;
        const float spanZ = maxZ - minZ + 2.0f * margin;
        scale = std::min((static_cast<float>(w) - 24.0f) / spanX, (static_cast<float>(h) - 24.0f) / spanZ);
        left = (static_cast<float>(w) - spanX * scale) / 2.0f;
        bottom = static_cast<float>(h) - (static_cast<float>(h) - spanZ * scale) / 2.0f;
    }
    void At(const FcVector& v, float& x, float& y) const
    {
        x = left + (v.x - minX + margin) * scale;
        y = bottom - (v.z - minZ + margin) * scale;
    }
};

// The floor of a track over a backdrop of the given size, its start line
// marked.
sPicture TrackMapPicture(const TrackDesign& design, u32 w, u32 h)
{
    const float length = design.layout.GetLength();
    const sTrackMap map(design, w, h);
    sPicture p = Backdrop(w, h, 0.25f, 0.45f, 0.3f);
    for (float d = 0.0f; d < length; d += 1.0f) {
        float x, y;
        map.At(design.layout.Evaluate(d).position, x, y);
        p.Disc(x, y, std::max(1.5f, design.WidthAt(d) * map.scale / 2.0f), Argb(1.0f, 0.55f, 0.55f, 0.6f));
    }
    for (float d = 0.0f; d < length; d += 2.0f) {
        float x, y;
        map.At(design.layout.Evaluate(d).position, x, y);
        p.Disc(x, y, 0.8f, Argb(1.0f, 0.9f, 0.85f, 0.4f));
    }
    float x, y;
    map.At(design.layout.Evaluate(design.startFinish).position, x, y);
    p.Disc(x, y, std::max(2.0f, 5.0f * static_cast<float>(h) / 256.0f), Argb(1.0f, 1.0f, 1.0f, 1.0f));
    return p;
}

// A track's preview film, which the menus play behind them once the track
// is chosen: the track from above with a blade's light running a lap of
// it over the film.
bool WriteTrackPreviewFilm(const std::string& dir, const CatalogueTrack& track)
{
    constexpr u32 kWidth = 160;
    constexpr u32 kHeight = 120;
    constexpr u32 kFrames = 50;
    TrackDesign design;
    track.design(design);
    const sTrackMap map(design, kWidth, kHeight);
    const sPicture floor = TrackMapPicture(design, kWidth, kHeight);
    const float length = design.layout.GetLength();
    std::vector<std::vector<u32>> frames;
    for (u32 f = 0; f < kFrames; ++f) {
        sPicture frame = floor;
        float x, y;
        const float d = design.startFinish + length * static_cast<float>(f) / kFrames;
        map.At(design.layout.Evaluate(std::fmod(d, length)).position, x, y);
        frame.Disc(x, y, 3.0f, Argb(1.0f, 1.0f, 0.6f, 0.15f));
        frames.push_back(frame.argb);
    }
    return WriteFilm(dir, ("xbox/videos/" + std::string(track.name) + ".xmv").c_str(), kWidth, kHeight, frames);
}

// The track's floor seen from above, its start line marked.
sPicture TrackFromAbove(const CatalogueTrack& track)
{
    TrackDesign design;
    track.design(design);
    return TrackMapPicture(design, 256, 256);
}

// A blade in profile: a long wedge of a hull under a canopy, over the ground.
sPicture BladeProfile(float r, float g, float b)
{
    sPicture p = Backdrop(256, 128, 0.2f, 0.25f, 0.4f);
    for (u32 y = 0; y < 128; ++y) {
        for (u32 x = 0; x < 256; ++x) {
            const float u = static_cast<float>(x) / 256.0f;
            const float v = static_cast<float>(y) / 128.0f;
            const float top = 0.62f - 0.22f * (1.0f - u) * u * 4.0f;
            if (u > 0.08f && u < 0.92f && v > top && v < 0.78f) {
                const float lit = 0.6f + 0.4f * (0.78f - v) / (0.78f - top);
                p.Put(static_cast<int>(x), static_cast<int>(y), Argb(1.0f, r * lit, g * lit, b * lit));
            }
            if (v >= 0.86f) {
                p.Put(static_cast<int>(x), static_cast<int>(y), Argb(1.0f, 0.15f, 0.15f, 0.18f));
            }
        }
    }
    p.Disc(150.0f, 62.0f, 12.0f, Argb(1.0f, 0.6f, 0.8f, 0.95f));
    return p;
}

// The poster: rings of colour around the centre over a dusk sky.
sPicture Poster()
{
    const u32 size = 1024;
    sPicture p(size, size, 0);
    for (u32 y = 0; y < size; ++y) {
        for (u32 x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) - 512.0f) / 512.0f;
            const float v = (static_cast<float>(y) - 512.0f) / 512.0f;
            const float d = std::sqrt(u * u + v * v);
            const float ring = 0.5f + 0.5f * std::cos(d * 28.0f);
            const float sky = static_cast<float>(y) / static_cast<float>(size);
            p.argb[static_cast<size_t>(y) * size + x] =
                Argb(1.0f, 0.15f + 0.7f * ring * (1.0f - d * 0.6f), 0.1f + 0.3f * ring * sky, 0.3f + 0.4f * (1.0f - sky));
        }
    }
    return p;
}

// A small picture for the hub and the folders: a ring of the hue with a
// mark inside (a dot, a bar or a triangle), on the top `shown` rows of a
// square of `side`.
sPicture Icon(float r, float g, float b, int mark, u32 shown = kThumbShown, u32 side = kThumb)
{
    sPicture p(side, side, 0);
    for (u32 y = 0; y < shown; ++y) {
        for (u32 x = 0; x < side; ++x) {
            p.Put(static_cast<int>(x), static_cast<int>(y), kTileGround);
            // Square on the shown part's height.
            const float u = ((static_cast<float>(x) + 0.5f) / static_cast<float>(side) - 0.5f) *
                            static_cast<float>(side) / static_cast<float>(shown);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(shown) - 0.5f;
            const float d = std::sqrt(u * u + v * v);
            bool on = d > 0.36f && d < 0.46f;
            if (mark == 0) {
                on = on || d < 0.16f;
            } else if (mark == 1) {
                on = on || (std::fabs(v) < 0.07f && std::fabs(u) < 0.24f);
            } else {
                on = on || (u > -0.16f && u < 0.2f && std::fabs(v) < (0.2f - u) * 0.6f);
            }
            if (on) {
                p.Put(static_cast<int>(x), static_cast<int>(y), Argb(1.0f, r, g, b));
            }
        }
    }
    return p;
}

bool Write(const std::string& dir, const std::string& file, const sPicture& p)
{
    return WriteTextureFile(dir, file.c_str(), p.width, p.height, p.argb);
}

bool WriteWithThumbnail(const std::string& dir, const std::string& image, const std::string& thumb,
                        const sPicture& p)
{
    const bool ok = Write(dir, "gallery/images/" + image, p);
    return WriteTextureFile(dir, ("gallery/thumbnails/" + thumb).c_str(), kThumb, kThumb, p.Tile()) && ok;
}

// Four seconds at 25 frames a second, the waves crossing once a second: long
// enough to be watched (and its frame seen in a window) before the list
// comes back.
constexpr u32 kGalleryFilmWidth = 48;
constexpr u32 kGalleryFilmHeight = 36;
std::vector<std::vector<u32>> GalleryFilmFrames(float hue)
{
    constexpr u32 kFrames = 100;
    std::vector<std::vector<u32>> frames;
    for (u32 f = 0; f < kFrames; ++f) {
        std::vector<u32> argb;
        for (u32 y = 0; y < kGalleryFilmHeight; ++y) {
            for (u32 x = 0; x < kGalleryFilmWidth; ++x) {
                const float wave = 0.5f + 0.5f * std::sin((static_cast<float>(x) / kGalleryFilmWidth +
                                                           static_cast<float>(f) / 25.0f) * 6.2831853f);
                argb.push_back(Argb(1.0f, hue * wave, 0.3f * wave, (1.0f - hue) * wave + 0.1f));
            }
        }
        frames.push_back(argb);
    }
    return frames;
}

// A strip of film holding four of the film's frames, evenly spread over it,
// between rows of sprocket holes: the film's picture in the gallery.
sPicture FilmStrip(const std::vector<std::vector<u32>>& frames, u32 frameWidth, u32 frameHeight)
{
    constexpr u32 kShown = 4;
    constexpr u32 kFrameWidth = 120;
    constexpr u32 kGap = 8;
    constexpr u32 kBand = 24;
    const u32 shownHeight = kFrameWidth * frameHeight / frameWidth;
    sPicture strip(kShown * (kFrameWidth + kGap) + kGap, shownHeight + 2 * kBand, Argb(1.0f, 0.1f, 0.08f, 0.06f));
    for (u32 i = 0; i < kShown && !frames.empty(); ++i) {
        sPicture frame(frameWidth, frameHeight, 0);
        frame.argb = frames[(i * 2 + 1) * frames.size() / (2 * kShown)];
        strip.Paste(frame.Scaled(kFrameWidth, shownHeight), kGap + i * (kFrameWidth + kGap), kBand);
    }
    for (u32 x = 6; x + 10 < strip.width; x += 20) {
        for (const u32 top : {7u, strip.height - kBand + 7}) {
            for (u32 y = top; y < top + 10; ++y) {
                for (u32 dx = 0; dx < 10; ++dx) {
                    strip.Put(static_cast<int>(x + dx), static_cast<int>(y), Argb(1.0f, 0.85f, 0.82f, 0.75f));
                }
            }
        }
    }
    return strip;
}

// A gallery film and its strip among the pictures.
bool WriteGalleryFilm(const std::string& dir, const char* name, const char* strip, float hue)
{
    const std::vector<std::vector<u32>> frames = GalleryFilmFrames(hue);
    bool ok = WriteFilm(dir, name, kGalleryFilmWidth, kGalleryFilmHeight, frames);
    ok = WriteWithThumbnail(dir, std::string("films/") + strip + ".fab", std::string("films_") + strip + ".fab",
                            FilmStrip(frames, kGalleryFilmWidth, kGalleryFilmHeight)) &&
         ok;
    return ok;
}

struct sCreditsWords {
    const char* language;
    const char* title;
    const char* engine;
    const char* game;
    const char* tools;
    const char* libraries;
    const char* thanks;
};
// ASCII only: the credits screen shows the characters 0x20-0x7F.
const sCreditsWords kWords[] = {
    {"english", "The Quintavale project", "The engine", "The game", "The tools", "Built on",
     "Thank you for playing"},
    {"french", "Le projet Quintavale", "Le moteur", "Le jeu", "Les outils", "Construit sur", "Merci d'avoir joue"},
    {"german", "Das Projekt Quintavale", "Die Engine", "Das Spiel", "Die Werkzeuge", "Gebaut auf",
     "Danke fuers Spielen"},
    {"spanish", "El proyecto Quintavale", "El motor", "El juego", "Las herramientas", "Construido sobre",
     "Gracias por jugar"},
    {"italian", "Il progetto Quintavale", "Il motore", "Il gioco", "Gli strumenti", "Costruito su",
     "Grazie per aver giocato"},
};

} // namespace

std::string CreditsText(const std::string& language)
{
    const sCreditsWords* w = &kWords[0];
    for (const sCreditsWords& words : kWords) {
        if (language == words.language) {
            w = &words;
        }
    }
    const std::vector<std::string> lines = {
        "<img>graphics/gui/icons/credits.fab", "", std::string("*") + w->title, "", std::string("*") + w->engine,
        "core, services, graphics, scene", "particles, cameras, sound and films", "",
        std::string("*") + w->game, "simulation, blades and tracks", "race server and AI", "client and replays",
        "front end, gallery and online service", "", std::string("*") + w->tools,
        "mkcontent, objfile, racesim", "qvserver, qvonline", "", std::string("*") + w->libraries, "SDL2",
        "OpenGL and libepoxy", "OpenAL Soft", "libpng", "SQLite", "libcurl", "libmicrohttpd", "nlohmann-json",
        "libsodium", "PostgreSQL", "GoogleTest and Google Benchmark", "",
        "<img>gallery/thumbnails/gal_images.fab", "", std::string("*") + w->thanks};
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\r";
    }
    return out;
}

bool WriteGalleryContent(const std::string& dir)
{
    bool ok = true;
    for (const char* name : {"dud-azu", "raridaza", "didazev"}) {
        for (const CatalogueTrack& track : TrackCatalogue()) {
            if (std::strcmp(track.name, name) == 0) {
                ok = WriteWithThumbnail(dir, std::string("tracks/") + name + ".fab",
                                        std::string("tracks_") + name + ".fab", TrackFromAbove(track)) && ok;
            }
        }
    }
    ok = WriteWithThumbnail(dir, "blades/blade_1.fab", "blades_blade_1.fab", BladeProfile(0.8f, 0.3f, 0.2f)) && ok;
    ok = WriteWithThumbnail(dir, "blades/blade_2.fab", "blades_blade_2.fab", BladeProfile(0.2f, 0.5f, 0.8f)) && ok;
    ok = WriteWithThumbnail(dir, "art/poster.fab", "art_poster.fab", Poster()) && ok;
    // The emblem at a size to be looked at in the viewer.
    ok = WriteWithThumbnail(dir, "art/emblem.fab", "art_emblem.fab", Icon(0.95f, 0.75f, 0.2f, 2, 256, 256)) && ok;
    // The folders', the films' and the hub's pictures.
    const struct {
        const char* file;
        float r, g, b;
        int mark;
    } icons[] = {
        {"gallery/thumbnails/cat_tracks.fab", 0.4f, 0.8f, 0.4f, 1},
        {"gallery/thumbnails/cat_blades.fab", 0.9f, 0.4f, 0.3f, 2},
        {"gallery/thumbnails/cat_art.fab", 0.9f, 0.7f, 0.2f, 0},
        {"gallery/thumbnails/cat_films.fab", 0.5f, 0.5f, 0.95f, 2},
        {"gallery/thumbnails/film_reel.fab", 0.7f, 0.4f, 0.9f, 2},
        {"gallery/thumbnails/film_laps.fab", 0.3f, 0.7f, 0.9f, 2},
        {"gallery/thumbnails/gal_images.fab", 0.95f, 0.7f, 0.2f, 0},
        {"gallery/thumbnails/gal_movies.fab", 0.5f, 0.5f, 0.95f, 2},
        {"gallery/thumbnails/gal_replays.fab", 0.4f, 0.85f, 0.5f, 2},
        {"gallery/thumbnails/gal_records.fab", 0.95f, 0.45f, 0.25f, 1},
        {"gallery/thumbnails/gal_onlinerecords.fab", 0.35f, 0.7f, 0.95f, 1},
        {"graphics/gui/icons/credits.fab", 0.9f, 0.9f, 0.9f, 0},
    };
    for (const auto& icon : icons) {
        ok = Write(dir, icon.file, Icon(icon.r, icon.g, icon.b, icon.mark)) && ok;
    }
    for (const CatalogueTrack& track : TrackCatalogue()) {
        if (track.preview) {
            ok = WriteTrackPreviewFilm(dir, track) && ok;
        }
    }
    ok = WriteGalleryFilm(dir, "xbox/gallery/movies/reel.final.xmv", "reel", 0.8f) && ok;
    ok = WriteGalleryFilm(dir, "xbox/gallery/movies/laps.xmv", "laps", 0.2f) && ok;
    for (const sCreditsWords& words : kWords) {
        const std::string path = dir + "/text/credits_" + words.language + ".txt";
        const std::string text = CreditsText(words.language);
        if (!platform::HostFile::MakeDirectories(dir + "/text") ||
            !platform::ReplaceFileContents(path, text.data(), text.size())) {
            std::fprintf(stderr, "mkcontent: %s: cannot write the file\n", path.c_str());
            ok = false;
        }
    }
    return ok;
}
