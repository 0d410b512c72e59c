/*
 * Applies a pixel program supplied by content: each Apply resolves the program reference again,
 * then hands the program, the stage textures and two constants to the shared state caches.
 */
#include "graphics/xbox/resources/fcCustomPixelShader.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"
#include "graphics/xbox/resources/FtResourceReference.h"
#include "graphics/xbox/resources/fcCustomPixelProgram.h"
#include "graphics/xbox/resources/fcPixelShader.h"

FC_DEFINE_CLASS(fcCustomPixelShader, fiPixelShader, GetGraphicsDeviceXboxModule)
{
    FC_FIELD_AS(program, FtResourceReference<fcCustomPixelProgram>);
    FC_FIELD(texture_0);
    FC_FIELD(texture_1);
    FC_FIELD(texture_2);
    FC_FIELD(texture_3);
    FC_FIELD(colour_0);
    FC_FIELD(colour_1);
}

fcCustomPixelProgram* fcCustomPixelShader::GetProgram() const
{
    return CastObject<fcCustomPixelProgram>(static_cast<FiObject*>(program.Get()));
}

void fcCustomPixelShader::Apply(FiRenderContext*)
{
    RenderStateCache& cache = RenderStateCache::Instance();
    const fcCustomPixelProgram* p = GetProgram();
    // A missing resource and words that do not decode both arrive here as null, so the program of
    // an earlier pass does not stay selected.
    cache.SetPixelProgram(p != nullptr ? p->GetProgram() : nullptr);
    const FsTexture* stages[4] = {&texture_0, &texture_1, &texture_2, &texture_3};
    for (u32 k = 0; k < 4; ++k) {
        // Only stages with an image change; their addressing stays.
        if (stages[k]->image.Get() != nullptr) {
            fcTextureStageCache::Get().SetStageTexture(TextureOf(*stages[k]), k);
        }
    }
    // The colours supply only red, green and blue here; the fourth component is fixed at 1 in both
    // constants.
    const float c0[4] = {colour_0.r, colour_0.g, colour_0.b, 1.0f};
    const float c1[4] = {colour_1.r, colour_1.g, colour_1.b, 1.0f};
    cache.SetPixelConstant(0, c0);
    cache.SetPixelConstant(1, c1);
}
