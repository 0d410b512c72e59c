#pragma once

#include "core/maths/FcColour.h"
#include "graphics/interfaces/FsTexture.h"
#include "graphics/xbox/resources/PooledClass.h"
#include "graphics/xbox/resources/fiPixelShader.h"

class fcTextureXbox;

// A pixel shader of a built-in pixel program (0-41): textures on stages 0
// to 2 and pixel constant 0.
class fcPixelShader : public fiPixelShader {
    FC_DECLARE_CLASS(fcPixelShader);
    QV_POOLED_CLASS(fcPixelShader);

public:
    static constexpr u32 kPrograms = 42;

    void Apply(FiRenderContext* context) override;

    // The entry drawn under a colour mask without alpha.
    static u32 ProgramForMask(u32 program, bool withoutAlpha);

    u32 pixel_program = 1;
    FsTexture texture_0;
    FsTexture texture_1;
    FsTexture texture_2;
    FsTexture texture_3; // read and discarded
    FcColour colour_0{0.0f, 1.0f, 0.0f};
    FcColour colour_1; // read and discarded
};

// The image of a texture slot as the console's texture, null when it has
// none or it is another kind.
const fcTextureXbox* TextureOf(const FsTexture& texture);
// Binds the slot's image (the placeholder when it has no texels) on the
// stage with the slot's addressing: clamp where its flag says, else wrap.
void BindStageTexture(u32 stage, const FsTexture& texture);
// Selects entry of the built-in pixel-program table (null entries clear the
// program); nothing is sent when it is current already.
void SelectPixelProgram(u32 entry);
