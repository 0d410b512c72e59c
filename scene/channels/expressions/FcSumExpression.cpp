/*
 * Adds the two operand values; a missing operand arrives as 0, so the other one passes through.
 */
#include "scene/channels/expressions/FcSumExpression.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcSumExpression, FiBinaryExpression, GetExpressionModule)
{
}

float FcSumExpression::Combine(const tDriverTable* table, float left, float right) const
{
    return left + right;
}
