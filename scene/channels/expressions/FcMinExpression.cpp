/*
 * Picks the smaller operand with one comparison; a tie returns left, and so does a NaN on either
 * side.
 */
#include "scene/channels/expressions/FcMinExpression.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcMinExpression, FiBinaryExpression, GetExpressionModule)
{
}

float FcMinExpression::Combine(const tDriverTable* table, float left, float right) const
{
    return left > right ? right : left;
}
