/*
 * Registers the abstract render list directly under FiObject, not FiRenderable.
 */
#include "graphics/interfaces/FiRenderList.h"

#include "graphics/interfaces/FiGraphicsDevice.h"

FC_DEFINE_ABSTRACT_CLASS(FiRenderList, FiObject, GetGraphicsModule) {}
