/*
 * Defines the class entry of fcParticleBillboardRenderableXbox, based on fiParticleRenderableXbox.
 */
#include "graphics/xbox/renderables/fcParticleBillboardRenderableXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcParticleBillboardRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}
