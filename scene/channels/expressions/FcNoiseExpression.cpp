/*
 * Draws anew at each evaluation and keeps no result, so evaluating the node twice in a frame
 * generally gives two different values.
 */
#include "scene/channels/expressions/FcNoiseExpression.h"

#include "core/random/FcRandom.h"
#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcNoiseExpression, FiExpression, GetExpressionModule)
{
    FC_FIELD(min);
    FC_FIELD(max);
}

float FcNoiseExpression::Evaluate(const tDriverTable* table, float previous) const
{
    return FcRandom::Global()->Float(min, max);
}
