#include "tools/mkcontent/gui/GuiContent.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "cameras/items/qcFixedCam.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "gui/GuiTextureTable.h"
#include "gui/qcGUIResourceSet.h"
#include "platform/files/HostFile.h"
#include "platform/files/ReplacingFile.h"
#include "scene/items/models/FcModelItem.h"
#include "services/movie/FcMovieFile.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/DrawableContent.h"
#include "tools/mkcontent/common/Pixels.h"
#include "tools/mkcontent/common/SceneBuilder.h"
#include "tools/mkcontent/common/TextureFiles.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr u32 kSide = 32;
// Rows of the GUI texture table drawn in their own shapes.
constexpr u32 kPortraitFirst = 5;
constexpr u32 kBlankPanel = 17;
constexpr u32 kTileOutline = 21;
constexpr u32 kTileGlow = 22;
constexpr u32 kLeftArrow = 189;
constexpr u32 kRightArrow = 190;

// A colour around the wheel.
void Hue(float h, float& r, float& g, float& b)
{
    const float t = h * 6.2831853f;
    r = 0.55f + 0.45f * std::cos(t);
    g = 0.55f + 0.45f * std::cos(t - 2.094f);
    b = 0.55f + 0.45f * std::cos(t + 2.094f);
}

// Whether an icon's mark covers (u, v), both from -0.5 to 0.5 over a square:
// a bar, a ring or a cross by the row.
bool IconMark(u32 row, float u, float v)
{
    switch (row % 3) {
    case 0:
        return std::fabs(v) < 0.08f && std::fabs(u) < 0.3f;
    case 1:
        return std::fabs(std::sqrt(u * u + v * v) - 0.25f) < 0.06f;
    default:
        return (std::fabs(u - v) < 0.07f || std::fabs(u + v) < 0.07f) && std::fmax(std::fabs(u), std::fabs(v)) < 0.3f;
    }
}

// An icon: a rounded tile in the row's hue with a mark that differs by the
// row (a bar, a ring or a cross), so neighbouring rows are told apart.
std::vector<u32> Icon(u32 row)
{
    float r = 0, g = 0, b = 0;
    Hue(static_cast<float>(row % 24) / 24.0f, r, g, b);
    std::vector<u32> argb;
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kSide - 0.5f;
            const float v = (static_cast<float>(y) + 0.5f) / kSide - 0.5f;
            const float corner = std::fmax(std::fabs(u), std::fabs(v));
            if (corner > 0.47f) {
                argb.push_back(Argb(1.0f, 0.1f, 0.1f, 0.12f));
                continue;
            }
            argb.push_back(IconMark(row, u, v) ? Argb(1.0f, 1.0f, 1.0f, 1.0f) : Argb(1.0f, r * 0.8f, g * 0.8f, b * 0.8f));
        }
    }
    return argb;
}

// The fallback: a grey check, plainly not a real picture.
std::vector<u32> Dummy()
{
    std::vector<u32> argb;
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            argb.push_back(((x / 8 + y / 8) % 2) != 0 ? Argb(1, 0.55f, 0.55f, 0.55f) : Argb(1, 0.35f, 0.35f, 0.35f));
        }
    }
    return argb;
}

// The shimmer: white streaks across a transparent band, wrapping left to
// right.
std::vector<u32> Ding()
{
    std::vector<u32> argb;
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kSide;
            const float a = 0.5f + 0.5f * std::sin(u * 6.2831853f * 2.0f);
            argb.push_back(Argb(a * 0.8f, 1.0f, 1.0f, 1.0f));
        }
    }
    return argb;
}

// A panel corner: outer texel (0, 0) transparent, the inside (1, 1)
// opaque, in the given tint; rim lit at the edge. reach is the share of the
// texture, from the inside, that the panel covers: the frame accents drawn
// over a frame's corners use half, so they keep to the inner half of the
// border with their rim on the frame corner's rim.
std::vector<u32> PanelCorner(float r, float g, float b, float inside, float reach = 1.0f)
{
    std::vector<u32> argb;
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float u = 1.0f - (static_cast<float>(x) + 0.5f) / kSide;
            const float v = 1.0f - (static_cast<float>(y) + 0.5f) / kSide;
            const float d = std::sqrt(u * u + v * v) / reach;
            const float a = d > 0.95f ? 0.0f : (d > 0.8f ? 1.0f : inside);
            const float lit = d > 0.8f ? 1.0f : 0.6f;
            argb.push_back(Argb(a, r * lit, g * lit, b * lit));
        }
    }
    return argb;
}

// A horizontal gradient of the tint, for bars and backgrounds.
std::vector<u32> Band(float r, float g, float b, float a0, float a1)
{
    std::vector<u32> argb;
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float t = (static_cast<float>(x) + 0.5f) / kSide;
            const float shade = 0.8f + 0.2f * std::sin(static_cast<float>(y) / kSide * 3.14159265f);
            argb.push_back(Argb(a0 + (a1 - a0) * t, r * shade, g * shade, b * shade));
        }
    }
    return argb;
}

// The title and footer bars' band. The bars draw it 70 pixels high (the
// volume bars 90) and stack their texts on its top: the band fills the top
// 33 of its 64 rows, 36 pixels of the 70 (the line the sign-in text centres
// on), and the rows below are clear, so a bar leaves what stands under its
// top line (the panels' texts) in sight. Its left column is stretched along
// the bar and the texture as stored is the bar's rounded end.
constexpr u32 kBandWidth = 32;
constexpr u32 kBandHeight = 64;
constexpr u32 kBandRows = 33;

std::vector<u32> TitleBand()
{
    std::vector<u32> argb;
    for (u32 y = 0; y < kBandHeight; ++y) {
        for (u32 x = 0; x < kBandWidth; ++x) {
            if (y >= kBandRows) {
                argb.push_back(0);
                continue;
            }
            const float u = (static_cast<float>(x) + 0.5f) / kBandWidth;
            const float v = (static_cast<float>(y) + 0.5f) / kBandRows;
            // Straight to 0.4, then half an ellipse; soft along its edge.
            const float du = std::fmax(0.0f, u - 0.4f) / 0.58f;
            const float dv = (v - 0.5f) / 0.5f;
            const float edge = 1.0f - SmoothStep(0.9f, 1.0f, std::sqrt(du * du + dv * dv));
            const float shade = 0.8f + 0.2f * std::sin(v * 3.14159265f);
            argb.push_back(Argb((0.95f - 0.3f * du) * edge, 0.08f * shade, 0.1f * shade, 0.2f * shade));
        }
    }
    return argb;
}

bool Write(const std::string& dir, const char* name, const std::vector<u32>& argb)
{
    return WriteTextureFile(dir, name, kSide, kSide, argb);
}

// The menus' tiles. Every tile texture is 64 x 64 with its picture in the
// top 64 x 48 and nothing below: the menus draw a tile at 64 x 64 and step
// their rows 50 pixels apart, so the transparent band keeps each picture
// inside its outline and clear of what the menu draws under the row.
constexpr u32 kTileSide = 64;
constexpr u32 kTileShown = 48;
// The highlight stands 6 pixels left and 8 above its tile and as far again
// right and below.
constexpr u32 kGlowWidth = kTileSide + 12;
constexpr u32 kGlowHeight = kTileShown + 16;

// A texel of a tile at (x, y): u and v run over the shown part from -0.5 to
// 0.5; false below it.
bool TileUV(u32 x, u32 y, float& u, float& v)
{
    u = (static_cast<float>(x) + 0.5f) / kTileSide - 0.5f;
    v = (static_cast<float>(y) + 0.5f) / kTileShown - 0.5f;
    return y < kTileShown;
}

// An icon on a tile: Icon's card and mark, in the shown part.
std::vector<u32> TileIcon(u32 row)
{
    float r = 0, g = 0, b = 0;
    Hue(static_cast<float>(row % 24) / 24.0f, r, g, b);
    std::vector<u32> argb;
    for (u32 y = 0; y < kTileSide; ++y) {
        for (u32 x = 0; x < kTileSide; ++x) {
            float u = 0.0f;
            float v = 0.0f;
            if (!TileUV(x, y, u, v)) {
                argb.push_back(0);
                continue;
            }
            // The mark is drawn square, on the height of the shown part.
            const float mu = u * kTileSide / kTileShown;
            argb.push_back(IconMark(row, mu, v) ? Argb(1.0f, 1.0f, 1.0f, 1.0f) : Argb(1.0f, r * 0.8f, g * 0.8f, b * 0.8f));
        }
    }
    return argb;
}

// The outline: a white frame (the menus tint it) round the shown part, open
// inside.
std::vector<u32> TileOutline()
{
    std::vector<u32> argb;
    for (u32 y = 0; y < kTileSide; ++y) {
        for (u32 x = 0; x < kTileSide; ++x) {
            const bool frame = y < kTileShown && (x < 3 || x >= kTileSide - 3 || y < 3 || y >= kTileShown - 3);
            argb.push_back(frame ? Argb(1.0f, 1.0f, 1.0f, 1.0f) : 0u);
        }
    }
    return argb;
}

// The highlight: a soft white glow round the tile it stands over, clear
// over the tile's middle.
std::vector<u32> TileGlow()
{
    std::vector<u32> argb;
    for (u32 y = 0; y < kGlowHeight; ++y) {
        for (u32 x = 0; x < kGlowWidth; ++x) {
            // Distance outside (positive) or inside the tile's edge.
            const float px = static_cast<float>(x) + 0.5f - 6.0f;
            const float py = static_cast<float>(y) + 0.5f - 8.0f;
            const float dx = std::fmax(-px, px - static_cast<float>(kTileSide));
            const float dy = std::fmax(-py, py - static_cast<float>(kTileShown));
            const float d = std::fmax(dx, dy);
            const float a = std::fmax(0.0f, 1.0f - std::fabs(d + 1.0f) / 6.0f);
            argb.push_back(Argb(a * 0.8f, 1.0f, 1.0f, 1.0f));
        }
    }
    return argb;
}

// The marks of a tile's state, over its picture: hidden covers it, locked
// dims it under a padlock, new puts a star in its top right corner.
std::vector<u32> TileBadge(u32 row)
{
    std::vector<u32> argb;
    for (u32 y = 0; y < kTileSide; ++y) {
        for (u32 x = 0; x < kTileSide; ++x) {
            float u = 0.0f;
            float v = 0.0f;
            if (!TileUV(x, y, u, v)) {
                argb.push_back(0);
                continue;
            }
            const float mu = u * kTileSide / kTileShown;
            if (row == 35) {
                // Hidden: a dark card with a question of three dots.
                const bool dot = std::fabs(v) < 0.06f && (std::fabs(mu) < 0.05f || std::fabs(std::fabs(mu) - 0.2f) < 0.05f);
                argb.push_back(dot ? Argb(1.0f, 0.7f, 0.7f, 0.75f) : Argb(1.0f, 0.12f, 0.12f, 0.15f));
            } else if (row == 36) {
                // Locked: the shackle's ring above the body.
                const bool body = std::fabs(mu) < 0.18f && v > -0.05f && v < 0.25f;
                const float ring = std::sqrt(mu * mu + (v + 0.05f) * (v + 0.05f));
                const bool shackle = v < -0.05f && std::fabs(ring - 0.15f) < 0.04f;
                argb.push_back(body || shackle ? Argb(1.0f, 0.85f, 0.85f, 0.9f) : Argb(0.6f, 0.0f, 0.0f, 0.0f));
            } else {
                // New: a star of four points in the top right corner.
                const float cu = u - 0.32f;
                const float cv = v + 0.28f;
                const bool star = std::fabs(cu) * 4.0f + std::fabs(cv) < 0.22f || std::fabs(cu) + std::fabs(cv) * 4.0f < 0.22f;
                argb.push_back(star ? Argb(1.0f, 1.0f, 0.9f, 0.3f) : 0u);
            }
        }
    }
    return argb;
}

// A medal of frame f (0-11) on a tile: a disc seen edge-on as it turns, rim
// and face in the metal's colours, centred on the shown part.
std::vector<u32> TileMedal(u32 frame, float r, float g, float b)
{
    const float squash = std::fabs(std::cos(static_cast<float>(frame) / 12.0f * 3.14159265f)) * 0.85f + 0.15f;
    std::vector<u32> argb;
    for (u32 y = 0; y < kTileSide; ++y) {
        for (u32 x = 0; x < kTileSide; ++x) {
            float u = 0.0f;
            float v = 0.0f;
            if (!TileUV(x, y, u, v)) {
                argb.push_back(0);
                continue;
            }
            const float du = u * kTileSide / kTileShown * 2.0f / squash;
            const float dv = v * 2.0f;
            const float d = std::sqrt(du * du + dv * dv);
            if (d > 0.95f) {
                argb.push_back(0);
                continue;
            }
            const float shade = d > 0.75f ? 0.65f : 1.0f - 0.25f * dv;
            argb.push_back(Argb(1.0f, r * shade, g * shade, b * shade));
        }
    }
    return argb;
}

// A scroll arrow: a filled triangle pointing left or right on clear
// ground, white with a grey rim, for the drawers tint it with the GUI's
// amber. Each texel's cover is sampled four by four, so the edges are soft.
bool InArrow(float u, float v, bool right, float grow)
{
    const float along = right ? u : 1.0f - u;
    const float base = 0.22f - grow;
    const float tip = 0.82f + grow;
    const float half = (0.32f + grow) * (tip - along) / (tip - base);
    return along >= base && along <= tip && std::fabs(v - 0.5f) <= half;
}

std::vector<u32> ScrollArrow(bool right)
{
    std::vector<u32> argb;
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            float outer = 0.0f;
            float inner = 0.0f;
            for (u32 sy = 0; sy < 4; ++sy) {
                for (u32 sx = 0; sx < 4; ++sx) {
                    const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f) / kSide;
                    const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f) / kSide;
                    outer += InArrow(u, v, right, 0.0f) ? 1.0f / 16.0f : 0.0f;
                    inner += InArrow(u, v, right, -0.05f) ? 1.0f / 16.0f : 0.0f;
                }
            }
            const float c = 0.55f + 0.45f * inner;
            argb.push_back(outer > 0.0f ? Argb(outer, c, c, c) : 0u);
        }
    }
    return argb;
}

// The split-screen panels, drawn at 268 x 145: a pilot's portrait (a
// figure on the row's hue) or the blank panel of an empty slot. The top
// band stays plain, for the pilot's name at the panel's top right, and the
// rim is a single texel, clear of the name's end.
constexpr u32 kPanelWidth = 128;
constexpr u32 kPanelHeight = 64;

std::vector<u32> SplitPanel(u32 row, bool blank)
{
    float r = 0.3f, g = 0.33f, b = 0.45f;
    if (!blank) {
        Hue(static_cast<float>(row % 24) / 24.0f, r, g, b);
    }
    std::vector<u32> argb;
    for (u32 y = 0; y < kPanelHeight; ++y) {
        for (u32 x = 0; x < kPanelWidth; ++x) {
            if (x == 0 || y == 0 || x == kPanelWidth - 1 || y == kPanelHeight - 1) {
                argb.push_back(Argb(1.0f, 0.1f, 0.1f, 0.12f));
                continue;
            }
            const float shade = 0.35f + 0.25f * static_cast<float>(y) / kPanelHeight;
            u32 texel = Argb(1.0f, r * shade, g * shade, b * shade);
            if (!blank && y >= 14) {
                // Head and shoulders, left of the middle.
                const float hx = static_cast<float>(x) - 40.0f;
                const float hy = static_cast<float>(y) - 30.0f;
                const float sy = static_cast<float>(y) - 64.0f;
                if (hx * hx + hy * hy < 100.0f || (hx * hx) / 4.0f + sy * sy < 420.0f) {
                    texel = Argb(1.0f, r * 0.9f + 0.1f, g * 0.9f + 0.1f, b * 0.9f + 0.1f);
                }
            }
            argb.push_back(texel);
        }
    }
    return argb;
}

bool WriteTextureRows(const std::string& dir)
{
    bool ok = true;
    std::set<std::string> written;
    const float metals[3][3] = {{1.0f, 0.78f, 0.2f}, {0.8f, 0.82f, 0.88f}, {0.8f, 0.5f, 0.25f}};
    for (u32 row = 0; row < kGuiTextureCount; ++row) {
        const char* name = GetGuiTexturePath(row);
        if (!written.insert(name).second) {
            continue;
        }
        std::vector<u32> argb;
        u32 width = kSide;
        u32 height = kSide;
        const bool tile = std::string(name).starts_with("graphics/gui/icons/") && row != kLeftArrow &&
                          row != kRightArrow;
        if (row == 0) {
            argb = Dummy();
        } else if (row == kHighlightTexture) {
            argb = Ding();
        } else if (row >= kPortraitFirst && row <= kBlankPanel) {
            argb = SplitPanel(row, row == kBlankPanel);
            width = kPanelWidth;
            height = kPanelHeight;
        } else if (row == kTileGlow) {
            argb = TileGlow();
            width = kGlowWidth;
            height = kGlowHeight;
        } else if (row >= kGoldMedalFrames && row < kBronzeMedalFrames + kMedalFrameCount) {
            const u32 metal = (row - kGoldMedalFrames) / kMedalFrameCount;
            const u32 frame = (row - kGoldMedalFrames) % kMedalFrameCount;
            argb = TileMedal(frame, metals[metal][0], metals[metal][1], metals[metal][2]);
            width = height = kTileSide;
        } else if (row >= 46 && row <= 48) {
            argb = TileMedal(0, metals[row - 46][0], metals[row - 46][1], metals[row - 46][2]);
            width = height = kTileSide;
        } else if (row == kTileOutline) {
            argb = TileOutline();
            width = height = kTileSide;
        } else if (row >= 34 && row <= 36) {
            argb = TileBadge(row);
            width = height = kTileSide;
        } else if (row == kLeftArrow || row == kRightArrow) {
            argb = ScrollArrow(row == kRightArrow);
        } else if (tile) {
            argb = TileIcon(row);
            width = height = kTileSide;
        } else {
            argb = Icon(row);
        }
        ok = WriteTextureFile(dir, name, width, height, argb) && ok;
    }
    return ok;
}

bool WriteWidgetTextures(const std::string& dir)
{
    const float amber[3] = {1.0f, 205.0f / 255.0f, 41.0f / 255.0f};
    bool ok = Write(dir, "graphics/gui/corner2.fab", PanelCorner(0.35f, 0.45f, 0.7f, 0.85f, 0.5f));
    ok = Write(dir, "graphics/gui/cursor.fab", PanelCorner(amber[0], amber[1], amber[2], 0.3f)) && ok;
    ok = Write(dir, "graphics/gui/dark_corner.fab", PanelCorner(0.05f, 0.06f, 0.1f, 0.9f)) && ok;
    ok = Write(dir, "graphics/gui/tape_menu.fab", Band(0.2f, 0.3f, 0.55f, 0.2f, 0.9f)) && ok;
    ok = WriteTextureFile(dir, "graphics/gui/title_back.fab", kBandWidth, kBandHeight, TitleBand()) && ok;
    ok = Write(dir, "graphics/gui/highlight.fab", Band(amber[0], amber[1], amber[2], 0.7f, 0.1f)) && ok;
    ok = Write(dir, "graphics/gui/controller_config_background.fab", Band(0.1f, 0.15f, 0.25f, 0.9f, 0.9f)) && ok;
    return ok;
}

// A blade's set-up scene: its hull on a node of its own, turned to face the
// viewer's camera (which the previews put 30 units behind it).
FiSceneNode* BladeSetup(SceneBuilder& b, u32 blade)
{
    FcSceneNode* root = b.Node(nullptr, {});
    FcSceneNode* hull = b.Node(root, {0.0f, -1.0f, 0.0f}, 2.3f);
    FcModelItem* item = b.Item<FcModelItem>(hull);
    if (item != nullptr) {
        fcModelXbox* model = MakeBladeHull(blade);
        if (model == nullptr) {
            b.Fail();
        }
        item->p_model = model;
    }
    return root;
}

// A pilot's loop: its blade with a camera before it, which the preview
// moves.
FiSceneNode* PilotLoop(SceneBuilder& b, u32 blade)
{
    FcSceneNode* root = b.Node(nullptr, {});
    FcSceneNode* eye = b.Node(root, {0.0f, 1.5f, -9.0f});
    qcFixedCam* camera = b.Item<qcFixedCam>(eye);
    if (camera != nullptr && camera->field_of_view.keyframes.count != 0) {
        camera->field_of_view.keyframes[0].value = 0.9f;
    }
    FcSceneNode* hull = b.Node(root, {0.0f, 0.0f, 0.0f}, 2.6f);
    FcModelItem* item = b.Item<FcModelItem>(hull);
    if (item != nullptr) {
        fcModelXbox* model = MakeBladeHull(blade);
        if (model == nullptr) {
            b.Fail();
        }
        item->p_model = model;
    }
    return root;
}

u32 BladeIndex(const char* name)
{
    for (u32 i = 0; i < kBladePreviewSlots; ++i) {
        if (std::string(GetPreviewBladeName(i)) == name) {
            return i;
        }
    }
    return 0;
}

bool WritePreviews(const std::string& dir)
{
    bool ok = true;
    for (u32 slot = 0; slot < kPreviewSlots; ++slot) {
        SceneBuilder b;
        FiSceneNode* scene = slot < kBladePreviewSlots
                                 ? BladeSetup(b, slot)
                                 : PilotLoop(b, BladeIndex(GetPilotPreviewBlade(slot - kBladePreviewSlots)));
        const char* name = GetPreviewFileName(slot);
        if (!b.Ok() || scene == nullptr) {
            std::fprintf(stderr, "mkcontent: %s: out of memory\n", name);
            ok = false;
        } else {
            ok = WriteObjectFile(dir, name, scene) && ok;
        }
        if (scene != nullptr) {
            scene->Destroy();
        }
    }
    return ok;
}

// A soft round puff, white, fading out from its centre.
std::vector<u32> Puff()
{
    std::vector<u32> argb;
    for (u32 y = 0; y < kSide; ++y) {
        for (u32 x = 0; x < kSide; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kSide - 0.5f;
            const float v = (static_cast<float>(y) + 0.5f) / kSide - 0.5f;
            const float d = std::sqrt(u * u + v * v) * 2.0f;
            argb.push_back(Argb(d < 1.0f ? (1.0f - d) * (1.0f - d) : 0.0f, 1.0f, 1.0f, 1.0f));
        }
    }
    return argb;
}

// One blended pass over the puff in the colour.
fcShaderXbox* EffectShader(const FcColour& colour, float alpha, u32 dest)
{
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    fcTextureXbox* texture = MakeTexture(kSide, kSide, Puff());
    if (shader == nullptr || vs == nullptr || ps == nullptr || texture == nullptr) {
        for (FiObject* o : std::initializer_list<FiObject*>{shader, vs, ps, texture}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    // The effects draw custom renderables of nine-float vertices
    // (position, colour with alpha, texture coordinates): program 0 reads
    // that layout and passes the vertex colour on.
    vs->program = 0;
    vs->diffuse_colour = colour;
    vs->alpha = alpha;
    ps->pixel_program = PixelShaderTable::kTextureTimesDiffuse;
    ps->texture_0.image = texture;
    shader->src_blend = fcShaderXbox::kBlendSourceAlpha;
    shader->dest_blend = dest;
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    return shader;
}

// The menus' movies (the movie device's folder of the disc): a looping menu
// background of drifting amber bands and the gallery's short reel of
// sweeping colour, each a second or less at 48 x 36.
constexpr u32 kMovieWidth = 48;
constexpr u32 kMovieHeight = 36;

std::vector<u32> MovieFrame(u32 frame, u32 frames, bool gallery)
{
    std::vector<u32> argb;
    const float t = static_cast<float>(frame) / static_cast<float>(frames);
    for (u32 y = 0; y < kMovieHeight; ++y) {
        for (u32 x = 0; x < kMovieWidth; ++x) {
            const float u = static_cast<float>(x) / kMovieWidth;
            const float v = static_cast<float>(y) / kMovieHeight;
            if (gallery) {
                float r = 0, g = 0, b = 0;
                Hue(u * 0.5f + t, r, g, b);
                argb.push_back(Argb(1.0f, r * (0.5f + 0.5f * v), g * (0.5f + 0.5f * v), b * (0.5f + 0.5f * v)));
            } else {
                const float band = 0.5f + 0.5f * std::sin((v * 3.0f + u + t) * 6.2831853f);
                argb.push_back(Argb(1.0f, 0.08f + 0.5f * band, 0.1f + 0.4f * band, 0.2f + 0.08f * band));
            }
        }
    }
    return argb;
}

bool WriteMovie(const std::string& dir, const char* name, u32 frames, bool gallery)
{
    std::vector<std::vector<u32>> pictures;
    for (u32 f = 0; f < frames; ++f) {
        pictures.push_back(MovieFrame(f, frames, gallery));
    }
    return WriteFilm(dir, name, kMovieWidth, kMovieHeight, pictures);
}

} // namespace

bool WriteFilm(const std::string& dir, const char* name, u32 width, u32 height,
               const std::vector<std::vector<u32>>& pictures)
{
    const std::vector<std::uint8_t> bytes = FcMovieFile::Write(width, height, 25000, pictures, {});
    const std::string path = dir + "/" + name;
    if (!platform::HostFile::MakeDirectories(path.substr(0, path.find_last_of('/'))) ||
        !platform::ReplaceFileContents(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkcontent: %s: cannot write the file\n", path.c_str());
        return false;
    }
    return true;
}

bool AddGuiEffectShaders(qcGUIResourceSet& set)
{
    fcShaderXbox* shaders[3] = {
        EffectShader({0.7f, 0.7f, 0.72f}, 0.5f, fcShaderXbox::kBlendInvSourceAlpha), // smoke trail
        EffectShader({0.4f, 0.6f, 1.0f}, 0.8f, fcShaderXbox::kBlendOne),             // engine cone
        EffectShader({1.0f, 1.0f, 1.0f}, 0.35f, fcShaderXbox::kBlendOne),            // air streaks
    };
    bool ok = true;
    for (fcShaderXbox* shader : shaders) {
        if (shader == nullptr || set.shaders.Add(shader) == nullptr) {
            if (shader != nullptr) {
                shader->Destroy();
            }
            ok = false;
        }
    }
    return ok;
}

bool WriteGuiContent(const std::string& dir)
{
    bool ok = WriteTextureRows(dir);
    ok = WriteWidgetTextures(dir) && ok;
    ok = WritePreviews(dir) && ok;
    ok = WriteMovie(dir, "xbox/videos/menu_loop.xmv", 25, false) && ok;
    ok = WriteMovie(dir, "xbox/videos/gallery.xmv", 12, true) && ok;
    return ok;
}
