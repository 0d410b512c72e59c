/*
 * Defines the concrete class over fiParticleRenderableXbox, with an empty body.
 */
#include "graphics/xbox/renderables/fcStreakRenderableXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcStreakRenderableXbox, fiParticleRenderableXbox, GetGraphicsDeviceXboxModule) {}
