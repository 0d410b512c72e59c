#include "tools/mkcontent/gui/EntryWidgetContent.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/Pixels.h"
#include "tools/mkcontent/common/TextureFiles.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr u32 kSide = 32;

// Distance from the pixel's centre to the edge of a shape that fills the
// square and is rounded on the left with the given radius (its right side
// runs on, for the stretched middle of a key); negative inside.
float RoundedEdge(u32 x, u32 y, float radius)
{
    const float px = static_cast<float>(x) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;
    const float side = static_cast<float>(kSide);
    const float right = side + radius;
    const float cx = px < radius ? radius : px > right ? right : px;
    const float cy = py < radius ? radius : py > side - radius ? side - radius : py;
    const float inside = std::fmin(std::fmin(px, py), std::fmin(side - py, side));
    if (cx == px || cy == py) {
        return -inside;
    }
    return std::hypot(px - cx, py - cy) - radius;
}

// The left end of a key cap: rounded on the left, its right column the
// plain body that the middle of a wide key stretches. Grey, tinted by the
// caller's colour: a light rim over a darker face.
std::vector<u32> KeyCap()
{
    std::vector<u32> argb(kSide * kSide);
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float d = RoundedEdge(x, y, 10.0f);
            const float shade = 0.35f + 0.25f * (1.0f - static_cast<float>(y) / kSide);
            argb[y * kSide + x] = d > 0.0f    ? 0u
                                  : d > -2.0f ? ArgbNearest(1.0f, 1.0f, 1.0f, 1.0f)
                                              : ArgbNearest(0.9f, shade, shade, shade);
        }
    }
    return argb;
}

// The highlight of a key: a white rim that fades inwards.
std::vector<u32> KeyGlow()
{
    std::vector<u32> argb(kSide * kSide);
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float d = RoundedEdge(x, y, 10.0f);
            const float a = d > 0.0f ? 0.0f : std::fmax(0.15f, 1.0f + d / 6.0f);
            argb[y * kSide + x] = ArgbNearest(a, 1.0f, 1.0f, 1.0f);
        }
    }
    return argb;
}

// A filled round marker with a soft edge.
std::vector<u32> Marker()
{
    std::vector<u32> argb(kSide * kSide);
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - kSide / 2.0f;
            const float dy = static_cast<float>(y) + 0.5f - kSide / 2.0f;
            const float a = std::fmin(1.0f, std::fmax(0.0f, 10.0f - std::hypot(dx, dy)));
            argb[y * kSide + x] = ArgbNearest(a, 1.0f, 1.0f, 1.0f);
        }
    }
    return argb;
}

bool Write(const std::string& dir, const char* name, const std::vector<u32>& argb)
{
    return WriteTextureFile(dir, name, kSide, kSide, argb);
}

} // namespace

bool WriteEntryWidgetTextures(const std::string& dir)
{
    bool ok = Write(dir, "graphics/gui/keyboard/key.fab", KeyCap());
    ok = Write(dir, "graphics/gui/keyboard/key_highlight.fab", KeyGlow()) && ok;
    ok = Write(dir, "graphics/gui/pass_0.fab", Marker()) && ok;
    return ok;
}
