/*
 * Registers the sky's root node with the scene graph module, listing initial_position.
 */
#include "track/qcSkyNode.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(qcSkyNode, FiSceneNode, GetSceneGraphModule)
{
    FC_FIELD(initial_position);
}
