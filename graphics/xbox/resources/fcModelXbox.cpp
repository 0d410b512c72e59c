/*
 * Registers the rigid model class without fields and defines its pool.
 */
#include "graphics/xbox/resources/fcModelXbox.h"

#include "graphics/xbox/device/fcTextureXbox.h"

FC_DEFINE_CLASS(fcModelXbox, fiModelXbox, GetGraphicsDeviceXboxModule) {}

QV_DEFINE_POOLED_CLASS(fcModelXbox)
