/*
 * Makes the shaders, models, emitter settings and scene parts of the motion effects, and writes
 * the stand-alone ones as files. The local makers return null when memory runs out, after
 * destroying what they had made; the Add helpers hang a node with its item under a root and return
 * false on failure. WriteMotionEffectContent passes finished objects to WriteAndDestroy, while
 * AddBladeTrails and AddSpraySheet extend a tree that the caller hands in.
 */
#include "tools/mkcontent/effects/MotionEffectContent.h"

#include "graphics/particles/FsEmitterSettings.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/items/models/FcModelItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "tools/mkcontent/common/ContentFiles.h"
#include "tools/mkcontent/common/SceneBuilder.h"
#include "track/effects/qcSpeedTrailItem.h"
#include "track/effects/qcTrailItem.h"

#include <cstring>

namespace {

// Vertex colours straight through, alpha blended, both faces.
fcShaderXbox* MakeVertexColourShader()
{
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    if (shader == nullptr || vs == nullptr || ps == nullptr) {
        // The casts give the list one element type, FiObject*, so one loop can free whichever of
        // the three were made.
        for (FiObject* o : {static_cast<FiObject*>(shader), static_cast<FiObject*>(vs), static_cast<FiObject*>(ps)}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    vs->program = 0;
    vs->diffuse_colour = FcColour{1.0f, 1.0f, 1.0f};
    vs->alpha = 1.0f;
    ps->pixel_program = PixelShaderTable::kDiffuse;
    shader->src_blend = fcShaderXbox::kBlendSourceAlpha;
    shader->dest_blend = fcShaderXbox::kBlendInvSourceAlpha;
    shader->cull_mode = fcShaderXbox::kCullNone;
    // Linked after the three creations have succeeded, so the cleanup above can destroy them
    // separately without reaching one twice.
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    return shader;
}

// A flat quad of the given half sizes in the plane its two axes span, lit
// from its normal, in one translucent colour; its opacity follows the
// item that draws it.
fcModelXbox* MakePanel(const FcVector& axisA, const FcVector& axisB, const FcVector& normal, const FcColour& colour,
                       float alpha)
{
    fcModelXbox* model = fcModelXbox::Create();
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    // Resize sits last in the chain because it needs a surface. The 32 bytes a vertex are eight
    // floats: position, normal and texture coordinates.
    if (model == nullptr || surface == nullptr || shader == nullptr || vs == nullptr || ps == nullptr ||
        !surface->vertices.Resize(4, 32)) {
        for (FiObject* o : {static_cast<FiObject*>(model), static_cast<FiObject*>(surface),
                            static_cast<FiObject*>(shader), static_cast<FiObject*>(vs), static_cast<FiObject*>(ps)}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return nullptr;
    }
    // This corner order lets the strip 0, 1, 2, 3 cover the quad with the triangles 0-1-2 and
    // 1-2-3, which share the diagonal from corner 1 to corner 2.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The bounds start inside out, so the first corner sets both of them.
    FcVector lo{1e9f, 1e9f, 1e9f};
    FcVector hi{-1e9f, -1e9f, -1e9f};
    for (u32 i = 0; i < 4; ++i) {
        const FcVector p = axisA * corners[i][0] + axisB * corners[i][1];
        // The last two floats map a corner's -1 and 1 to texture coordinates 0 and 1.
        const float v[8] = {p.x, p.y, p.z, normal.x, normal.y, normal.z, corners[i][0] * 0.5f + 0.5f,
                            corners[i][1] * 0.5f + 0.5f};
        std::memcpy(surface->vertices.bytes + 32 * i, v, sizeof v);
        lo = FcVector{p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z};
        hi = FcVector{p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z};
    }
    const u16 strip[4] = {0, 1, 2, 3};
    surface->indices.Build(4, strip);
    // A flat panel has no thickness along its normal, and the 0.01 margin gives the box some. With
    // half axes of 3 along x and 2 along y, z runs from -0.01 to 0.01, and the radius is half the
    // diagonal sqrt(52), about 3.606, plus 0.01.
    surface->bounding_box.Set(lo.x - 0.01f, lo.y - 0.01f, lo.z - 0.01f, hi.x + 0.01f, hi.y + 0.01f, hi.z + 0.01f);
    const FcVector span = hi - lo;
    surface->radius = 0.5f * span.Length() + 0.01f;
    vs->program = 6;
    vs->alpha = alpha;
    vs->diffuse_colour = colour;
    vs->luminous_colour = colour;
    ps->pixel_program = PixelShaderTable::kDiffuse;
    ps->colour_0 = colour;
    shader->src_blend = fcShaderXbox::kBlendSourceAlpha;
    shader->dest_blend = fcShaderXbox::kBlendInvSourceAlpha;
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    surface->SetShader(shader);
    model->AddSurface(surface);
    // The model has this one surface, so it takes over the surface's bounds, which must be set by
    // now.
    model->bounding_box = surface->bounding_box;
    model->radius = surface->radius;
    return model;
}

// Makes node and item before touching root, so a false return leaves the tree as it was.
bool AddEmitter(FcSceneNode* root, const std::string& tag, const FcVector& place, const char* settings)
{
    FcSceneNode* node = FcSceneNode::Create();
    FcControlledParticleEmitterItem* item = FcControlledParticleEmitterItem::Create();
    if (node == nullptr || item == nullptr) {
        if (node != nullptr) {
            node->Destroy();
        }
        if (item != nullptr) {
            item->Destroy();
        }
        return false;
    }
    node->transform.translation = place;
    item->control_tag = tag.c_str();
    item->settings_file = settings;
    item->appearance_type = FiParticleEmitterItem::kBillboard;
    item->appearance_file = "particles/appearance/billboard.fab";
    FiSceneNode::AddItem(node, item);
    FiSceneNode::AddChild(root, node);
    return true;
}

// Takes over model whatever the outcome: it ends up in the item or is destroyed here. A null model
// counts as a failure, so the result of MakePanel can be passed in unchecked.
bool AddModel(FcSceneNode* root, const FcVector& place, fcModelXbox* model)
{
    FcSceneNode* node = FcSceneNode::Create();
    FcModelItem* item = FcModelItem::Create();
    if (node == nullptr || item == nullptr || model == nullptr) {
        for (FiObject* o : {static_cast<FiObject*>(node), static_cast<FiObject*>(item), static_cast<FiObject*>(model)}) {
            if (o != nullptr) {
                o->Destroy();
            }
        }
        return false;
    }
    node->transform.translation = place;
    item->p_model = model;
    FiSceneNode::AddItem(node, item);
    FiSceneNode::AddChild(root, node);
    return true;
}

FiObject* MakeForceField()
{
    FcSceneNode* root = FcSceneNode::Create();
    if (root == nullptr) {
        return nullptr;
    }
    bool ok = AddEmitter(root, "field_sparks", {}, "particles/emitters/cone_90.fab");
    // The && matters: after a failed emitter the panel is not made at all, so there is no model
    // left to free.
    ok = ok && AddModel(root, {}, MakePanel({3.0f, 0, 0}, {0, 2.0f, 0}, {0, 0, -1.0f}, {0.35f, 0.7f, 1.0f}, 1.0f));
    if (!ok) {
        root->Destroy();
        return nullptr;
    }
    return root;
}

// Streaks that leave with the blade's own velocity and fall behind it as
// the drag slows them.
FsEmitterSettings* MakeSpeedTrailEmitter()
{
    FsEmitterSettings* s = FsEmitterSettings::Create();
    if (s != nullptr) {
        // Fields not set here keep what Create gave them. At 60 a second and about half a second
        // of life, some 30 streaks exist at once.
        s->age_limit = 0.5f;
        s->age_variance = 0.1f;
        s->emission_rate = 60.0f;
        s->direction_cone_angle = 10.0f;
        s->speed_initial = 0.5f;
        s->use_velocity = true;
        s->drag = 4.0f;
        s->size_variance = 0.2f;
    }
    return s;
}

// Drops over the whole screen, three seconds each, of sizes up to 0.02.
// The effect sets the rate every frame; the stored rate is its highest, 20
// a second, from which the emitter sizes its ring.
FsEmitterSettings* MakeVisorSettings()
{
    FsEmitterSettings* s = FsEmitterSettings::Create();
    if (s != nullptr) {
        // Three seconds of life at 20 a second makes 60 drops alive at once at the highest rate.
        s->age_limit = 3.0f;
        s->emission_rate = 20.0f;
        s->direction_cone_angle = 0.0f;
        s->speed_initial = 0.0f;
        s->size_variance = 0.02f;
    }
    return s;
}

} // namespace

bool WriteMotionEffectContent(const std::string& dir, tContentWriter write)
{
    bool ok = WriteAndDestroy(dir, "graphics/sfx/smoke_trail.fab", MakeVertexColourShader(), write);
    // From here on the call stands left of ok, so one failed file does not stop the later ones
    // from being written, and the failure is still remembered.
    ok = WriteAndDestroy(dir, "graphics/sfx/air_item.fab", MakeVertexColourShader(), write) && ok;
    ok = WriteAndDestroy(dir, "graphics/sfx/force_field.fab", MakeForceField(), write) && ok;
    ok = WriteAndDestroy(dir, "graphics/sfx/speed_trail_emitter.fab", MakeSpeedTrailEmitter(), write) && ok;
    ok = WriteAndDestroy(dir, "particles/visor_water_settings.fab", MakeVisorSettings(), write) && ok;
    return ok;
}

// Returns nothing: a failure shows in b.Ok(), which the caller must test. Item accepts the null
// tail that a failed Node returns, so the steps need no checks between them.
void AddBladeTrails(SceneBuilder& b, FiSceneNode* avatar)
{
    b.Item<qcTrailItem>(avatar);
    FcSceneNode* tail = b.Node(avatar, {0.0f, 0.5f, -3.0f});
    if (qcSpeedTrailItem* streaks = b.Item<qcSpeedTrailItem>(tail)) {
        // Must stay the same path as the one WriteMotionEffectContent writes the streak settings
        // to.
        streaks->settings_file = "graphics/sfx/speed_trail_emitter.fab";
        streaks->appearance_type = FiParticleEmitterItem::kStreak;
        streaks->appearance_file = "particles/appearance/streak.fab";
    }
}

// The caller must go on with the returned pointer, since the scene is destroyed when the sheet
// cannot be added. A scene that does not cast to FcSceneNode comes back unchanged, without a
// sheet. Half sizes of 2.5 and 3 about z = -3 make the sheet cover x from -2.5 to 2.5 and z from
// -6 to 0; with the scene 1 above the water, y = -0.9 leaves it 0.1 clear of the surface.
FiObject* AddSpraySheet(FiObject* scene)
{
    FcSceneNode* root = CastObject<FcSceneNode>(scene);
    if (root == nullptr) {
        return scene;
    }
    // Flat on the water behind the blade (the scene sits 1 above it).
    if (!AddModel(root, {0.0f, -0.9f, -3.0f},
                  MakePanel({2.5f, 0, 0}, {0, 0, 3.0f}, {0, 1.0f, 0}, {0.85f, 0.92f, 1.0f}, 0.7f))) {
        root->Destroy();
        return nullptr;
    }
    return root;
}
