#include "tools/mkcontent/blades/GhostContent.h"

#include "client/replay/qcTimeTrial.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/resources/fcGlowPixelShader.h"
#include "graphics/xbox/resources/fcPixelShader.h"
#include "graphics/xbox/resources/fcShaderXbox.h"
#include "graphics/xbox/resources/fcVertexShader.h"
#include "tools/mkcontent/common/TextureFiles.h"

#include <cstdio>
#include <initializer_list>
#include <vector>

fcShaderXbox* MakeGhostShader()
{
    fcShaderXbox* shader = fcShaderXbox::Create();
    fcVertexShader* vs = fcVertexShader::Create();
    fcPixelShader* ps = fcPixelShader::Create();
    fcShaderXbox* mask = fcShaderXbox::Create();
    fcVertexShader* maskVs = fcVertexShader::Create();
    fcGlowPixelShader* glow = fcGlowPixelShader::Create();
    // White and opaque: the mask is the glow alone.
    fcTextureXbox* white = MakeTexture(4, 4, std::vector<u32>(16, 0xFFFFFFFFu));
    if (shader == nullptr || vs == nullptr || ps == nullptr || mask == nullptr || maskVs == nullptr ||
        glow == nullptr || white == nullptr) {
        for (FiObject* o : std::initializer_list<FiObject*>{shader, vs, ps, mask, maskVs, glow, white}) {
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
    // The second pass writes the glow mask alone: its colour is black and
    // added, so the see-through colour stays; its alpha, the brightness
    // times the instance's glow, goes into the back buffer's alpha (times
    // itself, added to what was there), where the glow pass brightens the
    // ghost and grows its glare.
    maskVs->program = 6;
    maskVs->diffuse_colour = FcColour{0.0f, 0.0f, 0.0f};
    maskVs->luminous_colour = FcColour{0.0f, 0.0f, 0.0f};
    maskVs->alpha = 1.0f;
    glow->brightness = kGhostGlowBrightness;
    glow->texture_0.image = white;
    mask->src_blend = fcShaderXbox::kBlendSourceAlpha;
    mask->dest_blend = fcShaderXbox::kBlendOne;
    mask->cull_mode = fcShaderXbox::kCullNone;
    mask->p_vertex_shader = maskVs;
    mask->p_pixel_shader = glow;
    shader->p_next_shader = mask;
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
