/*
 * Paints small 32 x 32 pictures in code and writes each one out as a texture file. Button and
 * Portrait fill a row-by-row vector of packed colours from the distance of each texel to simple
 * shapes, and Write passes it on with the fixed size. WriteInRaceMenuContent makes every picture
 * in turn and joins the results into one bool.
 */
#include "tools/mkcontent/gui/InRaceMenuContent.h"

#include "tools/mkcontent/common/Pixels.h"
#include "tools/mkcontent/common/TextureFiles.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr u32 kSide = 32;
constexpr u32 kPortraits = 12;

// The lobby's names of the pilots, in character order.
const char* const kLobbyNames[kPortraits] = {"zizor", "sun",     "dodov", "vidod",   "zoz",  "deror",
                                             "ravovir", "dorova", "verire", "vuvuzev", "rivu", "vavezo"};

// The button letters, three columns by five rows.
const char* const kLetters[3][5] = {
    {".#.", "#.#", "###", "#.#", "#.#"},  // A
    {"##.", "#.#", "##.", "#.#", "##."},  // B
    {"#.#", "#.#", ".#.", "#.#", "#.#"},  // X
};

// Maps a texel index to its centre on a -1 to 1 axis: 0 gives -0.96875 and 31 gives 0.96875, so
// shapes around 0 come out symmetrical.
float Centred(u32 i)
{
    return (static_cast<float>(i) + 0.5f) / static_cast<float>(kSide) * 2.0f - 1.0f;
}

// A round badge of the button's colour with its letter in dark ink.
std::vector<u32> Button(u32 letter, float r, float g, float b)
{
    std::vector<u32> argb(kSide * kSide);
    constexpr u32 kScale = 4;
    // The letter is 12 by 20 texels, so it starts at column 10 and row 6.
    constexpr u32 kLeft = (kSide - 3 * kScale) / 2;
    constexpr u32 kTop = (kSide - 5 * kScale) / 2;
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float d = std::hypot(Centred(x), Centred(y));
            const float inside = 1.0f - SmoothStep(0.88f, 0.98f, d);
            const float rim = SmoothStep(0.74f, 0.82f, d);
            const float shade = 1.0f - 0.45f * rim;
            bool ink = false;
            // The bounds come first because x and y are unsigned: left of kLeft the subtraction
            // would wrap and index outside the 3 by 5 pattern.
            if (x >= kLeft && x < kLeft + 3 * kScale && y >= kTop && y < kTop + 5 * kScale) {
                ink = kLetters[letter][(y - kTop) / kScale][(x - kLeft) / kScale] == '#';
            }
            argb[y * kSide + x] = ink ? Argb(inside, 0.08f, 0.08f, 0.08f) : Argb(inside, r * shade, g * shade, b * shade);
        }
    }
    return argb;
}

// A lobby portrait: a rounded square in the pilot's hue with a lighter
// head and shoulders.
std::vector<u32> Portrait(u32 character)
{
    // Steps of 0.5 round a six-part colour wheel. Character 4 gets hue 2, where red and blue are 0
    // and green is cut from 2 to 1.
    const float hue = static_cast<float>(character) / static_cast<float>(kPortraits) * 6.0f;
    const float r = std::fmin(1.0f, std::fmax(0.0f, std::fabs(hue - 3.0f) - 1.0f));
    const float g = std::fmin(1.0f, std::fmax(0.0f, 2.0f - std::fabs(hue - 2.0f)));
    const float b = std::fmin(1.0f, std::fmax(0.0f, 2.0f - std::fabs(hue - 4.0f)));
    std::vector<u32> argb(kSide * kSide);
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float px = Centred(x);
            const float py = Centred(y);
            // Distance outside an inner square of half-width 0.7, zero within it; fading out by
            // 0.28 rounds the corners and ends the sides at 0.98.
            const float corner = std::hypot(std::fmax(std::fabs(px) - 0.7f, 0.0f), std::fmax(std::fabs(py) - 0.7f, 0.0f));
            const float inside = 1.0f - SmoothStep(0.2f, 0.28f, corner);
            const bool head = std::hypot(px, py + 0.25f) < 0.32f;
            const bool shoulders = py > 0.25f && std::hypot(px, py - 0.95f) < 0.62f;
            const float light = head || shoulders ? 0.95f : 0.45f + 0.2f * (1.0f - py);
            argb[y * kSide + x] = Argb(inside, r * light, g * light, b * light);
        }
    }
    return argb;
}

bool Write(const std::string& dir, const std::string& name, const std::vector<u32>& argb)
{
    return WriteTextureFile(dir, name.c_str(), kSide, kSide, argb);
}

}  // namespace

bool WriteInRaceMenuContent(const std::string& dir)
{
    bool ok = Write(dir, "graphics/gui/a.fab", Button(0, 0.2f, 0.75f, 0.25f));
    // The write stands before && ok, so an earlier failure never skips a later picture.
    ok = Write(dir, "graphics/gui/b.fab", Button(1, 0.85f, 0.2f, 0.2f)) && ok;
    ok = Write(dir, "graphics/gui/x.fab", Button(2, 0.25f, 0.42f, 0.9f)) && ok;
    for (u32 i = 0; i < kPortraits; ++i) {
        ok = Write(dir, std::string("graphics/gui/lobby/") + kLobbyNames[i] + ".fab", Portrait(i)) && ok;
    }
    return ok;
}
