/*
 * Multiplies the two operand values; a missing operand arrives as 0, which makes the product 0 for
 * any finite partner.
 */
#include "scene/channels/expressions/FcProductExpression.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcProductExpression, FiBinaryExpression, GetExpressionModule)
{
}

float FcProductExpression::Combine(const tDriverTable* table, float left, float right) const
{
    return left * right;
}
