/*
 * Registers the abstract base of the vertex shaders, which adds no fields.
 */
#include "graphics/xbox/resources/fiVertexShader.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_ABSTRACT_CLASS(fiVertexShader, FiObject, GetGraphicsDeviceXboxModule) {}
