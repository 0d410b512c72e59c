/*
 * Hands the operand's value to std::sin unscaled, so a full cycle takes an input change of 2 pi,
 * about 6.283.
 */
#include "scene/channels/expressions/FcSinExpression.h"

#include "scene/SceneModules.h"

#include <cmath>

FC_DEFINE_CLASS(FcSinExpression, FiUnaryExpression, GetExpressionModule)
{
}

float FcSinExpression::Apply(const tDriverTable* table, float input, float previous) const
{
    return std::sin(input);
}
