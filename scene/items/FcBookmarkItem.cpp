/*
 * Registers the bookmark class and its one field, and defines no behaviour.
 */
#include "scene/items/FcBookmarkItem.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcBookmarkItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(type);
}
