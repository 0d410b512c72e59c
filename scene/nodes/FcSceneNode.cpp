/*
 * Registers the plain node class, which adds no reflected fields.
 */
#include "scene/nodes/FcSceneNode.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcSceneNode, FiSceneNode, GetSceneGraphModule) {}
