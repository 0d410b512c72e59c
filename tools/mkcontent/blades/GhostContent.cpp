#include "tools/mkcontent/blades/GhostContent.h"

#include "client/replay/qcTimeTrial.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"

#include <cstdio>
#include <initializer_list>

fcShaderXbox* MakeGhostShader()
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
        return nullptr;
    }
    // Program 6 lights the hulls' vertices (the hull files' layout); the
    // luminous colour keeps the unlit side bright.
    vs->program = 6;
    vs->diffuse_colour = FcColour{0.55f, 0.8f, 1.0f};
    vs->luminous_colour = FcColour{0.35f, 0.5f, 0.6f};
    vs->alpha = 0.45f;
    ps->pixel_program = PixelShaderTable::kDiffuse;
    ps->colour_0 = FcColour{0.0f, 1.0f, 0.0f};
    shader->src_blend = fcShaderXbox::kBlendSourceAlpha;
    shader->dest_blend = fcShaderXbox::kBlendInvSourceAlpha;
    shader->cull_mode = fcShaderXbox::kCullNone;
    shader->p_vertex_shader = vs;
    shader->p_pixel_shader = ps;
    return shader;
}

bool WriteGhostContent(const std::string& dir, tContentWriter write)
{
    fcShaderXbox* shader = MakeGhostShader();
    if (shader == nullptr) {
        std::fprintf(stderr, "mkcontent: %s: out of memory\n", qcTimeTrial::kGhostShaderFile);
        return false;
    }
    const bool ok = write(dir, qcTimeTrial::kGhostShaderFile, shader);
    shader->Destroy();
    return ok;
}
