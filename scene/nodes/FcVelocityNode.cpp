/*
 * Registers the velocity node's class and its one reflected field.
 */
#include "scene/nodes/FcVelocityNode.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcVelocityNode, FiSceneNode, GetSceneGraphModule)
{
    FC_FIELD_AS(velocity, FcVectorField);
}
