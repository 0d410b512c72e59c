/*
 * Builds a one-surface model by hand: vertices, indices, bounds and a shader are put on the
 * surface, which then goes into the model. The model's bounds are copied from the surface, so the
 * surface must have its own first.
 */
#include "tests/support/ColourGround.h"

#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/resources/fcModelXbox.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcSurfaceXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"

#include <cstring>

fcModelXbox* MakeColourGround(float h, const FcColour& colour, bool receivesProjectors)
{
    fcSurfaceXbox* surface = fcSurfaceXbox::Create();
    surface->vertices.Resize(4, 32);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (u32 i = 0; i < 4; ++i) {
        // Each 32-byte vertex is a position, a normal straight up and two zeros; corner 1 with h =
        // 10 lies at (10, 0, -10).
        const float v[8] = {corners[i][0] * h, 0.0f, corners[i][1] * h, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        std::memcpy(surface->vertices.bytes + 32 * i, v, sizeof v);
    }
    const u16 strip[4] = {0, 1, 2, 3};
    surface->indices.Build(4, strip);
    surface->bounding_box.Set(-h, -0.01f, -h, h, 0.01f, h);
    // The corners lie about 1.414 h from the centre, so 1.5 h holds them all.
    surface->radius = 1.5f * h;
    if (receivesProjectors) {
        surface->type_tag |= 0x40000;
    }
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    vs->program = 6;
    vs->alpha = 1.0f;
    vs->diffuse_colour = colour;
    vs->luminous_colour = colour;
    ps->pixel_program = PixelShaderTable::kDiffuse;
    ps->colour_0 = colour;
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    surface->SetShader(shader);
    fcModelXbox* model = fcModelXbox::Create();
    model->AddSurface(surface);
    model->bounding_box = surface->bounding_box;
    model->radius = surface->radius;
    // The reference the caller holds and has to release.
    model->AddReference();
    return model;
}
