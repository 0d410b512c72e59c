/*
 * Defines the class entry of fcParticleTrailRenderableXbox, based on fiParticleRenderableXbox.
 */
#include "graphics/xbox/renderables/fcParticleTrailRenderableXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcParticleTrailRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}
