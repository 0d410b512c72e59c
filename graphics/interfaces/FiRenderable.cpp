/*
 * Registers the abstract renderable class and its one field, type_tag.
 */
#include "graphics/interfaces/FiRenderable.h"

#include "graphics/interfaces/FiGraphicsDevice.h"

FC_DEFINE_ABSTRACT_CLASS(FiRenderable, FiObject, GetGraphicsModule)
{
    FC_FIELD(type_tag);
}
