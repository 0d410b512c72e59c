/*
 * Yields the stored number at every evaluation, using neither the driver table nor the previous
 * value.
 */
#include "scene/channels/expressions/FcConstantExpression.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcConstantExpression, FiExpression, GetExpressionModule)
{
    FC_FIELD(constant_value);
}

float FcConstantExpression::Evaluate(const tDriverTable* table, float previous) const
{
    return constant_value;
}
