/*
 * Registers the abstract model class with FiRenderable as its registered base.
 */
#include "graphics/interfaces/FiModel.h"

#include "graphics/interfaces/FiGraphicsDevice.h"

FC_DEFINE_ABSTRACT_CLASS(FiModel, FiRenderable, GetGraphicsModule) {}
