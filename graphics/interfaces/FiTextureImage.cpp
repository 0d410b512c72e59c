#include "graphics/interfaces/FiTextureImage.h"

#include "graphics/interfaces/FiGraphicsDevice.h"

FC_DEFINE_ABSTRACT_RESOURCE_CLASS(FiTextureImage, FiResource, GetGraphicsModule) {}
