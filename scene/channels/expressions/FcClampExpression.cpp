/*
 * Limits the input by two comparisons, both false for a NaN, which therefore comes out unchanged;
 * with the default bounds 1.5 gives 1.
 */
#include "scene/channels/expressions/FcClampExpression.h"

#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcClampExpression, FiUnaryExpression, GetExpressionModule)
{
    FC_FIELD(min);
    FC_FIELD(max);
}

float FcClampExpression::Apply(const tDriverTable* table, float input, float previous) const
{
    if (input < min) {
        return min;
    }
    return input > max ? max : input;
}
