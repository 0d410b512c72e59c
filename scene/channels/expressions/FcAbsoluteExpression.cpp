/*
 * Flips the sign of a negative input by subtracting it from zero: -2.5 gives 2.5, while a NaN
 * comes out unchanged.
 */
#include "scene/channels/expressions/FcAbsoluteExpression.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcAbsoluteExpression, FiUnaryExpression, GetExpressionModule)
{
}

float FcAbsoluteExpression::Apply(const tDriverTable* table, float input, float previous) const
{
    return input < 0.0f ? 0.0f - input : input;
}
