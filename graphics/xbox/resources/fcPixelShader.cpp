/*
 * Applies a built-in pixel program with its textures and constant, and supplies helpers that other
 * pixel shaders use too. Apply first settles which table entry will run, because the treatment of
 * stage 0 depends on it. State goes through the shared render-state and texture-stage caches, so a
 * slot without an image leaves its stage as earlier passes set it.
 */
#include "graphics/xbox/resources/fcPixelShader.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/renderer/PixelShaderTable.h"
#include "graphics/xbox/renderer/RenderStateCache.h"
#include "graphics/xbox/renderer/fcTextureStageCache.h"
#include "graphics/xbox/resources/FtDiscarded.h"
#include "graphics/xbox/resources/fcVertexShader.h"

FC_DEFINE_CLASS(fcPixelShader, fiPixelShader, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(pixel_program);
    FC_FIELD(texture_0);
    FC_FIELD(texture_1);
    FC_FIELD(texture_2);
    FC_FIELD_AS(texture_3, FtDiscardedRecord<FsTexture>);
    FC_FIELD(colour_0);
    FC_FIELD_AS(colour_1, FtDiscardedColour);
}

QV_DEFINE_POOLED_CLASS(fcPixelShader)

namespace {

// Entries replaced while the colour mask leaves out alpha.
constexpr u8 kMaskedProgram[fcPixelShader::kPrograms] = {
    0,  24, 25, 26, 5,  5,  7,  7,  9,  9,  11, 11, 12, 13, 14, 15, 16, 17, 18, 19, 27,
    28, 29, 30, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 0,  0,  0,  0,
};

} // namespace

const fcTextureXbox* TextureOf(const FsTexture& texture)
{
    return CastObject<fcTextureXbox>(static_cast<FiObject*>(texture.image.Get()));
}

void BindStageTexture(u32 stage, const FsTexture& texture)
{
    fcTextureStageCache::Get().SetStageTexture(TextureOf(texture), stage);
    RenderStateCache& cache = RenderStateCache::Instance();
    cache.SetTextureStageState(stage, platform::TextureStageState::AddressU,
                               (texture.flags & FsTexture::kClampU) ? platform::AddressClamp : platform::AddressWrap);
    cache.SetTextureStageState(stage, platform::TextureStageState::AddressV,
                               (texture.flags & FsTexture::kClampV) ? platform::AddressClamp : platform::AddressWrap);
}

void SelectPixelProgram(u32 entry)
{
    RenderStateCache::Instance().SetPixelProgram(PixelShaderTable::GetPixelProgramTable().Get(entry));
}

u32 fcPixelShader::ProgramForMask(u32 program, bool withoutAlpha)
{
    // Without alpha, program 1 becomes 24, 4 becomes 5, and 38 to 41 become 0. Numbers from 42 up
    // are returned unchanged, which also keeps the lookup inside the table.
    return withoutAlpha && program < kPrograms ? kMaskedProgram[program] : program;
}

void fcPixelShader::Apply(FiRenderContext*)
{
    const u32 i = ProgramForMask(pixel_program, ColourMaskWithoutAlpha());
    SelectPixelProgram(i);
    RenderStateCache& cache = RenderStateCache::Instance();
    if (texture_0.image.Get() != nullptr) {
        // This tests the entry after masking. The table sends 4 to 11 to 5, 7, 9 or 11 and nothing
        // else into that range, so masking never changes the branch. Here the image is mirrored
        // and the slot's clamp flags are not consulted.
        if (i >= 4 && i <= 11) {
            fcTextureStageCache::Get().SetStageTexture(TextureOf(texture_0), 0);
            cache.SetTextureStageState(0, platform::TextureStageState::AddressU, platform::AddressMirror);
            cache.SetTextureStageState(0, platform::TextureStageState::AddressV, platform::AddressMirror);
            cache.SetTextureStageState(0, platform::TextureStageState::MipFilter, platform::FilterPoint);
        } else {
            BindStageTexture(0, texture_0);
            // Sets linear filtering again, since an entry from 4 to 11 applied earlier leaves
            // stage 0 on point.
            cache.SetTextureStageState(0, platform::TextureStageState::MipFilter, platform::FilterLinear);
        }
    }
    if (texture_1.image.Get() != nullptr) {
        BindStageTexture(1, texture_1);
    }
    if (texture_2.image.Get() != nullptr) {
        BindStageTexture(2, texture_2);
    }
    // The default colour (0, 1, 0) does not pass this test, so constant 0 then keeps what was last
    // set; (0.5, 0.5, 0.5) passes and is sent.
    if (colour_0.r != 0.0f && colour_0.b != 0.0f && colour_0.g != 1.0f) {
        const float c[4] = {colour_0.r, colour_0.g, colour_0.b, 1.0f};
        cache.SetPixelConstant(0, c);
    }
}
