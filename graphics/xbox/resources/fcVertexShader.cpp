/*
 * Sets up a pass that uses a built-in vertex program. Apply reads the current colour mask, swaps
 * the program if that mask leaves out alpha, and then loads the diffuse and luminous constants.
 * The stored program number is not changed, so the choice is made afresh at each Apply.
 */
#include "graphics/xbox/resources/fcVertexShader.h"

#include "graphics/interfaces/FiRenderContext.h"
#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/ShaderConstants.h"
#include "graphics/xbox/renderer/fcVertexProgramCache.h"

FC_DEFINE_CLASS(fcVertexShader, fiVertexShader, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(program);
    FC_FIELD(diffuse_colour);
    FC_FIELD(luminous_colour);
    FC_FIELD(alpha);
}

QV_DEFINE_POOLED_CLASS(fcVertexShader)

bool ColourMaskWithoutAlpha()
{
    // The whole mask is compared: 0xF, which adds a fourth bit, and 0x3, which lacks one, both
    // give false.
    return RenderStateCache::Instance().GetRenderState(platform::RenderState::ColourWriteMask) == 0x7u;
}

u32 fcVertexShader::ProgramForMask(u32 p, bool withoutAlpha)
{
    if (withoutAlpha) {
        if (p == 6) {
            return 19;
        }
        if (p == 7) {
            return 18;
        }
    }
    // Programs other than 6 and 7 stay the same under either mask.
    return p;
}

void fcVertexShader::Apply(FiRenderContext* context)
{
    fcVertexProgramCache::Get().SelectBuiltIn(ProgramForMask(program, ColourMaskWithoutAlpha()));
    // Without a context the instance counts as fully opaque. An alpha of 0.5 with an opacity of
    // 0.5 puts 0.25 in the fourth component.
    const float opacity = context != nullptr ? context->GetOpacity() : 1.0f;
    const float diffuse[4] = {diffuse_colour.r, diffuse_colour.g, diffuse_colour.b, alpha * opacity};
    SetVertexConstant(kDiffuseSlot, diffuse, 1);
    const float luminous[4] = {luminous_colour.r, luminous_colour.g, luminous_colour.b, 1.0f};
    SetVertexConstant(kLuminousSlot, luminous, 1);
}
