#include "tools/mkcontent/effects/ScreenEffectContent.h"

#include "core/random/FcRandomGenerator.h"
#include "tools/mkcontent/common/Pixels.h"
#include "tools/mkcontent/common/TextureFiles.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// The speed blur's mask: clear in the middle, full towards the corners.
std::vector<u32> Vignette(u32 side)
{
    std::vector<u32> argb;
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            argb.push_back(Argb(SmoothStep(0.35f, 1.25f, r), 1.0f, 1.0f, 1.0f));
        }
    }
    return argb;
}

// Four drops in the quarters: round, wide, tall and a pair; the shape in
// alpha, a highlight towards the top left in colour (added to the scene
// behind the drop), dark towards the rim.
std::vector<u32> Droplets(u32 side)
{
    const u32 half = side / 2;
    struct sDrop {
        float cx, cy, rx, ry;
    };
    const sDrop shapes[4][2] = {
        {{0.5f, 0.5f, 0.42f, 0.42f}, {}},
        {{0.5f, 0.55f, 0.46f, 0.32f}, {}},
        {{0.5f, 0.45f, 0.3f, 0.45f}, {}},
        {{0.38f, 0.4f, 0.3f, 0.3f}, {0.72f, 0.72f, 0.18f, 0.18f}},
    };
    std::vector<u32> argb(static_cast<size_t>(side) * side, 0u);
    for (u32 cell = 0; cell < 4; ++cell) {
        const u32 left = (cell % 2) * half;
        const u32 top = (cell / 2) * half;
        for (u32 y = 0; y < half; ++y) {
            for (u32 x = 0; x < half; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(half);
                const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(half);
                float alpha = 0.0f;
                float light = 0.0f;
                for (const sDrop& d : shapes[cell]) {
                    if (d.rx == 0.0f) {
                        continue;
                    }
                    const float nx = (u - d.cx) / d.rx;
                    const float ny = (v - d.cy) / d.ry;
                    const float r = std::sqrt(nx * nx + ny * ny);
                    const float inside = 1.0f - SmoothStep(0.85f, 1.0f, r);
                    alpha = std::fmax(alpha, inside);
                    // A bright spot up and to the left, and a thin lit rim.
                    const float hx = nx + 0.35f;
                    const float hy = ny + 0.35f;
                    const float spot = std::exp(-(hx * hx + hy * hy) * 18.0f);
                    const float rim = SmoothStep(0.7f, 0.95f, r) * inside * 0.25f;
                    light = std::fmax(light, (spot * 0.8f + rim) * inside);
                }
                argb[static_cast<size_t>(top + y) * side + left + x] = Argb(alpha * 0.9f, light, light, light);
            }
        }
    }
    return argb;
}

// The water's reflection against the angle of view along u, from grazing
// (the cosine of the view's angle to the surface 0) to straight down (1):
// 0.04 + 0.96 (1 - cos)^3, a little more mirror than real water's fifth
// power gives, so that a pond seen from a blade's height still shows the
// sky in it.
std::vector<u32> Fresnel(u32 width)
{
    std::vector<u32> argb;
    for (u32 x = 0; x < width; ++x) {
        const float cosine = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
        const float f = 0.04f + 0.96f * std::pow(1.0f - cosine, 3.0f);
        argb.push_back(Argb(f, f, f, f));
    }
    return argb;
}

float Radius(u32 x, u32 y, u32 side, float& angle)
{
    const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
    const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) * 2.0f - 1.0f;
    angle = std::atan2(dy, dx);
    return std::sqrt(dx * dx + dy * dy);
}

std::vector<u32> FlareGlow(u32 side)
{
    std::vector<u32> argb;
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            float angle = 0.0f;
            const float r = Radius(x, y, side, angle);
            const float g = std::exp(-r * r * 6.0f) * (1.0f - SmoothStep(0.8f, 1.0f, r));
            argb.push_back(Argb(g, g, g * 0.95f, g * 0.85f));
        }
    }
    return argb;
}

// Streaks of random strength all round, from the shared generator with a
// seed of its own, so the picture is the same every time.
std::vector<u32> FlareStreaks(u32 side)
{
    constexpr u32 kRays = 48;
    FcRandomGenerator random;
    random.Reset(20240613u);
    float strength[kRays];
    for (float& s : strength) {
        s = static_cast<float>(random.NextU32()) / static_cast<float>(random.Max());
        s = s * s;
    }
    std::vector<u32> argb;
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            float angle = 0.0f;
            const float r = Radius(x, y, side, angle);
            const float at = (angle + kPi) / (2.0f * kPi) * static_cast<float>(kRays);
            const u32 ray = static_cast<u32>(at) % kRays;
            const float between = at - std::floor(at);
            const float across = std::exp(-std::pow((between - 0.5f) * 4.0f, 2.0f));
            const float s = strength[ray] * across * (1.0f - SmoothStep(0.1f, 1.0f, r)) + std::exp(-r * r * 40.0f);
            argb.push_back(Argb(s, s, s, s));
        }
    }
    return argb;
}

std::vector<u32> FlareStar(u32 side)
{
    std::vector<u32> argb;
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            float angle = 0.0f;
            const float r = Radius(x, y, side, angle);
            const float dx = std::fabs(std::cos(angle) * r);
            const float dy = std::fabs(std::sin(angle) * r);
            const float arms = std::exp(-dy * 40.0f) + std::exp(-dx * 40.0f);
            const float s = std::fmin(1.0f, arms * (1.0f - SmoothStep(0.0f, 1.0f, r)) + std::exp(-r * r * 30.0f));
            argb.push_back(Argb(s, s, s, s));
        }
    }
    return argb;
}

struct sEffectTexture {
    const char* file;
    u32 width;
    u32 height;
    std::vector<u32> (*draw)(u32);
};

const sEffectTexture kTextures[] = {
    {"graphics/sfx/vignette.fab", 64, 64, Vignette},
    {"graphics/sfx/water_droplet.fab", 64, 64, Droplets},
    {"graphics/fresnel.fab", 64, 1, Fresnel},
    {"graphics/sfx/flare_glow_128.fab", 128, 128, FlareGlow},
    {"graphics/sfx/flare_random_streaks_128.fab", 128, 128, FlareStreaks},
    {"graphics/sfx/flare_4point_star_128.fab", 128, 128, FlareStar},
};

} // namespace

std::vector<std::string> ScreenEffectFileNames()
{
    std::vector<std::string> names;
    for (const sEffectTexture& t : kTextures) {
        names.push_back(t.file);
    }
    return names;
}

bool WriteScreenEffectTextures(const std::string& dir)
{
    bool ok = true;
    for (const sEffectTexture& t : kTextures) {
        ok = WriteTextureFile(dir, t.file, t.width, t.height, t.draw(t.width)) && ok;
    }
    return ok;
}
