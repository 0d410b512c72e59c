/*
 * Registers the driver leaf with its one reflected field and evaluates it by table lookup, a
 * missing table or entry giving 0.
 */
#include "scene/channels/FcChannelDriver.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcChannelDriver, FiExpression, GetSceneGraphModule)
{
    FC_FIELD(hashed_name);
}

float FcChannelDriver::Evaluate(const tDriverTable* table, float previous) const
{
    const float* value = table != nullptr ? table->Find(hashed_name) : nullptr;
    return value != nullptr ? *value : 0.0f;
}
