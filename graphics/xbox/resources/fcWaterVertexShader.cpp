/*
 * Registers the fields of the water vertex shader, keeping the program reference and reading the
 * rest through discarding field types. Since Apply is empty, applying such a shader selects no
 * program and sets no constants.
 */
#include "graphics/xbox/resources/fcWaterVertexShader.h"

#include "graphics/xbox/device/fcTextureXbox.h"
#include "graphics/xbox/resources/FtDiscarded.h"
#include "graphics/xbox/resources/FtResourceReference.h"
#include "graphics/xbox/resources/fcCustomVertexProgram.h"

FC_DEFINE_CLASS(fcWaterVertexShader, fiVertexShader, GetGraphicsDeviceXboxModule)
{
    FC_FIELD_AS(program, FtResourceReference<fcCustomVertexProgram>);
    FC_FIELD_AS(format, FtDiscardedRecord<D3DVERTEXATTRIBUTEFORMAT>);
    FC_FIELD_AS(constants, FtDiscardedRecord<FcPOD32Array<float>>);
    FC_FIELD_AS(diffuse_colour, FtDiscardedColour);
    FC_FIELD_AS(luminous_colour, FtDiscardedColour);
    FC_FIELD_AS(alpha, FtDiscardedFloat32);
}
