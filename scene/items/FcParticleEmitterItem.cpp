/*
 * Registers the concrete emitter class, which adds no fields to its base.
 */
#include "scene/items/FcParticleEmitterItem.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcParticleEmitterItem, FiParticleEmitterItem, GetSceneGraphModule) {}
