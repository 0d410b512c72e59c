#include "tools/mkcontent/blades/EngineFlameContent.h"

#include "core/maths/FcBoundingBox.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "tools/mkcontent/common/Pixels.h"
#include "tools/mkcontent/common/TextureFiles.h"
#include "track/engine/qcScenes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr u32 kStride = 36;     // position, colour and alpha, texture coordinates
constexpr u32 kSections = 8;    // along the flame
constexpr u32 kRibbons = 3;     // crossed through the axis
constexpr u32 kShellSides = 10; // around the shell
constexpr float kPi = 3.14159265f;

// Across u a ribbon is clear at both edges and brightest (and whitest) along
// its middle; along v it is even, the vertex colours fading it.
std::vector<u32> FlameTexels(u32 side)
{
    std::vector<u32> texels(side * side);
    for (u32 y = 0; y < side; ++y) {
        for (u32 x = 0; x < side; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(side);
            const float across = 1.0f - std::fabs(u * 2.0f - 1.0f);
            const float a = across * across * (3.0f - 2.0f * across);
            const float white = a * a;
            texels[y * side + x] = ArgbNearest(a, 1.0f, 0.75f + 0.25f * white, 0.55f + 0.45f * white);
        }
    }
    return texels;
}

struct sWriter {
    std::vector<u8> bytes;
    std::vector<u16> strip;
    FcBoundingBox box;

    u16 Count() const { return static_cast<u16>(bytes.size() / kStride); }
    void Float(float f)
    {
        u8 b[4];
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void Vertex(const FcVector& p, const FcColour& c, float alpha, float u, float v)
    {
        for (float f : {p.x, p.y, p.z, c.r, c.g, c.b, alpha, u, v}) {
            Float(f);
        }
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

FcColour Mix(const FcColour& a, const FcColour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace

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

namespace {

fcShaderXbox* MakeFlameShader()
{
    return MakeAdditiveTexturedShader(32, FlameTexels(32));
}

} // namespace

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

fcModelXbox* MakeFlameModel(const sFlameShape& shape)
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
            const FcColour c = Mix(shape.core, shape.tip, t);
            const float a = shape.alpha * FlameFade(t);
            w.Vertex(centre - side * half, c, a, 0.0f, t);
            w.Vertex(centre + side * half, c, a, 1.0f, t);
        }
        w.Band(first, static_cast<u16>(kSections + 1));
    }
    // The shell, seen end on where the ribbons are thin: the texture's
    // middle column, fainter than the ribbons.
    for (u32 s = 0; s < kSections; ++s) {
        const u16 first = w.Count();
        for (u32 k = 0; k <= kShellSides; ++k) {
            const float angle = static_cast<float>(k) * 2.0f * kPi / static_cast<float>(kShellSides);
            for (u32 end = 0; end < 2; ++end) {
                const float t = section(s + end);
                const float radius = 0.6f * shape.radius * FlameWidth(t);
                const FcVector p{radius * std::cos(angle), radius * std::sin(angle), shape.length * t};
                w.Vertex(p, Mix(shape.core, shape.tip, t), 0.35f * shape.alpha * FlameFade(t), 0.5f, t);
            }
        }
        w.Band(first, static_cast<u16>(kShellSides + 1));
    }

    fcModelXbox* model = fcModelXbox::Create();
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    fcShaderXbox* shader = MakeFlameShader();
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
        fcModelXbox* model = MakeFlameModel(shape);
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
