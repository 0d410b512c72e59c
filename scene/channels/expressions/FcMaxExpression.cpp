/*
 * Picks the greater operand with one comparison; a tie returns left, and so does a NaN on either
 * side.
 */
#include "scene/channels/expressions/FcMaxExpression.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcMaxExpression, FiBinaryExpression, GetExpressionModule)
{
}

float FcMaxExpression::Combine(const tDriverTable* table, float left, float right) const
{
    return right > left ? right : left;
}
