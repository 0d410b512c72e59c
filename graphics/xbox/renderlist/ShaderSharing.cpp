/*
 * Replaces equivalent shaders of the models passed in by the first one met, moving the surfaces'
 * references along with them. ShareModel walks a model's surfaces, prepares each shader and looks
 * it up in the table by identity or by AreEquivalent. The table lives as long as its object and
 * holds plain pointers without counting them, so the shaders in it must outlive its use.
 */
#include "graphics/xbox/renderlist/ShaderSharing.h"

#include "graphics/xbox/renderlist/FsRenderEntry.h"
#include "graphics/xbox/resources/FtCountedPointer.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "graphics/xbox/resources/fcWaterPixelShader.h"
#include "graphics/xbox/resources/fiModelXbox.h"

namespace {

// Compares image identity, not content: two images loaded separately from the same data count as
// different.
bool SameTexture(const FsTexture& a, const FsTexture& b)
{
    return a.image.Get() == b.image.Get() && a.flags == b.flags;
}

} // namespace

bool ShaderSharing::AreEquivalent(fiShaderXbox* a, fiShaderXbox* b)
{
    const fcShaderXbox* x = CastObject<fcShaderXbox>(a);
    const fcShaderXbox* y = CastObject<fcShaderXbox>(b);
    // Only one pass is compared below, so a chain of shaders on either side is refused rather than
    // matched by its first pass.
    if (x == nullptr || y == nullptr || x->p_next_shader != nullptr || y->p_next_shader != nullptr) {
        return false;
    }
    if (x->src_blend != y->src_blend || x->dest_blend != y->dest_blend || x->cull_mode != y->cull_mode ||
        x->constant_groups != y->constant_groups || x->u_speed != y->u_speed || x->v_speed != y->v_speed) {
        return false;
    }
    const fcVertexShader* vx = CastObject<fcVertexShader>(x->p_vertex_shader);
    const fcVertexShader* vy = CastObject<fcVertexShader>(y->p_vertex_shader);
    if (vx == nullptr || vy == nullptr || vx->program != vy->program || !(vx->diffuse_colour == vy->diffuse_colour) ||
        !(vx->luminous_colour == vy->luminous_colour) || vx->alpha != vy->alpha) {
        return false;
    }
    const fcPixelShader* px = CastObject<fcPixelShader>(x->p_pixel_shader);
    const fcPixelShader* py = CastObject<fcPixelShader>(y->p_pixel_shader);
    return px != nullptr && py != nullptr && px->pixel_program == py->pixel_program &&
           SameTexture(px->texture_0, py->texture_0) && SameTexture(px->texture_1, py->texture_1) &&
           SameTexture(px->texture_2, py->texture_2) && SameTexture(px->texture_3, py->texture_3) &&
           px->colour_0 == py->colour_0 && px->colour_1 == py->colour_1;
}

void ShaderSharing::ShareModel(fiModelXbox* model)
{
    if (model == nullptr) {
        return;
    }
    for (fcSurfaceXbox* surface : model->surfaces) {
        if (surface == nullptr || surface->p_shader == nullptr) {
            continue;
        }
        fiShaderXbox* shader = surface->p_shader;
        if (fcWaterPixelShader::MarksWater(shader)) {
            model->type_tag |= kRenderWater;
            surface->type_tag |= kRenderWater;
        }
        // The speeds must be set before the search, because AreEquivalent compares them.
        shader->SetScrollSpeeds(surface->u_velocity, surface->v_velocity);
        fiShaderXbox* found = nullptr;
        for (fiShaderXbox* held : m_table) {
            if (held == shader) {
                found = held;
                break;
            }
            if (AreEquivalent(held, shader)) {
                found = held;
                break;
            }
        }
        // The shader is the table's own, met again through another surface or model: nothing to
        // exchange.
        if (found == shader) {
            continue;
        }
        if (found != nullptr) {
            // A shader made by code is uncounted, held by its one surface:
            // count that holding before adding ours.
            if (found->reference_count == 0) {
                found->reference_count = 1;
            }
            // An uncounted shader found here goes from 0 to 1 for its first surface and to 2 for
            // this one.
            AddCountedReference(found);
            if (shader->reference_count == 0) {
                shader->reference_count = 1;
            }
            // The surface is pointed at the shared shader before its old one is released, so it
            // does not hold a pointer to a freed shader.
            surface->p_shader = found;
            ReleaseCounted(shader);
        } else if (m_table.size() < kMaxShaders) {
            m_table.push_back(shader);
        }
    }
}
