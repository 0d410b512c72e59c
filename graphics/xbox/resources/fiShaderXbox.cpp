/*
 * Registers the link to the next pass and implements the release of counted references on a
 * shader.
 */
#include "graphics/xbox/resources/fiShaderXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_ABSTRACT_CLASS(fiShaderXbox, FiShader, GetGraphicsDeviceXboxModule)
{
    FC_FIELD(p_next_shader);
}

bool fiShaderXbox::ReleaseReference()
{
    // A count already at 0 is left alone, so it cannot wrap, and the shader is not destroyed.
    // After a false result the caller must not use the pointer again.
    if (reference_count > 0 && --reference_count == 0) {
        Destroy();
        return false;
    }
    return true;
}
