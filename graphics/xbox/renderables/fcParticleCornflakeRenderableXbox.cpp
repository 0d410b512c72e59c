/*
 * Defines the class entry of fcParticleCornflakeRenderableXbox, based on fiParticleRenderableXbox.
 */
#include "graphics/xbox/renderables/fcParticleCornflakeRenderableXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcParticleCornflakeRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}
