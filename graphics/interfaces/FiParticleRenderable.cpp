/*
 * Registers the abstract particle class in the graphics module, under FiRenderable.
 */
#include "graphics/interfaces/FiParticleRenderable.h"

#include "graphics/interfaces/FiGraphicsDevice.h"

FC_DEFINE_ABSTRACT_CLASS(FiParticleRenderable, FiRenderable, GetGraphicsModule) {}
