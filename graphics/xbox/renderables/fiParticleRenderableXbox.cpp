/*
 * Defines the abstract class under FiParticleRenderable, with an empty body.
 */
#include "graphics/xbox/renderables/fiParticleRenderableXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_ABSTRACT_CLASS(fiParticleRenderableXbox, FiParticleRenderable, GetGraphicsDeviceXboxModule) {}
