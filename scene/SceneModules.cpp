/*
 * Defines the scene graph and expression modules behind their two accessor functions.
 */
#include "scene/SceneModules.h"

#include "core/object/FcModule.h"

FC_DEFINE_MODULE(GetSceneGraphModule, "FSceneGraph")
FC_DEFINE_MODULE(GetExpressionModule, "FExpression")
