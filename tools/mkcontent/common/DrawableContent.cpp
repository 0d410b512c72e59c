/*
 * Makes drawable content in code and writes it as binary object files: track models from collision
 * triangles, blade hulls, a morphing head, a panel with custom programs, a water surface and
 * textures in three formats. Geometry is gathered as vertex bytes, a triangle strip and a bounding
 * box, which MakeSurface copies into a surface; FinishModel then sizes the model from its
 * surfaces. Pictures pass through a mip chain into a texture, and MakePass wraps that in a shader.
 * The track models are built from track files read back from the output folder, so those must be
 * written first.
 */
#include "tools/mkcontent/common/DrawableContent.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/maths/FcVector.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/text/CrcOfName.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderlist/FsRenderEntry.h"
#include "graphics/xbox/resources/fcCustomPixelProgram.h"
#include "graphics/xbox/resources/fcCustomPixelShader.h"
#include "graphics/xbox/resources/fcCustomVertexProgram.h"
#include "graphics/xbox/resources/fcCustomVertexShader.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcWaterPixelShader.h"
#include "graphics/xbox/resources/fcWaterVertexShader.h"
#include "platform/graphics/VertexProgramWords.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackContainer.h"
#include "sim/track/qcTrackSegment.h"
#include "tools/mkcontent/blades/BladeTemplates.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/PackedNormal.h"

#include "tools/mkcontent/tracks/TrackCatalogue.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// In bytes: 12 + 4 + 8 + 8 = 32, which is what PutLitVertex writes.
constexpr u32 kLitStride = 32;      // program 6: position, normal, two coordinate sets
// Position 12, normal 4, two bone numbers 4, two weights 2 and two coordinate sets 16 make 38
// bytes.
constexpr u32 kSkinnedStride = 38;  // program 5
constexpr u32 kMorphStride = 8;     // two packed offsets
// Strip indices are 16 bits wide. Even if no corner is shared, 21000 triangles have 63000
// vertices, which stays below 65536.
constexpr u32 kMostTrianglesPerSurface = 21000;
// The widest a track section may be along x or z, in metres: small enough
// that a view leaves most sections out, large enough that the sections of
// a view stay few draws.
constexpr float kTrackSectionSpan = 192.0f;

// Vertex bytes, little-endian.
struct tVertexWriter {
    std::vector<u8> bytes;
    void Float(float f)
    {
        u32 w = 0;
        // Copies the float's bits unchanged; a cast would convert the value to a whole number.
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Word(u32 w)
    {
        for (u32 k = 0; k < 4; ++k) {
            bytes.push_back(static_cast<u8>(w >> (8 * k)));
        }
    }
    void Half(u16 h)
    {
        bytes.push_back(static_cast<u8>(h));
        bytes.push_back(static_cast<u8>(h >> 8));
    }
    void Byte(u8 b) { bytes.push_back(b); }
};

// A vector of no length gives straight up instead of dividing by zero. A collision triangle
// without area thus still gets a normal, and MakeTrackModel counts it as floor.
FcVector Normalised(const FcVector& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 0.0f ? FcVector{v.x / len, v.y / len, v.z / len} : FcVector{0.0f, 1.0f, 0.0f};
}

FcVector Cross(const FcVector& a, const FcVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Every lit surface must be filled through here, since the strides and vertex counts elsewhere
// assume these 32 bytes. The second coordinate set is a quarter of the first, so a picture laid by
// it would spread four times as wide.
void PutLitVertex(tVertexWriter& w, const FcVector& p, const FcVector& n, float u, float v)
{
    w.Float(p.x);
    w.Float(p.y);
    w.Float(p.z);
    w.Word(PackNormal(n));
    w.Float(u);
    w.Float(v);
    w.Float(u * 0.25f);
    w.Float(v * 0.25f);
}

// Appends a triangle to a strip: degenerate joins keep every triangle
// starting at an even place, so that all keep their winding.
void AppendTriangle(std::vector<u16>& strip, u16 a, u16 b, u16 c)
{
    if (!strip.empty()) {
        strip.push_back(strip.back());
        strip.push_back(a);
        // After 0 1 2, adding 2 1 3 first pushes 2 and 2, which makes five entries. The extra 2
        // brings that to six, so the new triangle starts at an even place.
        if (strip.size() % 2 != 0) {
            strip.push_back(a);
        }
    }
    strip.push_back(a);
    strip.push_back(b);
    strip.push_back(c);
}

// Level 0 then each half-sized level down to 1 x 1 (2 x 2 boxes averaged).
std::vector<std::vector<u32>> MipChain(u32 side, const std::vector<u32>& argb)
{
    // The side must be a power of two, as each level reads the one above in whole pairs. A side of
    // 64 gives seven levels: 64, 32, 16, 8, 4, 2 and 1.
    std::vector<std::vector<u32>> levels{argb};
    for (u32 s = side; s > 1; s /= 2) {
        const std::vector<u32>& up = levels.back();
        const u32 half = s / 2;
        std::vector<u32> down(half * half);
        for (u32 y = 0; y < half; ++y) {
            for (u32 x = 0; x < half; ++x) {
                u32 sum[4] = {};
                for (u32 k = 0; k < 4; ++k) {
                    // k / 2 chooses the row and k % 2 the column of the 2 x 2 box in the larger
                    // level, whose rows are s texels long.
                    const u32 p = up[(2 * y + k / 2) * s + 2 * x + k % 2];
                    for (u32 c = 0; c < 4; ++c) {
                        sum[c] += (p >> (8 * c)) & 0xFF;
                    }
                }
                u32 out = 0;
                for (u32 c = 0; c < 4; ++c) {
                    // Adding 2 rounds to the nearest: a sum of 10 gives 3, not 2. The largest sum,
                    // 4 x 255, still gives 255, so no channel spills into the next.
                    out |= ((sum[c] + 2) / 4) << (8 * c);
                }
                down[y * half + x] = out;
            }
        }
        levels.push_back(down);
    }
    return levels;
}

// The whole part of the base-two logarithm: 64 gives 6 and 100 also gives 6. Both 0 and 1 give 0.
u32 Log2(u32 n)
{
    u32 l = 0;
    while ((1u << (l + 1)) <= n) {
        ++l;
    }
    return l;
}

// Scales each channel to 5, 6 or 5 bits, rounding to the nearest through the added 127: red 128
// becomes 4095 / 255 = 16 of 31. The alpha is dropped.
u16 To565(u32 argb)
{
    const u32 r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return static_cast<u16>((r * 31 + 127) / 255 << 11 | (g * 63 + 127) / 255 << 5 | (b * 31 + 127) / 255);
}

// A block-compressed (two colours a 4 x 4 block) encoding of one level:
// the block's darkest and lightest texel as the end colours, each texel the
// nearest of the four steps between them.
void AppendBlocks(std::vector<u8>& out, u32 side, const std::vector<u32>& argb)
{
    // A level smaller than a block still takes one whole block. The clamps below then repeat its
    // last column and row to fill the 16 texels.
    const u32 blocks = side < 4 ? 1 : side / 4;
    for (u32 by = 0; by < blocks; ++by) {
        for (u32 bx = 0; bx < blocks; ++bx) {
            u32 texels[16];
            for (u32 k = 0; k < 16; ++k) {
                const u32 x = std::min(side - 1, bx * 4 + k % 4);
                const u32 y = std::min(side - 1, by * 4 + k / 4);
                texels[k] = argb[y * side + x];
            }
            // Weighs green most and blue least, all in whole numbers. The result runs to 2550,
            // which is fine because it is only compared and divided by a range on the same scale.
            auto luma = [](u32 p) { return ((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF); };
            u32 lo = texels[0], hi = texels[0];
            for (u32 p : texels) {
                lo = luma(p) < luma(lo) ? p : lo;
                hi = luma(p) > luma(hi) ? p : hi;
            }
            u16 c0 = To565(hi), c1 = To565(lo);
            if (c0 < c1) {
                std::swap(c0, c1);
            }
            out.push_back(static_cast<u8>(c0));
            out.push_back(static_cast<u8>(c0 >> 8));
            out.push_back(static_cast<u8>(c1));
            out.push_back(static_cast<u8>(c1 >> 8));
            // Zero for a block of one brightness, which the step calculation below must not divide
            // by. With a range of 900, a texel 300 darker than the lightest gives (900 + 450) /
            // 900 = step 1.
            const u32 range = luma(hi) - luma(lo);
            u32 bits = 0;
            for (u32 k = 0; k < 16; ++k) {
                // Steps from c0 (lightest): 0, 2 (2/3), 3 (1/3), 1 (darkest).
                const u32 t = range == 0 ? 0 : ((luma(hi) - luma(texels[k])) * 3 + range / 2) / range;
                static const u32 kCode[4] = {0, 2, 3, 1};
                // Two bits a texel, the first texel in the lowest bits. Equal end colours put the
                // block in the format's three-colour mode, where code 3 means transparent black,
                // so every texel then takes code 0.
                bits |= (c0 == c1 ? 0u : kCode[t > 3 ? 3 : t]) << (2 * k);
            }
            for (u32 k = 0; k < 4; ++k) {
                out.push_back(static_cast<u8>(bits >> (8 * k)));
            }
        }
    }
}

// A square texture of side (a power of two) in a texel format with its mip
// chain: code 6 (32-bit), 5 (16-bit 5-6-5), 0x0C (blocks of two colours;
// the chain stops at 4 x 4).
fcTextureXbox* MakeMippedTexture(u32 code, u32 side, const std::vector<u32>& argb)
{
    // The picture must hold side x side texels. Whatever the target format, the chain is built
    // from the 32-bit picture, so each level is converted once and rounding does not build up from
    // level to level.
    const std::vector<std::vector<u32>> levels = MipChain(side, argb);
    std::vector<u8> bytes;
    // Counts the levels really stored, since the format word must agree with the bytes. A side of
    // 64 keeps seven levels in the plain formats, but five (64 down to 4) in blocks.
    u32 kept = 0;
    for (u32 l = 0; l < levels.size(); ++l) {
        const u32 s = side >> l;
        if (code == 0x0C) {
            if (s < 4) {
                break;
            }
            AppendBlocks(bytes, s, levels[l]);
        } else if (code == 5) {
            for (u32 p : levels[l]) {
                const u16 h = To565(p);
                bytes.push_back(static_cast<u8>(h));
                bytes.push_back(static_cast<u8>(h >> 8));
            }
        } else {
            for (u32 p : levels[l]) {
                for (u32 k = 0; k < 4; ++k) {
                    bytes.push_back(static_cast<u8>(p >> (8 * k)));
                }
            }
        }
        ++kept;
    }
    fcTextureXbox* texture = fcTextureXbox::Create();
    if (texture == nullptr) {
        return nullptr;
    }
    // Level 0 through the device's own path, then the whole chain in place.
    if (!texture->SetImage(platform::PixelFormat::A8R8G8B8, side, side, argb.data(),
                           static_cast<u32>(argb.size() * 4))) {
        texture->Destroy();
        return nullptr;
    }
    texture->texture.Clear();
    // The sides go in as powers of two: 64 is stored as 6.
    texture->texture.format = fsTexture::MakeFormat(code, kept, Log2(side), Log2(side));
    texture->texture.size = 0;
    texture->texture.texels = static_cast<u8*>(FcHeap::Instance().Allocate(static_cast<u32>(bytes.size()), true));
    if (texture->texture.texels == nullptr) {
        texture->Destroy();
        return nullptr;
    }
    std::memcpy(texture->texture.texels, bytes.data(), bytes.size());
    // The size of the whole chain, not of level 0. For a side of 64 that is 5461 texels x 4 =
    // 21844 bytes in 32-bit form, and 341 blocks x 8 = 2728 bytes in blocks.
    texture->texture.byte_count = static_cast<u32>(bytes.size());
    texture->texture.physical = false;
    return texture;
}

// Checks of two colours with a thin border: floors, walls and hulls.
std::vector<u32> Checker(u32 side, u32 cells, u32 a, u32 b)
{
    std::vector<u32> argb(side * side);
    // The number of cells must not exceed the side, or the cell size becomes 0 and the divisions
    // below fail. A side of 32 with 4 cells gives cells of 8 texels.
    const u32 cell = side / cells;
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            const bool odd = ((x / cell) + (y / cell)) % 2 != 0;
            // Only the first row and column of a cell are dark. Where two cells meet, or the
            // picture repeats, there is thus one line and not two.
            const bool edge = x % cell == 0 || y % cell == 0;
            argb[y * side + x] = edge ? 0xFF202020u : (odd ? a : b);
        }
    }
    return argb;
}

// The floor's grey tiles under a coarser blue check at three tenths, in one
// picture: drawn as a second, blended pass the check would also write the
// picture's glow mask (its alpha), and the floor would glow.
std::vector<u32> FloorPicture()
{
    // Both pictures have cells of 16 texels, but the check is read at half the coordinates, so its
    // squares cover 32 texels of the result, two tiles each way.
    const std::vector<u32> tiles = Checker(64, 4, 0xFFB0B0B8u, 0xFF8A8A94u);
    const std::vector<u32> check = Checker(32, 2, 0xFF3080FFu, 0xFF000000u);
    const float tint[3] = {0.8f, 0.8f, 0.85f}; // the tiles' diffuse colour
    std::vector<u32> argb(tiles.size());
    for (u32 y = 0; y < 64; ++y) {
        for (u32 x = 0; x < 64; ++x) {
            const u32 t = tiles[y * 64 + x];
            const u32 c = check[(y / 2) * 32 + x / 2];
            u32 out = 0xFF000000u;
            for (u32 k = 0; k < 3; ++k) {
                const u32 shift = 16 - 8 * k;
                // Red of a light tile (176) under a blue square (48) gives 0.7 x 0.8 x 176 + 0.3 x
                // 48 = 112.96, stored as 113. The largest result possible is about 228, so no
                // clamp is needed.
                const float mixed =
                    0.7f * tint[k] * static_cast<float>(t >> shift & 0xFF) + 0.3f * static_cast<float>(c >> shift & 0xFF);
                out |= static_cast<u32>(mixed + 0.5f) << shift;
            }
            argb[y * 64 + x] = out;
        }
    }
    return argb;
}

// Makes one shader pass and takes over the texture: if the pass cannot be made, the texture is
// destroyed here. Callers rely on this when they create the texture inside the call. A null
// texture is no failure; the pass is then made without a picture.
fcShaderXbox* MakePass(u32 vertexProgram, u32 pixelProgram, const FcColour& diffuse, float alpha,
                       fcTextureXbox* texture, u32 src, u32 dest)
{
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    if (shader == nullptr || vs == nullptr || ps == nullptr) {
        for (FiObject* o : std::initializer_list<FiObject*>{shader, vs, ps}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        if (texture != nullptr) {
            texture->Destroy();
        }
        return nullptr;
    }
    vs->program = vertexProgram;
    vs->diffuse_colour = diffuse;
    // An opaque pass writes its alpha into the picture's glow mask: these
    // surfaces do not glow.
    const bool opaque = src == fcShaderXbox::kBlendOne && dest == fcShaderXbox::kBlendZero;
    vs->alpha = opaque ? 0.0f : alpha;
    ps->pixel_program = pixelProgram;
    ps->colour_0 = FcColour{0.0f, 1.0f, 0.0f};
    if (texture != nullptr) {
        ps->texture_0.image = texture;
    }
    shader->src_blend = src;
    shader->dest_blend = dest;
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    return shader;
}


// Half the box's diagonal, the radius of the sphere about its centre that touches every corner. A
// box of 2 x 1 x 2 has a diagonal of 3 and a radius of 1.5.
float RadiusOf(const FcBoundingBox& box)
{
    const float dx = box.xmax - box.xmin, dy = box.ymax - box.ymin, dz = box.zmax - box.zmin;
    return 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A surface over lit vertices (a whole number of 32-byte vertices).
fcSurfaceXbox* MakeSurface(const tVertexWriter& w, u32 stride, const std::vector<u16>& strip, fiShaderXbox* shader,
                           const FcBoundingBox& box)
{
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    if (surface == nullptr) {
        return nullptr;
    }
    // The count is 16 bits wide, so a caller must keep a surface below 65536 vertices. The bytes
    // must be a whole number of strides, because the copy below takes all of them.
    const u16 count = static_cast<u16>(w.bytes.size() / stride);
    if (!surface->vertices.Resize(count, static_cast<u16>(stride)) ||
        !surface->indices.Build(static_cast<u32>(strip.size()), strip.data())) {
        // The shader is left alone on failure and stays the caller's to destroy. MakeTrackModel
        // needs this, as its other surfaces may already use the same shader.
        surface->Destroy();
        return nullptr;
    }
    std::memcpy(surface->vertices.bytes, w.bytes.data(), w.bytes.size());
    surface->SetShader(shader);
    surface->bounding_box = box;
    surface->radius = RadiusOf(box);
    return surface;
}

// Gives the model the union of its surfaces' boxes, for which two opposite corners of each are
// enough. It must run after the last AddSurface, since a surface added later would not be counted.
void FinishModel(fiModelXbox* model)
{
    FcBoundingBox box;
    for (fcSurfaceXbox* s : model->surfaces) {
        if (s->bounding_box.valid) {
            box.Include(s->bounding_box.xmin, s->bounding_box.ymin, s->bounding_box.zmin);
            box.Include(s->bounding_box.xmax, s->bounding_box.ymax, s->bounding_box.zmax);
        }
    }
    model->bounding_box = box;
    model->radius = RadiusOf(box);
}

qcTrackContainer* ReadTrack(const std::string& dir, const std::string& name)
{
    std::ifstream in(dir + "/" + name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields no bytes, so a missing file and an empty one end the
    // same way.
    if (bytes.empty()) {
        return nullptr;
    }
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    return CastObject<qcTrackContainer>(ReadBinaryObject(&file, qcTrackContainer::GetStaticClass()));
}

// The track's collision triangles as floor (facing up) and walls, each cut
// into sections no wider than kTrackSectionSpan along the ground (between
// segments) and of at most kMostTrianglesPerSurface triangles: a view then
// draws the sections it sees, not the whole track. The sections of a kind
// share one shader, so they draw without state changes between them.
fcModelXbox* MakeTrackModel(const qcCommonTrack& track)
{
    fcModelXbox* model = fcModelXbox::Create();
    if (model == nullptr) {
        return nullptr;
    }
    // A section still being gathered. The map goes from a vertex's full bytes to its index, and
    // those indices count from the start of this section alone.
    struct tGroup {
        tVertexWriter w;
        std::vector<u16> strip;
        FcBoundingBox box;
        u32 triangles = 0;
        std::map<std::array<u8, kLitStride>, u16> shared;
    };
    tGroup groups[2];
    // Index 0 is floor and 1 is wall, matching groups and groupOf. The floor's diffuse colour is
    // white because FloorPicture has already multiplied its tint into the texels.
    fcShaderXbox* shaders[2] = {
        MakePass(6, PixelShaderTable::kTextureTimesDiffuse, {1.0f, 1.0f, 1.0f}, 1.0f,
                 MakeMippedTexture(6, 64, FloorPicture()), 1, 0),
        MakePass(6, PixelShaderTable::kTextureTimesDiffuse, {0.9f, 0.6f, 0.3f}, 1.0f,
                 MakeMippedTexture(6, 32, Checker(32, 2, 0xFFC0C0C0u, 0xFF909090u)), 1, 0),
    };
    bool ok = shaders[0] != nullptr && shaders[1] != nullptr;
    // Holds each shader for the length of the build, independent of the surfaces that share it.
    // The matching release comes after the last flush.
    for (fcShaderXbox* shader : shaders) {
        if (shader != nullptr) {
            shader->AddReference();
        }
    }
    auto flush = [&](u32 g) {
        tGroup& group = groups[g];
        // An empty section makes no surface, so flush may be called at any time, as the width test
        // and the two final calls do.
        if (group.triangles == 0) {
            return;
        }
        fcSurfaceXbox* surface = shaders[g] != nullptr
                                     ? MakeSurface(group.w, kLitStride, group.strip, shaders[g], group.box)
                                     : nullptr;
        if (surface == nullptr) {
            ok = false;
        } else {
            // The floor takes the blades' shadows.
            if (g == 0) {
                surface->type_tag |= kRenderReceivesProjectors;
            }
            model->AddSurface(surface);
        }
        // Starts the next section with no vertices, no box and no known corners, even after a
        // failure. Old map entries would give indices into the surface just finished.
        group = tGroup{};
    };
    auto groupOf = [](const FsTriangle& t) {
        const FcVector n = Normalised(Cross({t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z},
                                            {t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z}));
        // The limit of 0.6 is a slope of about 53 degrees: anything flatter is floor and anything
        // steeper is wall. The absolute value makes the result independent of the triangle's
        // winding.
        return std::fabs(n.y) > 0.6f ? 0u : 1u;
    };
    for (const qcTrackSegment* segment : track.segments) {
        // A section that this segment would make too wide ends before it.
        FcBoundingBox grown[2] = {groups[0].box, groups[1].box};
        // This first pass only measures. The section must be ended before any of the segment's
        // triangles go in, so the whole segment's extent has to be known first.
        for (u32 i = 0; i < segment->collision_tris.count; ++i) {
            FsTriangle t;
            track.ExpandTriangle(*segment, i, t);
            for (const FcVector* p : {&t.a, &t.b, &t.c}) {
                grown[groupOf(t)].Include(p->x, p->y, p->z);
            }
        }
        for (u32 g = 0; g < 2; ++g) {
            // If a section spans 150 along x and this segment would stretch it to 200, it is
            // written out and the segment begins a new one. A single segment wider than the limit
            // still goes in, as the section is empty by then. Height is not tested.
            if (grown[g].valid && (grown[g].xmax - grown[g].xmin > kTrackSectionSpan ||
                                   grown[g].zmax - grown[g].zmin > kTrackSectionSpan)) {
                flush(g);
            }
        }
        for (u32 i = 0; i < segment->collision_tris.count; ++i) {
            FsTriangle t;
            track.ExpandTriangle(*segment, i, t);
            // One flat normal serves all three corners. Since it is part of the vertex bytes,
            // corners merge only between triangles that face the same way.
            const FcVector n = Normalised(Cross({t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z},
                                                {t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z}));
            const u32 g = groupOf(t);
            tGroup& group = groups[g];
            u16 corners[3];
            u32 k = 0;
            for (const FcVector* p : {&t.a, &t.b, &t.c}) {
                // Floors tile along the ground, walls up their height.
                const float u = g == 0 ? p->x / 16.0f : (p->x + p->z) / 16.0f;
                // The floor picture repeats every 16 units both ways, the wall picture every 8
                // units of height: a wall 16 high shows it twice.
                const float v = g == 0 ? p->z / 16.0f : p->y / 8.0f;
                // A corner shared with an earlier triangle of the section
                // (the same bytes: place, normal, coordinates) is one
                // vertex, so that the device shades it once.
                tVertexWriter one;
                PutLitVertex(one, *p, n, u, v);
                std::array<u8, kLitStride> key;
                std::memcpy(key.data(), one.bytes.data(), kLitStride);
                // The index this corner gets if it is new. It must be worked out before the bytes
                // are appended.
                const u16 next = static_cast<u16>(group.w.bytes.size() / kLitStride);
                // The map inserts only when the key is absent; otherwise it hands back the earlier
                // entry, whose index is used below and no bytes are added.
                const auto [at, added] = group.shared.emplace(key, next);
                if (added) {
                    group.w.bytes.insert(group.w.bytes.end(), one.bytes.begin(), one.bytes.end());
                }
                corners[k++] = at->second;
                group.box.Include(p->x, p->y, p->z);
            }
            AppendTriangle(group.strip, corners[0], corners[1], corners[2]);
            // Written out as soon as the limit is reached, so a segment with many triangles can be
            // split here. The reference to the group stays usable, because flush resets it in
            // place.
            if (++group.triangles == kMostTrianglesPerSurface) {
                flush(g);
            }
        }
    }
    // The last section of each kind is still waiting, since the loop writes one out only when a
    // limit is met.
    flush(0);
    flush(1);
    for (fcShaderXbox* shader : shaders) {
        if (shader != nullptr) {
            shader->ReleaseReference();
        }
    }
    FinishModel(model);
    // A track with no triangles, or with one section that could not be made, gives no model at all
    // rather than one with holes.
    if (!ok || model->surfaces.count == 0) {
        model->Destroy();
        return nullptr;
    }
    return model;
}

// A closed box of six faces between two corners, each face its own four
// vertices so that normals stay flat.
void AppendBox(tVertexWriter& w, std::vector<u16>& strip, FcBoundingBox& box, const FcVector& lo,
               const FcVector& hi)
{
    const FcVector n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const FcVector& f : n) {
        // Two axes across the face.
        const FcVector a = std::fabs(f.y) > 0.5f ? FcVector{1, 0, 0} : FcVector{0, 1, 0};
        const FcVector b = Cross(f, a);
        // The middle of the face: the box's centre moved by half its size along the normal. For
        // the canopy box (-0.3, 0.5, -0.6) to (0.3, 0.8, 0.4), the top face has its middle at (0,
        // 0.8, -0.1).
        const FcVector centre{(lo.x + hi.x) * 0.5f + f.x * (hi.x - lo.x) * 0.5f,
                              (lo.y + hi.y) * 0.5f + f.y * (hi.y - lo.y) * 0.5f,
                              (lo.z + hi.z) * 0.5f + f.z * (hi.z - lo.z) * 0.5f};
        const FcVector half{(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f};
        // Counts the vertices already in the writer, so that several boxes can share one surface.
        // The writer must hold lit vertices only.
        const u16 base = static_cast<u16>(w.bytes.size() / kLitStride);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const auto& c : corners) {
            const FcVector p{centre.x + (a.x * half.x * c[0] + b.x * half.x * c[1]),
                             centre.y + (a.y * half.y * c[0] + b.y * half.y * c[1]),
                             centre.z + (a.z * half.z * c[0] + b.z * half.z * c[1])};
            PutLitVertex(w, p, f, c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f);
            box.Include(p.x, p.y, p.z);
        }
        // The corners run in a zigzag, so 1 and 2 are the ends of the diagonal. The second
        // triangle begins 2 1, crossing it the other way, which keeps both turning in the same
        // direction.
        AppendTriangle(strip, base, static_cast<u16>(base + 1), static_cast<u16>(base + 2));
        AppendTriangle(strip, static_cast<u16>(base + 2), static_cast<u16>(base + 1), static_cast<u16>(base + 3));
    }
}

// "x_sim.fab" becomes "x_hull.fab". The ending is cut by its length alone, so the template names
// must end in those eight characters; a shorter name gives an empty string.
std::string HullName(unsigned blade)
{
    std::string name = BladeTemplateName(blade);
    const std::string suffix = "_sim.fab";
    if (name.size() < suffix.size()) {
        return std::string();
    }
    return name.substr(0, name.size() - suffix.size()) + "_hull.fab";
}

// The order is fixed by the switch in MakePilotHead: a name's place here is its target number
// there.
const char* const kMorphNames[4] = {"smile", "blink", "jaw_open", "frown"};

// A quad of positions and coordinates (20 bytes a vertex), upright, facing
// the camera of a preview, drawn as one strip.
fcSurfaceXbox* MakePanelSurface(fiShaderXbox* shader, float width, float height)
{
    tVertexWriter w;
    FcBoundingBox box;
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (const auto& c : corners) {
        // Raised by half the height so that the panel stands on y = 0: a height of 2.5 runs from 0
        // to 2.5. The corners go in a zigzag, which makes the strip 0 1 2 3 a whole quad.
        const FcVector p{c[0] * width * 0.5f, c[1] * height * 0.5f + height * 0.5f, 0.0f};
        w.Float(p.x);
        w.Float(p.y);
        w.Float(p.z);
        w.Float(c[0] * 0.5f + 0.5f);
        w.Float(0.5f - c[1] * 0.5f);
        box.Include(p.x, p.y, p.z);
    }
    const std::vector<u16> strip = {0, 1, 2, 3};
    fcSurfaceXbox* surface = MakeSurface(w, 20, strip, shader, box);
    // Unlike MakeSurface, this destroys the shader on failure, so the callers have only their
    // model left to destroy.
    if (surface == nullptr && shader != nullptr) {
        shader->Destroy();
    }
    return surface;
}

// The panel's vertex program: the position through the matrix of slot 0,
// the coordinates passed on, the colour a gradient across u between the
// first two custom constants.
fcCustomVertexProgram* MakePanelVertexProgram()
{
    using namespace platform;
    fcCustomVertexProgram* program = fcCustomVertexProgram::Create();
    if (program == nullptr) {
        return nullptr;
    }
    std::vector<u32> words;
    // Adds one instruction of four words: the operation with its target, then three sources.
    // Sources an operation does not use stay 0.
    auto op = [&](u32 opcode, u32 file, u32 index, u32 mask, u32 s0, u32 s1 = 0, u32 s2 = 0) {
        words.insert(words.end(), {VertexInstructionWord(opcode, file, index, mask), s0, s1, s2});
    };
    // One dot product for each component of the output position, against constants 4 to 7, the
    // rows of the matrix.
    for (u32 axis = 0; axis < 4; ++axis) {
        op(OpDp4, FileOutput, 0, 1u << axis, VertexSourceWord(FileInput, 0), VertexSourceWord(FileConstant, 4 + axis));
    }
    op(OpMov, FileOutput, 3, 0, VertexSourceWord(FileInput, 4));
    // r0 = c29 - c28; oD0 = r0 × u + c28 (u in every component).
    op(OpAdd, FileTemp, 0, 0, VertexSourceWord(FileConstant, 29), VertexSourceWord(FileConstant, 28, 0, true));
    // The coordinate's u in all four components: swizzle x x x x.
    op(OpMad, FileOutput, 1, 0, VertexSourceWord(FileTemp, 0), VertexSourceWord(FileInput, 4, 0x00),
       VertexSourceWord(FileConstant, 28));
    // The header word carries the number of instructions in its upper half. Here that is 28 words
    // / 4 = 7: four dot products, a move, an add and a multiply-add.
    program->data.Add(kVertexProgramType | static_cast<u32>(words.size() / 4) << 16);
    for (u32 w : words) {
        program->data.Add(w);
    }
    return program;
}

// The panel's pixel program: texture times the vertex colour, plus pixel
// constant 1 times the texture's alpha.
fcCustomPixelProgram* MakePanelPixelProgram()
{
    using namespace platform;
    fcCustomPixelProgram* program = fcCustomPixelProgram::Create();
    if (program == nullptr) {
        return nullptr;
    }
    CombinerProgram p;
    // One stage is enough, because a combiner can add two products: a x b is texture times vertex
    // colour, c x d is the constant times the texture's alpha. The last flag in each input chooses
    // the alpha in place of the colour.
    p.stage_count = 1;
    CombinerPortion& colour = p.stages[0].colour;
    colour.a = {CombinerRegister::Texture0, InputMapping::UnsignedIdentity, false};
    colour.b = {CombinerRegister::Diffuse, InputMapping::UnsignedIdentity, false};
    colour.c = {CombinerRegister::Constant1, InputMapping::UnsignedIdentity, false};
    colour.d = {CombinerRegister::Texture0, InputMapping::UnsignedIdentity, true};
    colour.sum_output = CombinerRegister::R0;
    CombinerPortion& alpha = p.stages[0].alpha;
    alpha.a = {CombinerRegister::Texture0, InputMapping::UnsignedIdentity, true};
    alpha.b = {CombinerRegister::Diffuse, InputMapping::UnsignedIdentity, true};
    alpha.ab_output = CombinerRegister::R0;
    p.final_combiner = CombinerProgram::ShowR0();
    for (u32 w : EncodeCombinerProgram(p)) {
        program->data.Add(w);
    }
    return program;
}

fcModelXbox* MakeCustomPanel()
{
    fcModelXbox* model = fcModelXbox::Create();
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcCustomVertexShader* vs = fcCustomVertexShader::Create();
    fcCustomPixelShader* ps = fcCustomPixelShader::Create();
    fcCustomVertexProgram* vertexProgram = MakePanelVertexProgram();
    fcCustomPixelProgram* pixelProgram = MakePanelPixelProgram();
    // The two checks differ in alpha as well as colour, which makes the constant's part of the
    // pixel program visible: its green of 0.2 is added in full on one and at about half on the
    // other.
    fcTextureXbox* texture = MakeMippedTexture(6, 32, Checker(32, 4, 0xFFFFFFFFu, 0x80606060u));
    if (model == nullptr || shader == nullptr || vs == nullptr || ps == nullptr || vertexProgram == nullptr ||
        pixelProgram == nullptr || texture == nullptr) {
        // Nothing is linked together yet, so each object that was made is destroyed exactly once.
        for (FiObject* o : std::initializer_list<FiObject*>{model, shader, vs, ps, vertexProgram, pixelProgram, texture}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    vs->program = vertexProgram;
    // Must agree with two other places: MakePanelSurface writes the position at byte 0 and the
    // coordinates at byte 12, and the vertex program reads them as inputs 0 and 4.
    vs->format.Set(0, 0, 0, platform::AttributeFloat3);
    vs->format.Set(4, 0, 12, platform::AttributeFloat2);
    // Two constants of four values, read by the program as 28 and 29: orange at u = 0 and blue at
    // u = 1. Halfway across, the colour is (0.55, 0.5, 0.55).
    for (float f : {1.0f, 0.55f, 0.1f, 1.0f, 0.1f, 0.45f, 1.0f, 1.0f}) {
        vs->constants.Add(f);
    }
    ps->program = pixelProgram;
    ps->texture_0.image = texture;
    ps->colour_1 = FcColour{0.0f, 0.2f, 0.1f};
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    fcSurfaceXbox* surface = MakePanelSurface(shader, 4.0f, 2.5f);
    if (surface == nullptr) {
        model->Destroy();
        return nullptr;
    }
    model->AddSurface(surface);
    FinishModel(model);
    return model;
}

// A water surface: its shaders only mark it for the water pass.
fcModelXbox* MakeWaterPlane()
{
    fcModelXbox* model = fcModelXbox::Create();
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcWaterVertexShader* vs = fcWaterVertexShader::Create();
    fcWaterPixelShader* ps = fcWaterPixelShader::Create();
    fcCustomVertexProgram* vertexProgram = MakePanelVertexProgram();
    fcCustomPixelProgram* pixelProgram = MakePanelPixelProgram();
    if (model == nullptr || shader == nullptr || vs == nullptr || ps == nullptr || vertexProgram == nullptr ||
        pixelProgram == nullptr) {
        for (FiObject* o : std::initializer_list<FiObject*>{model, shader, vs, ps, vertexProgram, pixelProgram}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    // The panel's programs are used again, but no vertex format, constants or picture are set
    // here.
    vs->program = vertexProgram;
    ps->program = pixelProgram;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    fcSurfaceXbox* surface = MakePanelSurface(shader, 40.0f, 40.0f);
    if (surface == nullptr) {
        model->Destroy();
        return nullptr;
    }
    model->AddSurface(surface);
    FinishModel(model);
    return model;
}

} // namespace

// Body and trim colours of a blade. The three cosines lie a third of a turn apart and each channel
// stays between 0.1 and 1. Blade 0 has a body of about (1, 0.325, 0.325), and its trim is the
// softened opposite, about (0.4, 0.805, 0.805).
FcColour BladePaint(unsigned blade, bool trim)
{
    // Each character's colours: hue around the wheel.
    const float hue = static_cast<float>(blade) / 12.0f * 6.2831853f;
    const FcColour body{0.55f + 0.45f * std::cos(hue), 0.55f + 0.45f * std::cos(hue - 2.094f),
                        0.55f + 0.45f * std::cos(hue + 2.094f)};
    return trim ? FcColour{1.0f - body.r * 0.6f, 1.0f - body.g * 0.6f, 1.0f - body.b * 0.6f} : body;
}

// Builds a hull from four boxes in two surfaces, one for each colour. Returns null for a blade
// above 11 or when any piece cannot be made; otherwise the caller owns the model.
fcModelXbox* MakeBladeHull(unsigned blade)
{
    if (blade >= 12) {
        return nullptr;
    }
    fcModelXbox* model = fcModelXbox::Create();
    if (model == nullptr) {
        return nullptr;
    }
    const FcColour body = BladePaint(blade, false);
    const FcColour trim = BladePaint(blade, true);
    struct tPart {
        FcVector lo, hi;
    };
    // The parts of one colour make one surface: a blade draws in two draws,
    // not one a part. Within a colour the parts keep their order.
    struct tColourGroup {
        const FcColour* colour;
        std::vector<tPart> parts;
    } groups[] = {
        {&body, {{{-0.6f, 0.0f, -2.0f}, {0.6f, 0.5f, 2.0f}},      // body
                 {{-0.3f, 0.5f, -0.6f}, {0.3f, 0.8f, 0.4f}}}},    // canopy
        {&trim, {{{-1.6f, 0.05f, -1.2f}, {-0.8f, 0.35f, 1.6f}},   // left pod
                 {{0.8f, 0.05f, -1.2f}, {1.6f, 0.35f, 1.6f}}}},   // right pod
    };
    bool ok = true;
    // Each surface has two boxes, so 48 vertices and 24 triangles. After a failure the loop goes
    // on, but the model is then destroyed as a whole below.
    for (const tColourGroup& g : groups) {
        tVertexWriter w;
        std::vector<u16> strip;
        FcBoundingBox box;
        for (const tPart& p : g.parts) {
            AppendBox(w, strip, box, p.lo, p.hi);
        }
        fcShaderXbox* shader =
            MakePass(6, PixelShaderTable::kTextureTimesDiffuse, *g.colour, 1.0f,
                     MakeMippedTexture(6, 16, Checker(16, 2, 0xFFFFFFFFu, 0xFFB0B0B0u)), 1, 0);
        fcSurfaceXbox* surface = shader != nullptr ? MakeSurface(w, kLitStride, strip, shader, box) : nullptr;
        if (surface == nullptr) {
            // MakeSurface did not take the shader, so it is destroyed here.
            if (shader != nullptr) {
                shader->Destroy();
            }
            ok = false;
            continue;
        }
        model->AddSurface(surface);
    }
    FinishModel(model);
    if (!ok) {
        model->Destroy();
        return nullptr;
    }
    return model;
}

// Builds a head of 165 vertices skinned to two bones, then four morph targets over the same
// vertices in the same order. Returns null on failure with everything destroyed.
fcSoftModelXbox* MakePilotHead()
{
    fcSoftModelXbox* model = fcSoftModelXbox::Create();
    if (model == nullptr) {
        return nullptr;
    }
    model->bone_count = 2;
    // A sphere of rings and slices; the lower half skinned to bone 1, the
    // upper to bone 0, blended across the middle.
    constexpr u32 kRings = 10, kSlices = 14;
    tVertexWriter w;
    FcBoundingBox box;
    std::vector<FcVector> positions;
    for (u32 r = 0; r <= kRings; ++r) {
        const float theta = static_cast<float>(r) / kRings * 3.14159265f;
        // Runs one step past the last slice, so the first and last vertex of a ring share a place.
        // The seam needs both, because their texture coordinates are 0 and 1.
        for (u32 s = 0; s <= kSlices; ++s) {
            const float phi = static_cast<float>(s) / kSlices * 6.2831853f;
            const FcVector n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            const FcVector p{n.x * 0.5f, n.y * 0.6f, n.z * 0.5f};
            positions.push_back(p);
            w.Float(p.x);
            w.Float(p.y);
            w.Float(p.z);
            w.Word(PackNormal(n));
            w.Half(0); // bones 0 and 1
            w.Half(1);
            // Above n.y = 0.5 the vertex follows bone 0 alone, below -0.5 bone 1 alone. In between
            // the two mix: n.y = 0.25 gives 0.75, stored as 191 and 64. Taking the second weight
            // as the rest keeps the sum at 255.
            const float upper = std::clamp(0.5f + n.y, 0.0f, 1.0f);
            const u8 w0 = static_cast<u8>(std::lround(upper * 255.0f));
            w.Byte(w0);
            w.Byte(static_cast<u8>(255 - w0));
            w.Float(static_cast<float>(s) / kSlices);
            w.Float(static_cast<float>(r) / kRings);
            w.Float(0.0f);
            w.Float(0.0f);
            box.Include(p.x, p.y, p.z);
        }
    }
    std::vector<u16> strip;
    for (u32 r = 0; r < kRings; ++r) {
        for (u32 s = 0; s < kSlices; ++s) {
            // a lies on this ring and b straight below it on the next, kSlices + 1 vertices
            // further on. The two triangles of the patch share the edge from a + 1 to b.
            const u16 a = static_cast<u16>(r * (kSlices + 1) + s);
            const u16 b = static_cast<u16>(a + kSlices + 1);
            AppendTriangle(strip, a, b, static_cast<u16>(a + 1));
            AppendTriangle(strip, static_cast<u16>(a + 1), b, static_cast<u16>(b + 1));
        }
    }
    fcShaderXbox* shader = MakePass(5, PixelShaderTable::kTextureTimesDiffuse, {0.95f, 0.75f, 0.6f}, 1.0f,
                                    MakeMippedTexture(6, 16, Checker(16, 4, 0xFFFFFFFFu, 0xFFE0E0E0u)), 1, 0);
    fcSurfaceXbox* surface = shader != nullptr ? MakeSurface(w, kSkinnedStride, strip, shader, box) : nullptr;
    if (surface == nullptr) {
        if (shader != nullptr) {
            shader->Destroy();
        }
        model->Destroy();
        return nullptr;
    }
    model->AddSurface(surface);
    FinishModel(model);
    // Morph targets: offsets of each vertex (position, then normal), by
    // where on the head it lies.
    FcArray<fsMorphTarget> targets;
    for (u32 m = 0; m < 4; ++m) {
        model->morph_target_crcs.Add(CrcOfName(kMorphNames[m]));
        fsMorphTarget target;
        target.morph_index = m;
        if (!target.vertices.Resize(static_cast<u16>(positions.size()), kMorphStride)) {
            // The surface is already in the model, so destroying the model is enough.
            model->Destroy();
            return nullptr;
        }
        for (size_t i = 0; i < positions.size(); ++i) {
            const FcVector& p = positions[i];
            FcVector d{0.0f, 0.0f, 0.0f};
            const bool front = p.z > 0.2f;
            // The offsets are in the head's own units and zero outside the chosen region. A smile
            // at x = 0.3 moves the vertex 0.12 outwards and 0.15 up. The jaw has no front test, so
            // the back of the lower head drops with it.
            switch (m) {
            case 0: d = front && p.y < -0.1f ? FcVector{p.x * 0.4f, 0.15f, 0.0f} : d; break;          // smile
            case 1: d = front && p.y > 0.1f ? FcVector{0.0f, -0.1f, 0.0f} : d; break;                 // blink
            case 2: d = p.y < -0.2f ? FcVector{0.0f, -0.35f, 0.05f} : d; break;                       // jaw_open
            case 3: d = front && p.y < -0.1f ? FcVector{p.x * 0.3f, -0.12f, 0.0f} : d; break;         // frown
            }
            const u32 pos = PackNormal(d);
            // The targets move positions only; the normal's offset is zero for every vertex.
            const u32 nrm = 0;
            std::memcpy(target.vertices.bytes + i * kMorphStride, &pos, 4);
            std::memcpy(target.vertices.bytes + i * kMorphStride + 4, &nrm, 4);
        }
        targets.Add(target);
    }
    model->morph_targets.Add(targets);
    return model;
}

// Lists the files in the order WriteDrawableContent writes them. That function builds the same
// names itself, so a file added to or removed from one must be changed in the other too.
std::vector<std::string> DrawableContentFileNames()
{
    std::vector<std::string> names;
    for (const CatalogueTrack& entry : TrackCatalogue()) {
        const char* t = entry.name;
        names.push_back(std::string("graphics/models/") + t + "_track.fab");
    }
    for (unsigned b = 0; b < 12; ++b) {
        names.push_back(HullName(b));
    }
    names.push_back("graphics/models/pilot_head.fab");
    names.push_back("graphics/models/custom_panel.fab");
    names.push_back("graphics/models/water_plane.fab");
    for (const char* f : {"a8r8g8b8", "r5g6b5", "dxt1"}) {
        names.push_back(std::string("graphics/textures/") + f + ".fab");
    }
    return names;
}

// Writes every file it can and returns false if any could not be read, made or written. The
// tracks' own files must already be under dir.
bool WriteDrawableContent(const std::string& dir)
{
    bool ok = true;
    // Takes over the object: it is destroyed after the write, whatever the result. A null object
    // is reported and the run goes on.
    auto write = [&](const std::string& name, FiObject* object) {
        if (object == nullptr) {
            std::fprintf(stderr, "mkcontent: %s: cannot be made\n", name.c_str());
            ok = false;
            return;
        }
        ok = WriteObjectFile(dir, name, object) && ok;
        object->Destroy();
    };
    for (const CatalogueTrack& entry : TrackCatalogue()) {
        const char* t = entry.name;
        const std::string source = std::string("tracks/") + t + "/" + t + ".fab";
        qcTrackContainer* container = ReadTrack(dir, source);
        if (container == nullptr || container->p_common_track == nullptr) {
            std::fprintf(stderr, "mkcontent: %s/%s: cannot be read for its model\n", dir.c_str(), source.c_str());
            ok = false;
        } else {
            // The model copies the triangles into its own vertex buffers, so the track can be
            // destroyed straight afterwards.
            write(std::string("graphics/models/") + t + "_track.fab", MakeTrackModel(*container->p_common_track));
        }
        // The container does not own its parts.
        if (container != nullptr) {
            if (container->p_server_track != nullptr) {
                container->p_server_track->Destroy();
            }
            if (container->p_common_track != nullptr) {
                container->p_common_track->Destroy();
            }
            if (container->p_client_track != nullptr) {
                container->p_client_track->Destroy();
            }
            container->Destroy();
        }
    }
    for (unsigned b = 0; b < 12; ++b) {
        write(HullName(b), MakeBladeHull(b));
    }
    write("graphics/models/pilot_head.fab", MakePilotHead());
    write("graphics/models/custom_panel.fab", MakeCustomPanel());
    write("graphics/models/water_plane.fab", MakeWaterPlane());
    // One picture in three texel formats, so that any difference between the files comes from the
    // encoding alone.
    const std::vector<u32> picture = Checker(64, 8, 0xFFE04020u, 0xFF20A0E0u);
    write("graphics/textures/a8r8g8b8.fab", MakeMippedTexture(6, 64, picture));
    write("graphics/textures/r5g6b5.fab", MakeMippedTexture(5, 64, picture));
    write("graphics/textures/dxt1.fab", MakeMippedTexture(0x0C, 64, picture));
    return ok;
}

fcShaderXbox* MakeCheckerShader(const FcColour& diffuse, u32 side, u32 cells, u32 a, u32 b)
{
    return MakePictureShader(diffuse, side, Checker(side, cells, a, b));
}

// The side must be a power of two and the picture must hold side x side texels. The pass is
// opaque, so MakePass sets its alpha to 0 and the surface does not glow.
fcShaderXbox* MakePictureShader(const FcColour& diffuse, u32 side, const std::vector<u32>& argb)
{
    return MakePass(6, PixelShaderTable::kTextureTimesDiffuse, diffuse, 1.0f, MakeMippedTexture(6, side, argb), 1, 0);
}

// Gives each box its own surface and shader, since each may have its own colour. An empty list
// gives a model without surfaces, not null; one failed box makes the whole result null.
fcModelXbox* MakeBoxesModel(const std::vector<sColouredBox>& boxes)
{
    fcModelXbox* model = fcModelXbox::Create();
    if (model == nullptr) {
        return nullptr;
    }
    bool ok = true;
    for (const sColouredBox& part : boxes) {
        tVertexWriter w;
        std::vector<u16> strip;
        FcBoundingBox box;
        AppendBox(w, strip, box, part.lo, part.hi);
        fcShaderXbox* shader = MakeCheckerShader(part.colour, 16, 2, 0xFFFFFFFFu, 0xFFB0B0B0u);
        fcSurfaceXbox* surface = shader != nullptr ? MakeSurface(w, kLitStride, strip, shader, box) : nullptr;
        if (surface == nullptr) {
            if (shader != nullptr) {
                shader->Destroy();
            }
            ok = false;
            continue;
        }
        model->AddSurface(surface);
    }
    FinishModel(model);
    if (!ok) {
        model->Destroy();
        return nullptr;
    }
    return model;
}
