/*
 * Defines the class entry of fcParticleFlatTrailRenderableXbox, based on fiParticleRenderableXbox.
 */
#include "graphics/xbox/renderables/fcParticleFlatTrailRenderableXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcParticleFlatTrailRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}
