/*
 * Registers the abstract base of the pixel shaders, which adds no fields.
 */
#include "graphics/xbox/resources/fiPixelShader.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_ABSTRACT_CLASS(fiPixelShader, FiObject, GetGraphicsDeviceXboxModule) {}
