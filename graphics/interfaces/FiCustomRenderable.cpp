/*
 * Registers this abstract interface with the graphics module, under FiRenderable.
 */
#include "graphics/interfaces/FiCustomRenderable.h"

#include "graphics/interfaces/FiGraphicsDevice.h"

FC_DEFINE_ABSTRACT_CLASS(FiCustomRenderable, FiRenderable, GetGraphicsModule) {}
