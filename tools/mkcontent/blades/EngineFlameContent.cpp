#include "tools/mkcontent/blades/EngineFlameContent.h"

#include "core/maths/FcBoundingBox.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "core/text/CrcOfName.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "tools/mkcontent/common/PackedNormal.h"
#include "tools/mkcontent/common/Pixels.h"
#include "tools/mkcontent/common/TextureFiles.h"
#include "track/engine/qcScenes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// The skinned program's vertex: position, packed normal, two bone indices
// and two weights (none here: the flame bends only by its morph targets),
// two coordinate pairs.
constexpr u32 kStride = 38;
constexpr u32 kMorphStride = 8; // packed position offset, packed normal offset
constexpr u32 kSections = 8;    // along the flame
constexpr u32 kRibbons = 3;     // crossed through the axis
constexpr u32 kShellSides = 10; // around the shell
constexpr float kPi = 3.14159265f;

// The flame's texture: u across, v along the flame (row 0 the nozzle). The
// colours and the fading that once rode on the vertices live here, since
// the morphing program carries no vertex colour. Columns 0 to 22 are a
// ribbon, clear at both edges and brightest (and whitest) along its middle;
// column 23 is clear, so that no filtering mixes the two; columns 24 to 31
// are the faint shell, even across.
constexpr u32 kTextureSide = 32;
constexpr u32 kRibbonColumns = 23;
constexpr float kShellU = 28.0f / 32.0f;

// Where on the texture a point t (0 the nozzle, 1 the tip) along the flame
// is: the middle of the first row at the nozzle, of the last at the tip.
float RowV(float t)
{
    return (0.5f + t * static_cast<float>(kTextureSide - 1)) / static_cast<float>(kTextureSide);
}

// A ribbon's u at across (0 one edge, 1 the other): texel centres 0 to 22.
float RibbonU(float across)
{
    return (0.5f + across * static_cast<float>(kRibbonColumns - 1)) / static_cast<float>(kTextureSide);
}

FcColour Mix(const FcColour& a, const FcColour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

std::vector<u32> FlameTexels(const sFlameShape& shape)
{
    const u32 side = kTextureSide;
    std::vector<u32> texels(side * side);
    for (u32 y = 0; y < side; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(side - 1);
        const FcColour c = Mix(shape.core, shape.tip, t);
        const float fade = shape.alpha * FlameFade(t);
        for (u32 x = 0; x < side; ++x) {
            u32 texel = 0;
            if (x < kRibbonColumns) {
                const float u = static_cast<float>(x) / static_cast<float>(kRibbonColumns - 1);
                const float across = 1.0f - std::fabs(u * 2.0f - 1.0f);
                const float a = across * across * (3.0f - 2.0f * across);
                const float white = a * a;
                texel = ArgbNearest(a * fade, c.r, c.g * (0.75f + 0.25f * white), c.b * (0.55f + 0.45f * white));
            } else if (x > kRibbonColumns) {
                texel = ArgbNearest(0.35f * fade, c.r, c.g, c.b);
            }
            texels[y * side + x] = texel;
        }
    }
    return texels;
}

struct sVertex {
    FcVector p;
    float t; // along the flame: 0 the nozzle, 1 the tip
};

struct sWriter {
    std::vector<u8> bytes;
    std::vector<u16> strip;
    std::vector<sVertex> vertices;
    FcBoundingBox box;

    u16 Count() const { return static_cast<u16>(vertices.size()); }
    void Word(u32 w)
    {
        for (u32 k = 0; k < 4; ++k) {
            bytes.push_back(static_cast<u8>(w >> (8 * k)));
        }
    }
    void Float(float f)
    {
        u32 w;
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Vertex(const FcVector& p, float t, float u)
    {
        for (float f : {p.x, p.y, p.z}) {
            Float(f);
        }
        Word(0);                          // no normal: the program's light is not used
        Word(0);                          // bones 0 and 0
        bytes.insert(bytes.end(), {0, 0}); // weighing nothing
        for (float f : {u, RowV(t), 0.0f, 0.0f}) {
            Float(f);
        }
        vertices.push_back({p, t});
        box.Include(p.x, p.y, p.z);
    }
    // A strip over pairs of vertices (first, first + 1), (first + 2, ...),
    // joined to the strip so far by degenerate triangles.
    void Band(u16 first, u16 pairs)
    {
        if (!strip.empty()) {
            strip.push_back(strip.back());
            strip.push_back(first);
            if (strip.size() % 2 != 0) {
                strip.push_back(first);
            }
        }
        for (u16 i = 0; i < pairs * 2; ++i) {
            strip.push_back(static_cast<u16>(first + i));
        }
    }
};

// How far morph target m moves a vertex of the flame: nothing at the
// nozzle, most at the tip, so that with random weights every frame the
// flame flickers while staying on its engine. 1 narrows the flame, 2
// stretches its tip, 3 and 4 sway the tip across (two directions).
FcVector JitterOffset(u32 m, const sVertex& v, const sFlameShape& shape)
{
    const float t = v.t;
    switch (m) {
    case 0: return {-0.3f * t * v.p.x, -0.3f * t * v.p.y, 0.0f};
    case 1: return {0.0f, 0.0f, 0.15f * shape.length * t * t};
    case 2: return {0.3f * shape.radius * t * t, 0.0f, 0.0f};
    default: return {-0.15f * shape.radius * t * t, 0.3f * shape.radius * t * t, 0.0f};
    }
}

} // namespace

fcShaderXbox* MakeAdditiveTexturedShader(u32 size, const std::vector<u32>& texels)
{
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    fcTextureXbox* texture = MakeTexture(size, size, texels);
    if (shader == nullptr || vs == nullptr || ps == nullptr || texture == nullptr) {
        for (FiObject* o : std::initializer_list<FiObject*>{shader, vs, ps, texture}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    // Program 0: position, colour with alpha, texture coordinates.
    vs->program = 0;
    vs->diffuse_colour = FcColour{1.0f, 1.0f, 1.0f};
    vs->alpha = 1.0f;
    ps->pixel_program = PixelShaderTable::kTextureTimesDiffuse;
    ps->texture_0.image = texture;
    // Light added to what is behind: it never darkens the view.
    shader->src_blend = fcShaderXbox::kBlendSourceAlpha;
    shader->dest_blend = fcShaderXbox::kBlendOne;
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    return shader;
}

float FlameWidth(float t)
{
    const float c = std::clamp(t, 0.0f, 1.0f);
    // A slight swell just behind the nozzle, then a taper to the point.
    return (1.0f + 0.3f * std::sin(kPi * std::min(c * 3.0f, 1.0f))) * std::pow(1.0f - c, 0.7f);
}

float FlameFade(float t)
{
    const float c = std::clamp(t, 0.0f, 1.0f);
    return std::pow(1.0f - c, 1.4f);
}

const char* const kFlameMorphNames[kFlameMorphTargets] = {"jitter1", "jitter2", "jitter3", "jitter4"};

namespace {

// The flame's pass: the texture added to what is behind, both faces drawn,
// through the skinned and morphed program. Its colour is all luminous (the
// light does not reach it); its alpha carries the item's opacity.
fcShaderXbox* MakeFlameShader(const sFlameShape& shape)
{
    fcShaderXbox* shader = MakeAdditiveTexturedShader(kTextureSide, FlameTexels(shape));
    if (shader == nullptr) {
        return nullptr;
    }
    fcVertexShader* vs = static_cast<fcVertexShader*>(shader->p_vertex_shader);
    vs->program = 5;
    vs->diffuse_colour = FcColour{0.0f, 0.0f, 0.0f};
    vs->luminous_colour = FcColour{1.0f, 1.0f, 1.0f};
    return shader;
}

} // namespace

fcSoftModelXbox* MakeFlameModel(const sFlameShape& shape)
{
    sWriter w;
    auto section = [&](u32 s) { return static_cast<float>(s) / static_cast<float>(kSections); };
    for (u32 r = 0; r < kRibbons; ++r) {
        const float angle = static_cast<float>(r) * kPi / static_cast<float>(kRibbons);
        const FcVector side{std::cos(angle), std::sin(angle), 0.0f};
        const u16 first = w.Count();
        for (u32 s = 0; s <= kSections; ++s) {
            const float t = section(s);
            const float half = shape.radius * FlameWidth(t);
            const FcVector centre{0.0f, 0.0f, shape.length * t};
            w.Vertex(centre - side * half, t, RibbonU(0.0f));
            w.Vertex(centre + side * half, t, RibbonU(1.0f));
        }
        w.Band(first, static_cast<u16>(kSections + 1));
    }
    // The shell, seen end on where the ribbons are thin: the texture's
    // faint columns.
    for (u32 s = 0; s < kSections; ++s) {
        const u16 first = w.Count();
        for (u32 k = 0; k <= kShellSides; ++k) {
            const float angle = static_cast<float>(k) * 2.0f * kPi / static_cast<float>(kShellSides);
            for (u32 end = 0; end < 2; ++end) {
                const float t = section(s + end);
                const float radius = 0.6f * shape.radius * FlameWidth(t);
                w.Vertex({radius * std::cos(angle), radius * std::sin(angle), shape.length * t}, t, kShellU);
            }
        }
        w.Band(first, static_cast<u16>(kShellSides + 1));
    }

    fcSoftModelXbox* model = fcSoftModelXbox::Create();
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    fcShaderXbox* shader = MakeFlameShader(shape);
    if (model == nullptr || surface == nullptr || shader == nullptr ||
        !surface->vertices.Resize(w.Count(), static_cast<u16>(kStride)) ||
        !surface->indices.Build(static_cast<u32>(w.strip.size()), w.strip.data())) {
        for (FiObject* o : std::initializer_list<FiObject*>{model, surface, shader}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    std::memcpy(surface->vertices.bytes, w.bytes.data(), w.bytes.size());
    surface->SetShader(shader);
    surface->bounding_box = w.box;
    const float dx = w.box.xmax - w.box.xmin, dy = w.box.ymax - w.box.ymin, dz = w.box.zmax - w.box.zmin;
    surface->radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!model->AddSurface(surface)) {
        surface->Destroy();
        model->Destroy();
        return nullptr;
    }
    model->bounding_box = w.box;
    model->radius = surface->radius;
    // The four targets the cone model items weigh at random every frame.
    FcArray<fsMorphTarget> targets;
    for (u32 m = 0; m < kFlameMorphTargets; ++m) {
        fsMorphTarget target;
        target.morph_index = m;
        if (model->morph_target_crcs.Add(CrcOfName(kFlameMorphNames[m])) == nullptr ||
            !target.vertices.Resize(w.Count(), kMorphStride)) {
            model->Destroy();
            return nullptr;
        }
        for (u16 i = 0; i < w.Count(); ++i) {
            const u32 pos = PackNormal(JitterOffset(m, w.vertices[i], shape));
            const u32 nrm = 0;
            std::memcpy(target.vertices.bytes + i * kMorphStride, &pos, 4);
            std::memcpy(target.vertices.bytes + i * kMorphStride + 4, &nrm, 4);
        }
        if (targets.Add(target) == nullptr) {
            model->Destroy();
            return nullptr;
        }
    }
    if (model->morph_targets.Add(targets) == nullptr) {
        model->Destroy();
        return nullptr;
    }
    return model;
}

const std::vector<sFlameShape>& EngineFlameShapes()
{
    static const std::vector<sFlameShape> shapes = {
        {1.6f, 0.55f, {0.75f, 0.85f, 1.0f}, {0.25f, 0.35f, 1.0f}, 0.9f},
        {3.2f, 0.9f, {1.0f, 0.85f, 0.5f}, {1.0f, 0.3f, 0.08f}, 0.7f},
        {5.0f, 1.2f, {1.0f, 0.95f, 0.75f}, {1.0f, 0.45f, 0.12f}, 0.8f},
    };
    return shapes;
}

FcVector EngineNozzleScaling()
{
    return {0.3f, 0.3f, 0.5f};
}

qcScenes* MakeEngineFlameScenes()
{
    qcScenes* list = qcScenes::Create();
    if (list == nullptr) {
        return nullptr;
    }
    bool ok = true;
    for (const sFlameShape& shape : EngineFlameShapes()) {
        FcSceneNode* root = FcSceneNode::Create();
        FcModelItem* item = FcModelItem::Create();
        fcSoftModelXbox* model = MakeFlameModel(shape);
        if (root == nullptr || item == nullptr || model == nullptr || list->scenes.count >= list->scenes.capacity) {
            for (FiObject* o : std::initializer_list<FiObject*>{root, item, model}) {
                if (o != nullptr) {
                    o->Destroy();
                }
            }
            ok = false;
            break;
        }
        item->p_model = model;
        FiSceneNode::AddItem(root, item);
        list->scenes.items[list->scenes.count++] = root;
    }
    if (!ok) {
        for (u32 i = 0; i < list->scenes.count; ++i) {
            list->scenes.items[i]->Destroy();
        }
        list->Destroy();
        return nullptr;
    }
    return list;
}
