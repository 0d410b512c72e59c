/*
 * Builds a skinned pilot for each blade and writes it as an object file. The body starts as one
 * box per bone, kept as plain vertices and triangles. These become packed vertex bytes, a single
 * triangle strip and ten morph targets, which all refer to a vertex by the same index, so the
 * vertex order must not change between those steps. The finished soft model goes into a sample
 * pilot, along with a model item that draws it. The writer then saves that object tree, and the
 * copy in memory is destroyed.
 */
#include "tools/mkcontent/blades/PilotContent.h"

#include "blades/CharacterFiles.h"
#include "blades/qcCharacter.h"
#include "core/maths/FcBoundingBox.h"
#include "core/text/CrcOfName.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSoftModelXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "scene/items/models/FcModelItem.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "tools/mkcontent/common/PackedNormal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// In bytes: 12 + 4 + 2 x 2 + 2 x 1 + 2 x 8 = 38. MakePilotBody must push exactly this many for
// each vertex, because it copies the whole byte list into a buffer sized by this stride.
constexpr u32 kSkinnedStride = 38; // position, normal, two bones, two weights, two uv pairs
constexpr u32 kMorphStride = 8;    // packed position offset, packed normal offset

// Gathers vertex bytes one value at a time, low byte first. A struct would not do, since padding
// would round the 38-byte vertex up.
struct sBytes {
    std::vector<u8> bytes;
    void Word(u32 w)
    {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<u8>(w >> (8 * i)));
        }
    }
    void Float(float f)
    {
        u32 w;
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Half(u16 h)
    {
        bytes.push_back(static_cast<u8>(h));
        bytes.push_back(static_cast<u8>(h >> 8));
    }
};

// Each bone's box spans from the bone to its child (or sits on the bone at
// the ends), thick by the bone's part of the body.
int FirstChild(int bone)
{
    // Entry i belongs to bone i, so the order must follow the bone numbers. The ends need an
    // explicit -1: an entry left out would read as 0, which is a real bone.
    static const int kChild[kPilotBoneCount] = {
        kPilotSpine, kPilotChest, kPilotNeck, kPilotHead, kPilotHeadTop, -1, -1, -1,
        kPilotUpperArmLeft, kPilotForearmLeft, kPilotHandLeft, -1,
        kPilotUpperArmRight, kPilotForearmRight, kPilotHandRight, -1,
        kPilotShinLeft, -1, kPilotShinRight, -1,
    };
    return kChild[bone];
}

float Thickness(int bone)
{
    switch (bone) {
    case kPilotPelvis: return 0.13f;
    case kPilotSpine:
    case kPilotChest: return 0.15f;
    case kPilotHead:
    case kPilotHeadTop: return 0.1f;
    case kPilotEyeLeft:
    case kPilotEyeRight: return 0.02f;
    case kPilotHandLeft:
    case kPilotHandRight: return 0.045f;
    default: return 0.045f;
    }
}

// A vertex before packing. The list is kept after the bytes are made because MorphOffset chooses
// vertices by position, normal and bone.
struct sVertex {
    FcVector p;
    FcVector n;
    int bone;
};

// The 24 vertices and 12 triangles of a box from a to b with the given
// half thickness, skinned wholly to bone.
void AddBox(std::vector<sVertex>& vertices, std::vector<u16>& triangles, const FcVector& a, const FcVector& b,
            float t, int bone)
{
    // The child may lie in any direction from the bone, hence the min and max on each axis. Adding
    // t also gives a box its volume when a and b are the same point.
    const FcVector lo{std::min(a.x, b.x) - t, std::min(a.y, b.y) - t, std::min(a.z, b.z) - t};
    const FcVector hi{std::max(a.x, b.x) + t, std::max(a.y, b.y) + t, std::max(a.z, b.z) + t};
    const FcVector normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const FcVector& n : normals) {
        // Two axes across the face.
        const FcVector u = std::fabs(n.x) > 0.5f ? FcVector{0, 1, 0} : FcVector{1, 0, 0};
        const FcVector v = n.Cross(u);
        // With 24 vertices a box, 16-bit indices last for 2730 boxes.
        const u16 first = static_cast<u16>(vertices.size());
        // The four corners go round the face: (su, sv) is (-,-), (+,-), (+,+), (-,+). The
        // triangles 0 1 2 and 0 2 3 below therefore split it along one diagonal.
        for (int k = 0; k < 4; ++k) {
            const float su = (k == 1 || k == 2) ? 1.0f : -1.0f;
            const float sv = (k >= 2) ? 1.0f : -1.0f;
            const FcVector dir = n + u * su + v * sv;
            // Each component of dir is +1 or -1, so its sign picks the high or low side. For the
            // normal (1, 0, 0) every corner has x = hi.x.
            const FcVector p{dir.x > 0 ? hi.x : lo.x, dir.y > 0 ? hi.y : lo.y, dir.z > 0 ? hi.z : lo.z};
            vertices.push_back({p, n, bone});
        }
        for (u16 i : {u16(0), u16(1), u16(2), u16(0), u16(2), u16(3)}) {
            triangles.push_back(static_cast<u16>(first + i));
        }
    }
}

// Adds a triangle to one long strip, joined by triangles of no area. After 0 1 2, adding 0 2 3
// gives 0 1 2 2 0 0 0 2 3: the new one starts at place 6. An even start keeps its winding, and n
// triangles take 6n - 3 indices.
void AppendTriangle(std::vector<u16>& strip, u16 a, u16 b, u16 c)
{
    if (!strip.empty()) {
        strip.push_back(strip.back());
        strip.push_back(a);
        if (strip.size() % 2 != 0) {
            strip.push_back(a);
        }
    }
    strip.push_back(a);
    strip.push_back(b);
    strip.push_back(c);
}

// The offset morph target m gives a vertex.
FcVector MorphOffset(u32 m, const sVertex& v)
{
    // The front and lower tests are relative to the head bone of the sample pose, so they follow
    // the head if that pose changes.
    const FcVector head = SamplePilotBonePosition(kPilotHead);
    const bool front = v.p.z > head.z + 0.05f;
    const bool lower = v.p.y < head.y + 0.02f;
    // The case numbers are places in kSamplePilotMorphs, whose names MakePilotBody stores in the
    // same order. Reordering one without the other would put a shape under the wrong name.
    switch (m) {
    case 0: return v.bone == kPilotHeadTop && v.p.y > head.y + 0.1f ? FcVector{0.0f, 0.04f, -0.06f} : FcVector{};
    case 1: return v.bone == kPilotHeadTop && v.p.z < head.z ? FcVector{0.0f, -0.03f, -0.05f} : FcVector{};
    // Only faces looking up or down move: the top sinks by 0.015 and the bottom rises by 0.015.
    case 2: return (v.bone == kPilotEyeLeft || v.bone == kPilotEyeRight) ? FcVector{0.0f, -v.n.y * 0.015f, 0.0f}
                                                                         : FcVector{};
    case 3: return v.bone == kPilotHeadTop && front ? FcVector{0.0f, -0.03f, 0.02f} : FcVector{};
    case 4: return v.bone == kPilotHead && front && lower ? FcVector{v.p.x * 0.5f, 0.03f, 0.0f} : FcVector{};
    case 5: return v.bone == kPilotHead && front && lower ? FcVector{-v.p.x * 0.4f, 0.0f, 0.05f} : FcVector{};
    case 6: return v.bone == kPilotHead && front && lower ? FcVector{0.0f, -0.06f, 0.0f} : FcVector{};
    case 7: return v.bone == kPilotHead && front && lower ? FcVector{0.0f, 0.02f, -0.02f} : FcVector{};
    case 8:
    case 9: {
        if (v.bone != kPilotHandLeft && v.bone != kPilotHandRight) {
            return {};
        }
        const FcVector centre = SamplePilotBonePosition(v.bone);
        // Scales the hand about its bone: at full weight target 8 shrinks it to 0.6 of its size
        // and target 9 swells it to 1.5.
        return (v.p - centre) * (m == 8 ? -0.4f : 0.5f);
    }
    default: return {};
    }
}

// Returns a body the caller owns, or null with everything made so far destroyed.
fcSoftModelXbox* MakePilotBody(unsigned blade)
{
    fcSoftModelXbox* model = fcSoftModelXbox::Create();
    if (model == nullptr) {
        return nullptr;
    }
    model->bone_count = kPilotBoneCount;
    std::vector<sVertex> vertices;
    std::vector<u16> triangles;
    for (int b = 0; b < kPilotBoneCount; ++b) {
        const int child = FirstChild(b);
        const FcVector a = SamplePilotBonePosition(b);
        const FcVector e = child >= 0 ? SamplePilotBonePosition(child) : a;
        AddBox(vertices, triangles, a, e, Thickness(b), b);
    }
    sBytes w;
    FcBoundingBox box;
    for (const sVertex& v : vertices) {
        w.Float(v.p.x);
        w.Float(v.p.y);
        w.Float(v.p.z);
        w.Word(PackNormal(v.n));
        // Both bone slots name the same bone and the weights are 255 and 0, so the vertex follows
        // that bone alone.
        w.Half(static_cast<u16>(v.bone));
        w.Half(static_cast<u16>(v.bone));
        w.bytes.push_back(255);
        w.bytes.push_back(0);
        for (int i = 0; i < 4; ++i) {
            w.Float(0.0f);
        }
        // The first vertex seeds the box, so that the min and max below never compare against
        // unset limits.
        if (!box.valid) {
            box.xmin = box.xmax = v.p.x;
            box.ymin = box.ymax = v.p.y;
            box.zmin = box.zmax = v.p.z;
            box.valid = true;
        }
        box.xmin = std::min(box.xmin, v.p.x);
        box.ymin = std::min(box.ymin, v.p.y);
        box.zmin = std::min(box.zmin, v.p.z);
        box.xmax = std::max(box.xmax, v.p.x);
        box.ymax = std::max(box.ymax, v.p.y);
        box.zmax = std::max(box.zmax, v.p.z);
    }
    std::vector<u16> strip;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        AppendTriangle(strip, triangles[i], triangles[i + 1], triangles[i + 2]);
    }
    const float dx = box.xmax - box.xmin, dy = box.ymax - box.ymin, dz = box.zmax - box.zmin;
    const float radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);

    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    if (shader == nullptr || vs == nullptr || ps == nullptr || surface == nullptr) {
        for (FiObject* o : std::initializer_list<FiObject*>{shader, vs, ps, surface, model}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    // Blade 0 gets (0.4, 0.35, 0.9) and blade 6 (0.65, 0.35, 0.65); the remainder keeps hue below
    // 1.
    const float hue = static_cast<float>(blade % 12) / 12.0f;
    vs->program = 5;
    vs->diffuse_colour = FcColour{0.4f + 0.5f * hue, 0.35f, 0.9f - 0.5f * hue};
    vs->alpha = 0.0f; // opaque: its alpha is the glow mask, and the pilot does not glow
    ps->pixel_program = PixelShaderTable::kDiffuse;
    shader->src_blend = 1;
    shader->dest_blend = 0;
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    const u16 count = static_cast<u16>(vertices.size());
    if (!surface->vertices.Resize(count, kSkinnedStride) ||
        !surface->indices.Build(static_cast<u32>(strip.size()), strip.data())) {
        // SetShader and AddSurface have not run yet, so nothing ties these objects together and
        // each is destroyed by itself.
        surface->Destroy();
        shader->Destroy();
        model->Destroy();
        return nullptr;
    }
    std::memcpy(surface->vertices.bytes, w.bytes.data(), w.bytes.size());
    surface->SetShader(shader);
    surface->bounding_box = box;
    surface->radius = radius;
    model->AddSurface(surface);
    model->bounding_box = box;
    model->radius = radius;

    FcArray<fsMorphTarget> targets;
    // Each target holds an entry for every vertex, in the surface's vertex order, even where the
    // offset is zero.
    for (u32 m = 0; m < 10; ++m) {
        model->morph_target_crcs.Add(CrcOfName(kSamplePilotMorphs[m]));
        fsMorphTarget target;
        target.morph_index = m;
        if (!target.vertices.Resize(count, kMorphStride)) {
            // The surface now belongs to the model, so only the model is destroyed.
            model->Destroy();
            return nullptr;
        }
        for (size_t i = 0; i < vertices.size(); ++i) {
            const u32 pos = PackNormal(MorphOffset(m, vertices[i]));
            const u32 nrm = 0;
            std::memcpy(target.vertices.bytes + i * kMorphStride, &pos, 4);
            std::memcpy(target.vertices.bytes + i * kMorphStride + 4, &nrm, 4);
        }
        targets.Add(target);
    }
    model->morph_targets.Add(targets);
    return model;
}

// "blades/x/x_proxy.fab" becomes "blades/x/x_pilot.fab". A name without the suffix is kept whole
// and gets the ending added.
std::string PilotName(unsigned blade)
{
    const std::string proxy = qcBladeCatalogue::GetProxyFileName(blade);
    const std::string suffix = "_proxy.fab";
    const size_t at = proxy.rfind(suffix);
    return (at == std::string::npos ? proxy : proxy.substr(0, at)) + "_pilot.fab";
}

} // namespace

qcCharacter* MakePilot(unsigned blade)
{
    fcSoftModelXbox* body = MakePilotBody(blade);
    if (body == nullptr) {
        return nullptr;
    }
    qcCharacter* pilot = MakeSamplePilot(body);
    if (pilot == nullptr) {
        // No pilot took the body, so it must be destroyed here.
        body->Destroy();
        return nullptr;
    }
    // The models list only poses the body; a model item on the character's
    // own node draws it, in the node's space, where the skin transforms put
    // the bones.
    FcModelItem* item = FcModelItem::Create();
    if (item == nullptr || !FiSceneNode::AddItem(pilot, item)) {
        if (item != nullptr) {
            item->Destroy();
        }
        // The models list holds the body: it goes with the pilot.
        pilot->Destroy();
        return nullptr;
    }
    // Set last, so that the failure path above destroys an item that does not yet refer to the
    // body.
    item->p_model = body;
    return pilot;
}

std::vector<std::string> PilotFileNames()
{
    std::vector<std::string> names;
    for (unsigned blade = 0; blade < qcBladeCatalogue::kBladeCount; ++blade) {
        names.push_back(PilotName(blade));
    }
    return names;
}

// One failed pilot does not stop the rest; the result is false if any failed.
bool WritePilotFiles(const std::string& dir, tContentWriter write)
{
    bool ok = true;
    for (unsigned blade = 0; blade < qcBladeCatalogue::kBladeCount; ++blade) {
        const std::string name = PilotName(blade);
        qcCharacter* pilot = MakePilot(blade);
        if (pilot == nullptr) {
            std::fprintf(stderr, "mkcontent: %s: out of memory\n", name.c_str());
            ok = false;
            continue;
        }
        // The write stands before ok, so that it still runs after an earlier failure.
        ok = write(dir, name, pilot) && ok;
        pilot->Destroy();
    }
    return ok;
}
