/*
 * Registers the fields of the water pixel shader and recognises surfaces that use it. Apply is
 * empty, so the class acts as a marker: MarksWater tests the type of the pixel shader, not its
 * contents.
 */
#include "graphics/xbox/resources/fcWaterPixelShader.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/resources/FtDiscarded.h"
#include "graphics/xbox/resources/FtResourceReference.h"
#include "graphics/xbox/resources/fcCustomPixelProgram.h"
#include "graphics/xbox/resources/fcShaderXbox.h"

FC_DEFINE_CLASS(fcWaterPixelShader, fiPixelShader, GetGraphicsDeviceXboxModule)
{
    FC_FIELD_AS(program, FtResourceReference<fcCustomPixelProgram>);
    FC_FIELD_AS(texture_0, FtDiscardedRecord<FsTexture>);
    FC_FIELD_AS(texture_1, FtDiscardedRecord<FsTexture>);
    FC_FIELD_AS(texture_2, FtDiscardedRecord<FsTexture>);
    FC_FIELD_AS(texture_3, FtDiscardedRecord<FsTexture>);
    FC_FIELD_AS(colour_0, FtDiscardedColour);
    FC_FIELD_AS(colour_1, FtDiscardedColour);
}

bool fcWaterPixelShader::MarksWater(const fiShaderXbox* shader)
{
    // Either cast gives null for another class, and the answer is then false. Only the given
    // shader is examined; later passes in its chain are not searched.
    const fcShaderXbox* s = CastObject<fcShaderXbox>(shader);
    return s != nullptr && CastObject<fcWaterPixelShader>(s->p_pixel_shader) != nullptr;
}
